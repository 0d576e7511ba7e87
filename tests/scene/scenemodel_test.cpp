#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "scene/veltranedoc.h"

namespace {

// A document emptied at the end of the test, as the framework does.
struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

std::vector<CSphere*> spheresOf(const CVeltraneDoc& doc) { return {doc.m_sphereList.begin(), doc.m_sphereList.end()}; }

// What a new document holds, sphere by sphere and camera value by value, is
// the file it saves (SceneFile.TheDefaultSceneHasTheListedBytes). Closed
// again at once, it asks nothing, and nothing in it is picked.
TEST(NewDocument, IsUnmodifiedWithNothingPicked) {
    ScopedDoc s;
    ASSERT_TRUE(s.doc.OnNewDocument());
    EXPECT_FALSE(s.doc.IsModified());
    EXPECT_TRUE(s.doc.SelectedIndices().empty());
    for (const CSphere* sphere : s.doc.m_sphereList) EXPECT_EQ(sphere->IsSelected(), 0);
}

// A pick reads each sphere's flag and hit rectangle: each sphere starts a
// cache line of its own, so that the two share one line. (Under the address
// sanitizer every sphere is a heap block of its own instead.)
TEST(NewDocument, EachSphereStartsACacheLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "spheres are not pooled under the address sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "spheres are not pooled under the address sanitizer";
#endif
#endif
    constexpr std::uintptr_t kCacheLine = 64;
    ScopedDoc s;
    ASSERT_TRUE(s.doc.OnNewDocument());
    std::size_t misplaced = 0;
    for (const CSphere* sphere : s.doc.m_sphereList) misplaced += reinterpret_cast<std::uintptr_t>(sphere) % kCacheLine != 0;
    EXPECT_EQ(misplaced, 0u);
}

// Resident memory of this process, in bytes.
long residentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Deleted spheres give their memory back for the next ones: ten rounds of
// 100,000 spheres need the memory of one round, not of ten.
TEST(DeleteContents, TheMemoryOfDeletedSpheresServesTheNextOnes) {
    // The address sanitizer holds freed blocks back on purpose.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "freed memory is quarantined under the address sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "freed memory is quarantined under the address sanitizer";
#endif
#endif
    constexpr int kRounds = 10;
    constexpr int kSpheres = 100000;
    std::vector<CSphere*> spheres(kSpheres);
    auto round = [&] {
        for (auto& s : spheres) s = new CSphere(1, 2, 3, 0, 0, 1, 1);
        for (CSphere* s : spheres) delete s;
    };
    round();
    const long before = residentBytes();
    for (int k = 1; k < kRounds; ++k) round();
    const long grown = residentBytes() - before;
    // One round's spheres take over 10 MB; a few MB of slack for the rest.
    EXPECT_LT(grown, 4L * 1024 * 1024) << grown;
}

TEST(DeleteContents, EmptiesAFullDocumentAndIsHarmlessOnAnEmptyOne) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    const std::uint64_t full = s.doc.Generation();
    s.doc.DeleteContents();
    EXPECT_TRUE(s.doc.m_sphereList.IsEmpty());
    EXPECT_NE(s.doc.Generation(), full) << "no picture of the full list stands for the empty one";
    s.doc.DeleteContents();
    EXPECT_TRUE(s.doc.m_sphereList.IsEmpty());
    // The camera and defaults are left as they were.
    EXPECT_EQ(s.doc.m_transZ, -15.0f);
    EXPECT_EQ(s.doc.m_defBlue, 1.0);
}

// The projection step of a frame, through a projection made by hand: with
// identity matrices a centre (x, y) lands at window ((x+1)/2*W, (y+1)/2*H).
class SphereProjection : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 400;

    SphereProjection() {
        for (int i = 0; i < 16; i += 5) projection.modelview[i] = projection.projection[i] = 1.0;
        projection.viewport[2] = kWidth;
        projection.viewport[3] = kHeight;
    }
    ~SphereProjection() override { doc.DeleteContents(); }

    CSphere* addSphereAtWindow(double winX, double winY) {
        auto* p = new CSphere(winX / (kWidth / 2.0) - 1.0, winY / (kHeight / 2.0) - 1.0, 0.0, 0, 0, 1, 0.01);
        doc.m_sphereList.AddTail(p);
        return p;
    }

    ::Projection projection;
    CVeltraneDoc doc;
};

TEST_F(SphereProjection, FlipsTheWindowYByTruncation) {
    struct Case {
        double projectedY;
        double expectedWinY;
    } cases[] = {{123.7, 276.0}, {-0.5, 399.0}, {0.0, 399.0}, {399.5, 0.0}};
    for (const Case& c : cases) {
        CSphere* p = addSphereAtWindow(200.0, c.projectedY);
        doc.ProjectSpheres(projection, nullptr);
        EXPECT_NEAR(doc.m_projWinY, c.projectedY, 1e-9);
        EXPECT_EQ(p->m_winY, c.expectedWinY) << "projected y " << c.projectedY;
        doc.DeleteContents();
    }
}

TEST_F(SphereProjection, HitRectangleIsTwentyPixelsAroundTheTruncatedCentre) {
    struct Case {
        double winX, projectedY;
        Rect expected;
    } cases[] = {
        {57.9, 123.7, {47, 266, 67, 286}},
        {-3.7, 123.7, {-13, 266, 7, 286}},
    };
    for (const Case& c : cases) {
        CSphere* p = addSphereAtWindow(c.winX, c.projectedY);
        EXPECT_TRUE(p->GetRect().isEmpty()) << "no rectangle before the first frame";
        doc.ProjectSpheres(projection, nullptr);
        EXPECT_NEAR(p->m_winX, c.winX, 1e-9);
        EXPECT_EQ(p->GetRect(), c.expected) << "x " << c.winX;
        doc.DeleteContents();
    }
}

// The modelview's translation moves every centre, and with it the square a
// press hits: (1, 2) in normalised units is half the window's width over
// and its whole height up (rows from the top: 400 - 500 - 1 = -101).
TEST_F(SphereProjection, TheModelviewMovesEveryCentreAndItsHitRectangle) {
    projection.modelview[12] = 1.0;
    projection.modelview[13] = 2.0;
    CSphere* a = addSphereAtWindow(100, 100);
    CSphere* b = addSphereAtWindow(200, 300);
    doc.ProjectSpheres(projection, nullptr);
    EXPECT_EQ(a->m_winX, 300.0);
    EXPECT_EQ(a->m_winY, -101.0);
    EXPECT_EQ(a->GetRect(), (Rect{290, -111, 310, -91}));
    EXPECT_EQ(b->m_winX, 400.0);
    EXPECT_EQ(b->GetRect(), (Rect{390, -311, 410, -291}));
}

TEST_F(SphereProjection, TheViewportsOriginAndSizePlaceTheCentre) {
    // A viewport off the corner, wider than high: (0.5, -0.25) in normalised
    // units lands at x = 0.75 * 300 + 5 and, rows from the bottom, at
    // y = 0.375 * 200 + 7 = 82, which is row 200 - 82 - 1 from the top.
    projection.viewport[0] = 5;
    projection.viewport[1] = 7;
    projection.viewport[2] = 300;
    projection.viewport[3] = 200;
    auto* p = new CSphere(0.5, -0.25, 0.0, 0, 0, 1, 1);
    doc.m_sphereList.AddTail(p);
    doc.ProjectSpheres(projection, nullptr);
    EXPECT_EQ(p->m_winX, 230.0);
    EXPECT_EQ(doc.m_projWinY, 82.0);
    EXPECT_EQ(p->m_winY, 117.0);
    EXPECT_EQ(p->GetRect(), (Rect{220, 107, 240, 127}));
}

TEST_F(SphereProjection, AFailedProjectionKeepsTheLastValues) {
    // w = 0 for every centre: gluProject fails, x and depth stay, y is
    // flipped from the last window y received.
    projection.projection[15] = 0.0;
    CSphere* p = addSphereAtWindow(10, 10);
    p->m_winX = 3.5;
    p->m_winZ = 0.25;
    doc.m_projWinY = 100.9;
    doc.ProjectSpheres(projection, nullptr);
    EXPECT_EQ(p->m_winX, 3.5);
    EXPECT_EQ(p->m_winZ, 0.25);
    EXPECT_EQ(p->m_winY, kHeight - 100 - 1.0);
}


// A press's pick and the flags it leaves, on both ways a pick reads the
// rectangles (the shown frame's compact copy, the spheres themselves once a
// rectangle was set since) and with the flags kept up as they are written or
// read anew from the spheres after the list changed. Spheres 0 and 1
// overlap; the walk clears every flag up to the pick and keeps those after.
TEST_F(SphereProjection, APressPicksTheFirstHitAndClearsTheFlagsItPasses) {
    const double centres[] = {50, 60, 100, 140, 200, 300};
    std::vector<CSphere*> all;
    for (double x : centres) all.push_back(addSphereAtWindow(x, 200.0));
    const int kNone = -1;
    const struct Case {
        const char* name;
        std::vector<int> set, cleared;   // flags written before the press, in this order
        Point press;
        int picked;
        std::vector<std::size_t> after;
    } cases[] = {
        {"overlap: the first in the list", {}, {}, {55, 199}, 0, {0}},
        {"flags before cleared, after kept", {1, 3, 4, 5, 3}, {4}, {100, 199}, 2, {2, 3, 5}},
        {"the flagged sphere again", {2}, {}, {100, 199}, 2, {2}},
        {"a flagged neighbour after", {3, 0}, {}, {59, 199}, 0, {0, 3}},
        {"empty space clears every flag", {0, 4, 5}, {}, {250, 199}, kNone, {}},
        {"a left edge is inside", {5}, {}, {290, 189}, 5, {5}},
        {"a right edge is outside", {0, 2}, {5}, {310, 199}, kNone, {}},
    };
    enum class Way { FrameRects, RectsSetSince, ListChangedSince };
    for (Way way : {Way::FrameRects, Way::RectsSetSince, Way::ListChangedSince}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", way " << static_cast<int>(way));
            for (CSphere* p : all) doc.SetSelected(p, 0);
            doc.ProjectSpheres(projection, nullptr);
            for (int i : c.set) doc.SetSelected(all[i], 1);
            for (int i : c.cleared) doc.SetSelected(all[i], 0);
            if (way == Way::RectsSetSince) doc.SetHitRect(all[3], all[3]->GetRect());
            if (way == Way::ListChangedSince) {
                doc.SpheresChanged();
                doc.ProjectSpheres(projection, nullptr);
            }
            std::vector<std::size_t> before;
            for (std::size_t i = 0; i < all.size(); ++i)
                if (std::count(c.set.begin(), c.set.end(), i) && !std::count(c.cleared.begin(), c.cleared.end(), i))
                    before.push_back(i);
            EXPECT_EQ(doc.SelectedIndices(), before) << "each set flag once, in list order";
            CSphere* got = doc.SelectSphereAt(c.press);
            EXPECT_EQ(got, c.picked == kNone ? nullptr : all[c.picked]);
            EXPECT_EQ(doc.SelectedIndices(), c.after);
            std::vector<std::size_t> flags;
            for (std::size_t i = 0; i < all.size(); ++i)
                if (all[i]->IsSelected()) flags.push_back(i);
            EXPECT_EQ(flags, c.after) << "the spheres' own flags";
        }
    }
}

// A list whose flags were written on the spheres themselves (a load, a
// change by hand) is read anew: only the set flags are listed.
TEST_F(SphereProjection, TheFlagsAreReadAnewAfterTheListChanged) {
    std::vector<CSphere*> all;
    for (int i = 0; i < 5; ++i) all.push_back(addSphereAtWindow(40.0 * i + 20, 100.0));
    doc.SetSelected(all[1], 1);
    doc.SetSelected(all[3], 1);
    EXPECT_EQ(doc.SelectedIndices(), (std::vector<std::size_t>{1, 3}));
    delete doc.m_sphereList.RemoveHead();
    doc.SpheresChanged();
    EXPECT_EQ(doc.SelectedIndices(), (std::vector<std::size_t>{0, 2})) << "each flag moved with its sphere";
    // As many spheres as before, other ones.
    delete doc.m_sphereList.RemoveHead();
    doc.m_sphereList.AddTail(new CSphere(0, 0, 0, 0, 0, 1, 1));
    doc.SpheresChanged();
    EXPECT_EQ(doc.SelectedIndices(), (std::vector<std::size_t>{1}));
    // Shortened by hand, without a word: the length tells.
    delete doc.m_sphereList.RemoveHead();
    EXPECT_EQ(doc.SelectedIndices(), (std::vector<std::size_t>{0}));
}

// After the list changed, a press reads the spheres' own rectangles, not
// the frame's copy of the list that was: as many spheres, other ones.
// The press is the first to read the flags since: it finds them anew too.
TEST_F(SphereProjection, APickAfterTheListChangedReadsTheSpheres) {
    std::vector<CSphere*> all;
    for (double x : {50.0, 100.0, 150.0}) all.push_back(addSphereAtWindow(x, 200.0));
    doc.ProjectSpheres(projection, nullptr);
    doc.SetSelected(all[2], 1);
    delete doc.m_sphereList.RemoveHead();
    CSphere* added = addSphereAtWindow(250.0, 200.0);   // no rectangle until the next frame
    doc.SpheresChanged();
    EXPECT_EQ(doc.SelectSphereAt(Point{50, 199}), nullptr) << "the first sphere is gone";
    EXPECT_EQ(all[2]->IsSelected(), 0) << "the press on empty space cleared the flag";
    EXPECT_EQ(added->IsSelected(), 0);
    EXPECT_TRUE(doc.SelectedIndices().empty());
    EXPECT_EQ(doc.SelectSphereAt(Point{100, 199}), all[1]);
    // Shortened by hand after a frame, without a notice: the length tells.
    doc.ProjectSpheres(projection, nullptr);
    delete doc.m_sphereList.RemoveHead();
    EXPECT_EQ(doc.SelectSphereAt(Point{100, 199}), nullptr) << "its sphere is gone";
    EXPECT_EQ(doc.SelectSphereAt(Point{150, 199}), all[2]);
}

}  // namespace

namespace {

// A press before any frame walks the spheres themselves and reads a few of
// them ahead of the walk. A list shorter than the read-ahead must not be
// read past its end; the lists are laid out both as a new document's and as
// one emptied from its head and filled again, whose end may lie anywhere in
// the list's blocks (where a read past it leaves the list's memory, which
// the sanitizer run catches). Each sphere's rectangle is set by hand.
TEST(PickBeforeAnyFrame, ListsShorterThanTheReadAheadAreWalkedToTheirEndAndNoFurther) {
    constexpr int kLongest = 15;
    // Lengths of the list before it is emptied: none (a new document's),
    // and enough to leave the list's end at every place in its blocks.
    std::vector<int> earlier{0};
    for (int n = 200; n <= 340; ++n) earlier.push_back(n);
    for (int before : earlier) {
        for (int count = 0; count <= kLongest; ++count) {
            SCOPED_TRACE(testing::Message() << count << " spheres, " << before << " before");
            ScopedDoc s;
            for (int i = 0; i < before; ++i) s.doc.m_sphereList.AddTail(new CSphere(0, 0, 0, 0, 0, 1, 1));
            while (!s.doc.m_sphereList.IsEmpty()) delete s.doc.m_sphereList.RemoveHead();
            for (int i = 0; i < count; ++i) s.doc.m_sphereList.AddTail(new CSphere(i, 0, 0, 0, 0, 1, 1));
            s.doc.SpheresChanged();
            const std::vector<CSphere*> all = spheresOf(s.doc);
            // Never drawn: no rectangle holds any point.
            ASSERT_EQ(s.doc.SelectSphereAt(Point{5, 5}), nullptr);
            // Sphere i's rectangle 30 pixels to the right of the one before.
            for (int i = 0; i < count; ++i) s.doc.SetHitRect(all[i], Rect{30 * i, 0, 30 * i + 20, 20});
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(s.doc.SelectSphereAt(Point{30 * i + 19, 19}), all[i]) << "sphere " << i;
                ASSERT_EQ(s.doc.SelectedIndices(), std::vector<std::size_t>{static_cast<std::size_t>(i)});
            }
            // Past the last one: the walk reads the whole list and picks none.
            ASSERT_EQ(s.doc.SelectSphereAt(Point{30 * count, 5}), nullptr);
            ASSERT_TRUE(s.doc.SelectedIndices().empty());
        }
    }
}

}  // namespace

namespace {

// A view keeps the rectangles of its own frame: a later projection (another
// view's frame) writes a new array, and leaves the one the view holds as it was.
TEST(SceneModelHitRects, RectanglesAViewHoldsOutliveTheNextProjection) {
    CVeltraneDoc doc;
    doc.OnNewDocument();
    Projection first;
    first.viewport[2] = 800, first.viewport[3] = 600;
    for (int i = 0; i < 16; i += 5) first.modelview[i] = first.projection[i] = 1.0;
    first.modelview[14] = -15.0;
    first.projection[11] = -1.0, first.projection[15] = 0.0;
    doc.ProjectSpheres(first, nullptr);
    const CVeltraneDoc::HitRects held = doc.ShownHitRects();
    ASSERT_NE(held.rects, nullptr);
    const std::vector<Rect> before = *held.rects;
    Projection second = first;
    second.modelview[12] = 3.0;   // the other view's camera, panned
    doc.ProjectSpheres(second, nullptr);
    EXPECT_EQ(*held.rects, before) << "the held rectangles were written over";
    EXPECT_NE(*doc.ShownHitRects().rects, before) << "the document's own are the new frame's";
    doc.DeleteContents();
}

}  // namespace
