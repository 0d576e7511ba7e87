// The workspace's geometry without windows: where new, cascaded and
// minimised windows go, and where a dialog goes over its owner.
#include <gtest/gtest.h>

#include "ui/dialogplacement.h"
#include "ui/windowgeometry.h"

using namespace fw::windowgeometry;

namespace {
constexpr int kStep = 24;
const QSize kArea(900, 600);
}  // namespace

TEST(NewWindowPlace, StepsDownAndRightAndWrapsToTheTopLeftWhenTheNextWouldNotFit) {
    const QSize wanted = kArea * 3 / 4;  // 675 x 450: room for 150 / 24 = 6 steps down
    std::optional<QPoint> last;
    std::vector<QPoint> places;
    for (int i = 0; i < 9; ++i) {
        const QRect r = nextCascadeRect(kArea, last, wanted, kStep);
        EXPECT_EQ(r.size(), wanted);
        EXPECT_TRUE(QRect(QPoint(0, 0), kArea).contains(r)) << i;
        places.push_back(r.topLeft());
        last = r.topLeft();
    }
    const std::vector<QPoint> expected = {{0, 0},     {24, 24},   {48, 48},   {72, 72}, {96, 96},
                                          {120, 120}, {144, 144}, {0, 0},     {24, 24}};
    EXPECT_EQ(places, expected);
}

TEST(NewWindowPlace, ALargerWindowThanTheAreaIsCutToItAndAPlaceOutsideStartsAgain) {
    EXPECT_EQ(nextCascadeRect(kArea, QPoint(10, 10), QSize(2000, 2000), kStep), QRect(QPoint(0, 0), kArea));
    EXPECT_EQ(nextCascadeRect(kArea, QPoint(-50, 30), QSize(100, 100), kStep).topLeft(), QPoint(0, 0));
    EXPECT_EQ(nextCascadeRect(kArea, QPoint(30, -40), QSize(100, 100), kStep).topLeft(), QPoint(0, 0));
    EXPECT_EQ(nextCascadeRect(kArea, QPoint(30, 40), QSize(100, 100), kStep).topLeft(), QPoint(54, 64));
}

TEST(NewWindowPlace, AWindowThatJustFitsStaysAndOnePixelMoreWraps) {
    // 48 + 852 = 900 and 48 + 552 = 600: the third place fits exactly.
    EXPECT_EQ(nextCascadeRect(kArea, QPoint(24, 24), QSize(852, 552), kStep).topLeft(), QPoint(48, 48));
    EXPECT_EQ(nextCascadeRect(kArea, QPoint(24, 24), QSize(853, 552), kStep).topLeft(), QPoint(0, 0));
    EXPECT_EQ(nextCascadeRect(kArea, QPoint(24, 24), QSize(852, 553), kStep).topLeft(), QPoint(0, 0));
}

TEST(CascadePlaces, FitEveryWindowOneStepApartWithEveryTitleBarInSight) {
    for (int count : {1, 2, 5, 12}) {
        const auto rects = cascadeRects(count, kArea, kStep, kArea / 2);
        ASSERT_EQ(rects.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(rects[i].topLeft(), QPoint(i, i) * kStep) << count;
            EXPECT_EQ(rects[i].size(), rects[0].size());
            EXPECT_TRUE(QRect(QPoint(0, 0), kArea).contains(rects[i])) << count << " " << i;
        }
        EXPECT_EQ(rects.back().bottomRight(), QPoint(kArea.width() - 1, kArea.height() - 1)) << "as large as fits";
    }
}

TEST(CascadePlaces, TooManyForTheSmallestSizeGoOnInANewColumnLeavingPartOfEachTitleBar) {
    const int count = 20;  // 600 high, at least 200: 17 rows
    const auto rects = cascadeRects(count, kArea, kStep, kArea / 3);
    ASSERT_EQ(rects.size(), 20u);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(QRect(QPoint(0, 0), kArea).contains(rects[i])) << i;
        EXPECT_GE(rects[i].height(), kArea.height() / 3);
        // Some of the title bar is in front of every window stacked above it.
        QRect title(rects[i].topLeft(), QSize(rects[i].width(), kStep));
        for (int j = i + 1; j < count; ++j)
            if (rects[j].intersects(title)) title.setRight(std::min(title.right(), rects[j].left() - 1));
        EXPECT_GE(title.width(), kStep) << i;
    }
    EXPECT_EQ(rects[17].y(), 0) << "the eighteenth starts again at the top";
    EXPECT_GT(rects[17].x(), rects[16].x()) << "to the right of the last";
}

TEST(CascadePlaces, EdgeCases) {
    // No step: every window on the same place, the whole area.
    for (const QRect& r : cascadeRects(3, kArea, 0, kArea / 2)) EXPECT_EQ(r, QRect(QPoint(0, 0), kArea));
    // A smallest size larger than the area: the whole area, one place.
    for (const QRect& r : cascadeRects(3, kArea, kStep, kArea * 2)) EXPECT_EQ(r, QRect(QPoint(0, 0), kArea));
    // Steps of one pixel: three rows of 98 fit in 100.
    const auto rects = cascadeRects(5, QSize(100, 100), 1, QSize(50, 98));
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[2], QRect(2, 2, 96, 98));
    EXPECT_EQ(rects[3], QRect(3, 0, 96, 98));
    // Exactly as many as fit: every one in the first column.
    const auto exact = cascadeRects(5, kArea, kStep, QSize(900 - 4 * kStep, 600 - 4 * kStep));
    EXPECT_EQ(exact[4], QRect(96, 96, 804, 504));
    // The smallest size is the area itself: one place, even one pixel apart.
    for (const QRect& r : cascadeRects(2, QSize(100, 100), 1, QSize(100, 100))) EXPECT_EQ(r, QRect(0, 0, 100, 100));
    EXPECT_TRUE(cascadeRects(0, kArea, kStep, kArea / 2).empty());
    // A negative count is no windows either, never an error.
    EXPECT_TRUE(cascadeRects(-1, kArea, kStep, kArea / 2).empty());
    EXPECT_TRUE(cascadeRects(-5, kArea, kStep, kArea / 2).empty());
}

TEST(IconSlots, RunAlongTheBottomLeftToRightThenInARowAbove) {
    const QSize icon(196, 24);  // four fit in 900
    EXPECT_EQ(iconSlotPosition(0, kArea, icon), QPoint(0, 576));
    EXPECT_EQ(iconSlotPosition(3, kArea, icon), QPoint(588, 576));
    EXPECT_EQ(iconSlotPosition(4, kArea, icon), QPoint(0, 552));
    EXPECT_EQ(iconSlotPosition(0, QSize(100, 600), icon), QPoint(0, 576)) << "one a row when none fits";
    EXPECT_EQ(iconSlotPosition(1, QSize(100, 600), icon), QPoint(0, 552));
    EXPECT_EQ(iconSlotPosition(5, kArea, QSize(1, 24)), QPoint(5, 576)) << "narrow ones side by side";
    EXPECT_EQ(iconSlotPosition(2, kArea, QSize(0, 24)), QPoint(0, 528)) << "no width: one a row";
    EXPECT_EQ(iconSlotPosition(121, kArea, icon), QPoint(196, 0)) << "never above the top";
    EXPECT_EQ(iconRows(-1, kArea, icon), 0);
    EXPECT_EQ(iconRows(0, kArea, icon), 1);
    EXPECT_EQ(iconRows(3, kArea, icon), 1);
    EXPECT_EQ(iconRows(4, kArea, icon), 2);
    EXPECT_EQ(firstFreeSlot({}), 0);
    EXPECT_EQ(firstFreeSlot({0, 1, 3}), 2);
    EXPECT_EQ(firstFreeSlot({2, 0, 1}), 3);
}

TEST(DialogPlace, CentredOnTheOwnerAndMovedOntoTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        QRect owner;
        QSize dialog;
        QPoint expected;
    } cases[] = {
        {{100, 100, 800, 600}, {400, 300}, {300, 250}},     // centred
        {{-600, -500, 900, 700}, {400, 300}, {0, 0}},       // past the top-left
        {{800, 750, 900, 700}, {400, 300}, {880, 724}},     // past the bottom-right
        {{100, 100, 800, 600}, {2000, 300}, {0, 250}},      // wider than the screen: at its left
        {{1300, 100, 800, 600}, {400, 300}, {880, 250}},    // owner wholly off the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::DialogPlacement::centredOn(c.owner, c.dialog, screen), c.expected)
            << c.owner.x() << "," << c.owner.y();
}
