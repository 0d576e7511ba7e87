#include <gtest/gtest.h>

#include <GL/gl.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>
#include <cstring>

#include "scene/glscene.h"
#include "scene/offscreenrender.h"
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
        EXPECT_EQ(p.m_bSelected, 0);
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

// Real GL, no display: the projection and the hit rectangles go through the
// real glGet and gluProject path.
class Projection : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 400;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
        // Identity matrices: a centre (x, y) lands at window ((x+1)/2*W, (y+1)/2*H).
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    ~Projection() override { doc.DeleteContents(); }

    CSphere* addSphereAtWindow(double winX, double winY) {
        auto* p = new CSphere(winX / (kWidth / 2.0) - 1.0, winY / (kHeight / 2.0) - 1.0, 0.0, 0, 0, 1, 0.01);
        doc.m_sphereList.AddTail(p);
        return p;
    }

    OffscreenRenderer renderer;
    CVeltraneDoc doc;
};

TEST_F(Projection, FlipsTheWindowYByTruncation) {
    struct Case {
        double projectedY;
        double expectedWinY;
    } cases[] = {{123.7, 276.0}, {-0.5, 399.0}, {0.0, 399.0}, {399.5, 0.0}};
    for (const Case& c : cases) {
        CSphere* p = addSphereAtWindow(200.0, c.projectedY);
        doc.DrawSpheres();
        EXPECT_NEAR(doc.m_projWinY, c.projectedY, 1e-9);
        EXPECT_EQ(p->m_winY, c.expectedWinY) << "projected y " << c.projectedY;
        doc.DeleteContents();
    }
}

TEST_F(Projection, HitRectangleIsTwentyPixelsAroundTheTruncatedCentre) {
    struct Case {
        double winX, projectedY;
        Rect expected;
    } cases[] = {
        {57.9, 123.7, {47, 266, 67, 286}},
        {-3.7, 123.7, {-13, 266, 7, 286}},
    };
    for (const Case& c : cases) {
        CSphere* p = addSphereAtWindow(c.winX, c.projectedY);
        EXPECT_TRUE(p->GetRect().isEmpty()) << "no rectangle before the first draw";
        doc.DrawSpheres();
        EXPECT_NEAR(p->m_winX, c.winX, 1e-9);
        EXPECT_EQ(p->GetRect(), c.expected) << "x " << c.winX;
        doc.DeleteContents();
    }
}

TEST_F(Projection, EverySphereCapturesTheStateItWasDrawnWith) {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_MODELVIEW);
    glTranslated(1.0, 2.0, 3.0);
    CSphere* a = addSphereAtWindow(10, 10);
    CSphere* b = addSphereAtWindow(20, 20);
    doc.DrawSpheres();
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    for (CSphere* p : {a, b}) {
        EXPECT_EQ(std::memcmp(p->m_modelview(), modelview, sizeof modelview), 0);
        EXPECT_EQ(p->m_viewport()[2], kWidth);
        EXPECT_EQ(p->m_viewport()[3], kHeight);
        EXPECT_EQ(p->m_projection()[0], 1.0);
    }
    // Drawing restores the modelview it changes.
    EXPECT_EQ(modelview[12], 1.0);
    EXPECT_EQ(modelview[13], 2.0);
    EXPECT_EQ(modelview[14], 3.0);
}

// Pixels of the default scene in a 400 x 300 frame.
class DefaultScenePicture : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
        ASSERT_TRUE(doc.OnNewDocument());
    }
    ~DefaultScenePicture() override { doc.DeleteContents(); }

    struct Counts {
        int blue = 0, yellow = 0, other = 0;
    };
    // Counts pixels within `radius` of the centre by colour.
    Counts countAroundCentre(const std::vector<std::uint8_t>& px, int radius) const {
        Counts c;
        for (int y = kHeight / 2 - radius; y < kHeight / 2 + radius; ++y)
            for (int x = kWidth / 2 - radius; x < kWidth / 2 + radius; ++x) {
                const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                if (p[0] == 0 && p[1] == 0 && p[2] > 100) ++c.blue;
                else if (p[0] > 200 && p[1] > 200 && p[2] < 50) ++c.yellow;
                else if (p[0] || p[1] || p[2]) ++c.other;
            }
        return c;
    }
    CSphere* sphereAtOrigin() {
        for (CSphere* p : doc.m_sphereList)
            if (p->m_x == 0.0) return p;
        return nullptr;
    }
    static bool cornerIsBlack(const std::vector<std::uint8_t>& px) { return px[0] == 0 && px[1] == 0 && px[2] == 0; }

    OffscreenRenderer renderer;
    CVeltraneDoc doc;
};

TEST_F(DefaultScenePicture, BlueWireFrameOnBlackWhereTheOriginSphereProjects) {
    renderer.drawFrame(doc);
    const auto px = renderer.pixels();
    EXPECT_TRUE(cornerIsBlack(px));
    const Counts c = countAroundCentre(px, 30);
    EXPECT_GT(c.blue, 50);
    EXPECT_EQ(c.yellow, 0);
    EXPECT_EQ(c.other, 0);
    // The origin sphere's hit rectangle is centred in the frame.
    const Rect r = sphereAtOrigin()->GetRect();
    EXPECT_EQ(r, (Rect{kWidth / 2 - 10, kHeight / 2 - 10 - 1, kWidth / 2 + 10, kHeight / 2 + 10 - 1}));
}

TEST_F(DefaultScenePicture, SelectedSphereShowsTheYellowSquare) {
    sphereAtOrigin()->m_bSelected = 1;
    renderer.drawFrame(doc);
    const Counts c = countAroundCentre(renderer.pixels(), 30);
    EXPECT_GT(c.yellow, 20);
    EXPECT_GT(c.blue, 20);
}

TEST_F(DefaultScenePicture, EmptyDocumentDrawsNothing) {
    doc.DeleteContents();
    renderer.drawFrame(doc);
    const auto px = renderer.pixels();
    for (std::size_t i = 0; i < px.size(); i += 4)
        ASSERT_TRUE(px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0) << "pixel " << i / 4;
}

}  // namespace
