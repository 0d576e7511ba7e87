// The workspace's geometry without windows: where new, cascaded and
// minimised windows go, and where a dialog goes over its owner.
#include <gtest/gtest.h>

#include "ui/dialogs/dialogplacement.h"
#include "ui/windows/windowgeometry.h"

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

// Every title bar wholly in front of the windows stacked above it.
void expectEveryTitleBarInSight(const std::vector<QRect>& rects, QSize area, int step) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(rects[i])) << i;
        const QRect title(rects[i].topLeft(), QSize(rects[i].width(), step));
        for (std::size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(rects[j].intersects(title)) << i << " under " << j;
    }
}

TEST(CascadePlaces, TooManyForTheSmallestSizeGoOnInColumnsSideBySide) {
    // 600 high, at least 200: 17 rows; so two columns of ten, whose windows
    // step 12 across to keep three quarters of 450.
    const int count = 20;
    const auto rects = cascadeRects(count, kArea, kStep, kArea / 3);
    ASSERT_EQ(rects.size(), 20u);
    expectEveryTitleBarInSight(rects, kArea, kStep);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(rects[i].size(), rects[0].size());
        EXPECT_EQ(rects[i].topLeft(), QPoint(i / 10 * 450 + i % 10 * 12, i % 10 * kStep)) << i;
    }
    EXPECT_EQ(rects[0].size(), QSize(450 - 9 * 12, 600 - 9 * kStep));
    // Two columns of 258: a step of 13 across keeps 193 of each.
    const auto narrow = cascadeRects(12, QSize(516, 348), kStep, QSize(258, 174));
    ASSERT_EQ(narrow.size(), 12u);
    expectEveryTitleBarInSight(narrow, QSize(516, 348), kStep);
    EXPECT_EQ(narrow[5].topLeft(), QPoint(5 * 13, 5 * kStep));
    EXPECT_EQ(narrow[6].topLeft(), QPoint(258, 0));
    EXPECT_EQ(narrow[11].size(), QSize(258 - 5 * 13, 348 - 5 * kStep));
}

TEST(CascadePlaces, EdgeCases) {
    // No step: every window on the same place, the whole area.
    const auto noStep = cascadeRects(3, kArea, 0, kArea / 2);
    ASSERT_EQ(noStep.size(), 3u);
    for (const QRect& r : noStep) EXPECT_EQ(r, QRect(QPoint(0, 0), kArea));
    // Windows as wide as the area: they step down only.
    const auto down = cascadeRects(3, QSize(100, 100), 10, QSize(100, 50));
    EXPECT_EQ(down, (std::vector<QRect>{QRect(0, 0, 100, 80), QRect(0, 10, 100, 80), QRect(0, 20, 100, 80)}));
    // No width to keep, or no area at all: still a place for every window.
    const auto thin = cascadeRects(2, QSize(100, 100), 10, QSize(1, 50));
    EXPECT_EQ(thin, (std::vector<QRect>{QRect(0, 0, 90, 90), QRect(10, 10, 90, 90)}));
    EXPECT_EQ(cascadeRects(2, QSize(0, 100), 10, QSize(0, 50)).size(), 2u);
    // A smallest size larger than the area: one row fits, so columns of the
    // area's height, no narrower than half the area each.
    const auto whole = cascadeRects(3, kArea, kStep, kArea * 2);
    ASSERT_EQ(whole.size(), 3u);
    EXPECT_EQ(whole[0], QRect(0, 0, 450 - kStep, 600 - kStep));
    EXPECT_EQ(whole[1], QRect(kStep, kStep, 450 - kStep, 600 - kStep));
    EXPECT_EQ(whole[2], QRect(450, 0, 450 - kStep, 600 - kStep));
    // Steps of one pixel: three rows of 98 fit in 100, so two columns of three.
    const auto rects = cascadeRects(5, QSize(100, 100), 1, QSize(50, 98));
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[2], QRect(2, 2, 48, 98));
    EXPECT_EQ(rects[3], QRect(50, 0, 48, 98));
    EXPECT_EQ(rects[4], QRect(51, 1, 48, 98));
    // Exactly as many as fit: every one in the first column.
    const auto exact = cascadeRects(5, kArea, kStep, QSize(900 - 4 * kStep, 600 - 4 * kStep));
    EXPECT_EQ(exact[4], QRect(96, 96, 804, 504));
    // One more than fit at the least height: two columns.
    const auto oneMore = cascadeRects(6, kArea, kStep, QSize(900 - 4 * kStep, 600 - 4 * kStep));
    EXPECT_EQ(oneMore[2].topLeft(), QPoint(2 * kStep, 2 * kStep));
    EXPECT_EQ(oneMore[3].topLeft(), QPoint(450, 0));
    // The smallest size is the area itself, one pixel apart: two columns.
    const auto two = cascadeRects(2, QSize(100, 100), 1, QSize(100, 100));
    EXPECT_EQ(two[0], QRect(0, 0, 50, 100));
    EXPECT_EQ(two[1], QRect(50, 0, 50, 100));
    // So many that even title bars alone do not fit: the rows start again at
    // the top of each column, still inside the area.
    const auto crowded = cascadeRects(40, QSize(200, 100), kStep, QSize(200, 100));
    ASSERT_EQ(crowded.size(), 40u);
    for (const QRect& r : crowded) EXPECT_TRUE(QRect(0, 0, 200, 100).contains(r)) << r.x() << "," << r.y();
    EXPECT_EQ(crowded[4].y(), 0) << "four title bars fit in 100";
    EXPECT_TRUE(cascadeRects(0, kArea, kStep, kArea / 2).empty());
    // A negative count is no windows either, never an error.
    EXPECT_TRUE(cascadeRects(-1, kArea, kStep, kArea / 2).empty());
    EXPECT_TRUE(cascadeRects(-5, kArea, kStep, kArea / 2).empty());
}

TEST(TilePlaces, StackedFullWidthWhileEachKeepsItsHeightThenAGridFilledColumnByColumn) {
    const struct {
        int count;
        int least;
        std::vector<QRect> expected;
    } cases[] = {
        {1, 100, {QRect(0, 0, 900, 600)}},
        {2, 100, {QRect(0, 0, 900, 300), QRect(0, 300, 900, 300)}},
        {3, 100, {QRect(0, 0, 900, 200), QRect(0, 200, 900, 200), QRect(0, 400, 900, 200)}},
        // 600 / 7 is less than 100: six fit, so two columns of four and three.
        {7,
         100,
         {QRect(0, 0, 450, 150), QRect(0, 150, 450, 150), QRect(0, 300, 450, 150), QRect(0, 450, 450, 150),
          QRect(450, 0, 450, 200), QRect(450, 200, 450, 200), QRect(450, 400, 450, 200)}},
        // Exactly as high as the least: still stacked.
        {6, 100, {QRect(0, 0, 900, 100), QRect(0, 100, 900, 100), QRect(0, 200, 900, 100), QRect(0, 300, 900, 100),
                  QRect(0, 400, 900, 100), QRect(0, 500, 900, 100)}},
        // Higher than the area: one row, side by side.
        {3, 700, {QRect(0, 0, 300, 600), QRect(300, 0, 300, 600), QRect(600, 0, 300, 600)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tileRects(c.count, kArea, c.least), c.expected) << c.count << " at least " << c.least;
    }
    // Lengths that do not divide: every pixel covered once.
    const auto odd = tileRects(7, QSize(101, 97), 30);
    int covered = 0;
    for (std::size_t i = 0; i < odd.size(); ++i) {
        covered += odd[i].width() * odd[i].height();
        for (std::size_t j = i + 1; j < odd.size(); ++j) EXPECT_FALSE(odd[i].intersects(odd[j]));
        EXPECT_TRUE(QRect(0, 0, 101, 97).contains(odd[i]));
    }
    EXPECT_EQ(covered, 101 * 97);
    EXPECT_TRUE(tileRects(0, kArea, 100).empty());
    // No least height: stacked; no width: one column all the same.
    EXPECT_EQ(tileRects(2, QSize(100, 100), 0), (std::vector<QRect>{QRect(0, 0, 100, 50), QRect(0, 50, 100, 50)}));
    EXPECT_EQ(tileRects(2, QSize(0, 100), 60), (std::vector<QRect>{QRect(0, 0, 0, 50), QRect(0, 50, 0, 50)}));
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
