#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>
#include <cstring>

#include "scene/veltranedoc.h"

namespace {

// A document emptied at the end of the test, as the framework does.
struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

std::vector<CSphere*> spheresOf(const CVeltraneDoc& doc) { return {doc.m_sphereList.begin(), doc.m_sphereList.end()}; }

TEST(NewDocument, HoldsTheDefaultSceneAndCamera) {
    ScopedDoc s;
    ASSERT_TRUE(s.doc.OnNewDocument());
    const auto spheres = spheresOf(s.doc);
    ASSERT_EQ(spheres.size(), 50u);
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        const CSphere& p = *spheres[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.m_x, -100.0 + 5.0 * static_cast<double>(i));
        EXPECT_EQ(p.m_y, 0.0);
        EXPECT_EQ(p.m_z, 0.0);
        EXPECT_EQ(p.m_red, 0.0);
        EXPECT_EQ(p.m_green, 0.0);
        EXPECT_EQ(p.m_blue, 1.0);
        EXPECT_EQ(p.m_radius, 1.0);
        EXPECT_EQ(p.IsSelected(), 0);
        EXPECT_EQ(p.m_winX, 0.0);
        EXPECT_EQ(p.m_winY, 0.0);
        EXPECT_EQ(p.m_winZ, 0.0);
    }
    EXPECT_EQ(spheres.back()->m_x, 145.0);

    const CVeltraneDoc& d = s.doc;
    struct {
        const char* name;
        double actual, expected;
    } camera[] = {
        {"rotX", d.m_rotX, 0.0f},          {"rotY", d.m_rotY, 0.0f},       {"rotZ", d.m_rotZ, 0.0f},
        {"axisY", double(d.m_bAxisY), 1},  {"transX", d.m_transX, 0.0f},   {"transY", d.m_transY, 0.0f},
        {"transZ", d.m_transZ, -15.0f},    {"transSpeed", d.m_transSpeed, 0.02f},
        {"rotSpeed", d.m_rotSpeed, 1.0f / 3.0f},
    };
    for (const auto& c : camera) EXPECT_EQ(c.actual, c.expected) << c.name;
    EXPECT_EQ(d.m_rotSpeed, 0.33333334f);
    EXPECT_EQ(d.m_nSpheres, 50);
    EXPECT_FALSE(d.IsModified());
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
    s.doc.DeleteContents();
    EXPECT_TRUE(s.doc.m_sphereList.IsEmpty());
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

TEST_F(SphereProjection, EverySphereRefersToTheProjectionOfItsFrame) {
    projection.modelview[12] = 1.0;
    projection.modelview[13] = 2.0;
    CSphere* a = addSphereAtWindow(10, 10);
    CSphere* b = addSphereAtWindow(20, 20);
    for (CSphere* p : {a, b}) EXPECT_EQ(p->m_viewport()[2], 0) << "nothing captured before the first frame";
    doc.ProjectSpheres(projection, nullptr);
    for (CSphere* p : {a, b}) {
        EXPECT_EQ(std::memcmp(p->m_modelview(), projection.modelview, sizeof projection.modelview), 0);
        EXPECT_EQ(p->m_viewport()[2], kWidth);
        EXPECT_EQ(p->m_viewport()[3], kHeight);
        EXPECT_EQ(p->m_projection()[0], 1.0);
    }
    // The translation moved both centres by (1, 2) in normalised units.
    EXPECT_NEAR(a->m_winX, 10 + kWidth / 2.0, 1e-9);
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

}  // namespace
