// A large scene drawn instanced is projected in one tight loop: every
// sphere's window position and hit rectangle must be, to the bit, what the
// per-sphere path gives (gluProject through the captured matrices). And the
// pick, which walks the paint's compact copy of the rectangles, must pick
// and clear flags as a walk over the spheres themselves does.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSpheres = 20000;

// No pixel is looked at: Mesa's no-op driver (chosen when the process first
// opens its display) leaves the CPU's work alone, which is all these need.
class NoPixels : public ::testing::Environment {
public:
    void SetUp() override { setenv("GALLIUM_NOOP", "1", 1); }
};
const auto* const kNoPixels = ::testing::AddGlobalTestEnvironment(new NoPixels);

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

struct Projected {
    std::uint64_t winX, winY, winZ;
    Rect rect;
    friend bool operator==(const Projected&, const Projected&) = default;
};

std::vector<Projected> projectionsOf(const CVeltraneDoc& doc) {
    std::vector<Projected> out;
    for (const CSphere* s : doc.m_sphereList)
        out.push_back({std::bit_cast<std::uint64_t>(s->m_winX()), std::bit_cast<std::uint64_t>(s->m_winY()),
                       std::bit_cast<std::uint64_t>(s->m_winZ()), s->GetRect()});
    return out;
}

// Spheres anywhere, near and far, in front of and behind the eye, with
// an odd camera: the arithmetic meets every kind of value.
void makeRandomScene(CVeltraneDoc& doc, std::mt19937_64& random) {
    doc.SetDefaults();
    std::uniform_real_distribution<double> place(-60.0, 60.0), unit(0.0, 1.0), size(-0.5, 3.0);
    for (int i = 0; i < kSpheres; ++i)
        doc.AddSphere(place(random), place(random), place(random), unit(random), unit(random),
                      unit(random), size(random));
    doc.ChangeCamera([&](Camera& c) { c.rotX = 17.25f, c.rotY = -33.5f, c.rotZ = 5.125f; });
    doc.ChangeCamera([&](Camera& c) { c.transX = 0.7f, c.transY = -1.3f, c.transZ = -40.0f; });
}

TEST(PaintLoop, ProjectsEverySphereToTheBitAsThePerSpherePathDoes) {
    OffscreenRenderer instanced, perSphere;
    std::string error;
    ASSERT_TRUE(instanced.create(kWidth, kHeight, &error, OffscreenRenderer::SpherePath::Instanced)) << error;
    ASSERT_TRUE(perSphere.create(kWidth, kHeight, &error, OffscreenRenderer::SpherePath::DisplayList)) << error;
    ASSERT_TRUE(instanced.instanced());
    std::mt19937_64 random(20261222);
    ScopedDoc s;
    makeRandomScene(s.doc, random);

    perSphere.drawFrame(s.doc);
    const std::vector<Projected> expected = projectionsOf(s.doc);
    const double lastWinY = s.doc.m_projWinY;
    // Every window position written over, so that the next frame must give each anew.
    FramePlaces wiped = s.doc.ShownPlaces();
    wiped.positions = std::make_shared<std::vector<WindowPosition>>(s.doc.m_sphereList.GetCount(),
                                                                     WindowPosition{-1.0, -1.0, -1.0});
    s.doc.ShowFrame(wiped, nullptr);
    instanced.drawFrame(s.doc);
    const std::vector<Projected> got = projectionsOf(s.doc);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "sphere " << i;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(s.doc.m_projWinY), std::bit_cast<std::uint64_t>(lastWinY));

    // And both against gluProject itself, sphere by sphere.
    const CSphere* first = s.doc.m_sphereList.GetHead();
    std::size_t i = 0;
    for (const CSphere* sphere : s.doc.m_sphereList) {
        double x = 0.0, y = 0.0, z = 0.0;
        gluProject(sphere->m_x, sphere->m_y, sphere->m_z, first->m_modelview(), first->m_projection(),
                   first->m_viewport(), &x, &y, &z);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(sphere->m_winX()), std::bit_cast<std::uint64_t>(x)) << "sphere " << i;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(sphere->m_winZ()), std::bit_cast<std::uint64_t>(z)) << "sphere " << i;
        ++i;
    }
}

// The pick of the spheres themselves: the rule the compact walk must keep.
const CSphere* referencePick(CVeltraneDoc& doc, Point p) {
    for (const CSphere* s : doc.m_sphereList) {
        doc.SetSelected(s, 0);
        if (s->GetRect().contains(p)) {
            doc.SetSelected(s, 1);
            return s;
        }
    }
    return nullptr;
}

TEST(PaintLoop, PicksOnThePaintsRectanglesAsOnTheSpheres) {
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
    std::mt19937_64 random(7);
    ScopedDoc a, b;
    makeRandomScene(a.doc, random);
    random.seed(7);
    makeRandomScene(b.doc, random);
    renderer.drawFrame(a.doc);
    renderer.drawFrame(b.doc);
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
    int picked = 0;
    // Many presses without a paint between them: flags set by one pick are
    // cleared by the next as the walk passes them, or kept beyond its stop.
    for (int press = 0; press < 400; ++press) {
        const Point p{x(random), y(random)};
        const CSphere* got = a.doc.SelectSphereAt(p);
        const CSphere* want = referencePick(b.doc, p);
        const std::size_t gotIndex = got ? static_cast<std::size_t>(std::distance(
                                                 a.doc.m_sphereList.begin(), std::find(a.doc.m_sphereList.begin(),
                                                                                       a.doc.m_sphereList.end(), got)))
                                         : a.doc.m_sphereList.GetCount();
        const std::size_t wantIndex = want ? static_cast<std::size_t>(std::distance(
                                                   b.doc.m_sphereList.begin(), std::find(b.doc.m_sphereList.begin(),
                                                                                         b.doc.m_sphereList.end(), want)))
                                           : b.doc.m_sphereList.GetCount();
        ASSERT_EQ(gotIndex, wantIndex) << "press " << press;
        picked += got != nullptr;
        auto ia = a.doc.m_sphereList.begin();
        for (auto ib = b.doc.m_sphereList.begin(); ib != b.doc.m_sphereList.end(); ++ia, ++ib)
            ASSERT_EQ((*ia)->IsSelected(), (*ib)->IsSelected()) << "press " << press;
        if (press % 50 == 49) {   // now and then a paint, which sees the flags anew
            renderer.drawFrame(a.doc);
            renderer.drawFrame(b.doc);
        }
    }
    EXPECT_GT(picked, 20) << "the presses hit spheres";
}

// A rectangle or flag set by hand after a paint (as the view's tests do) is
// what the next pick sees: the paint's copy no longer speaks for it.
TEST(PaintLoop, APickSeesRectanglesAndFlagsSetSinceThePaint) {
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
    ScopedDoc s;
    s.doc.OnNewDocument();
    renderer.drawFrame(s.doc);
    const CSphere* last = s.doc.m_sphereList.GetTail();
    const Point corner{2, 2};
    ASSERT_EQ(s.doc.SelectSphereAt(corner), nullptr) << "the corner is empty";

    s.doc.SetHitRect(last, Rect{0, 0, 5, 5});
    EXPECT_EQ(s.doc.SelectSphereAt(corner), last) << "a rectangle set since the paint";
    renderer.drawFrame(s.doc);
    EXPECT_EQ(s.doc.SelectSphereAt(corner), nullptr) << "the paint set it back";

    const CSphere* first = s.doc.m_sphereList.GetHead();
    s.doc.SetSelected(first, 1);
    EXPECT_EQ(s.doc.SelectSphereAt(corner), nullptr);
    EXPECT_EQ(first->IsSelected(), 0) << "a flag set since the paint is cleared by a press on empty space";
}

}  // namespace
