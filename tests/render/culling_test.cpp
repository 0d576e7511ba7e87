// Leaving out the spheres that lie wholly outside the view changes no
// pixel: each frame is drawn with the cull and without it and compared
// pixel for pixel, on the display list and the instanced path, exact and
// quick. The spheres lie across each of the six planes of the view (left,
// right, bottom, top, near, far), just outside each by less than the margin
// and wholly outside; a selected sphere behind the eye shows its square.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/frustum.h"
#include "render/glscene.h"
#include "render/headlessgl.h"
#include "render/instancedspheres.h"
#include "render/pointspheres.h"
#include "render/projectioncapture.h"
#include "render/scenedrawing.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr double kPi = 3.14159265358979323846;
// The view's projection (glscene::SetProjection): 45 degrees high, from
// 0.1 to 170 units before the eye.
const double kTanHalfHigh = std::tan(22.5 * kPi / 180.0);
const double kTanHalfWide = kTanHalfHigh * kWidth / kHeight;
constexpr double kNear = 0.1;
constexpr double kFar = 170.0;
// Where the side planes' spheres lie, and how wide a pixel is there.
constexpr double kDepth = 15.0;
const double kPixel = 2.0 * kDepth * kTanHalfHigh / kHeight;

using Vec = std::array<double, 3>;

enum Plane { kLeft, kRight, kBottom, kTop, kNearPlane, kFarPlane };
const char* const kPlaneNames[] = {"left", "right", "bottom", "top", "near", "far"};

// A point on each plane and its inward unit normal, in eye coordinates,
// worked out from the view's angles and the distances of the near and far
// planes (not from the frustum's own arithmetic).
struct Face {
    Vec point, inward;
};
struct Depths {
    double nearPlane = kNear, farPlane = kFar;
};
Face faceOf(Plane plane, Depths depths = {}) {
    auto unit = [](Vec v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return Vec{v[0] / l, v[1] / l, v[2] / l};
    };
    const double x = kDepth * kTanHalfWide, y = kDepth * kTanHalfHigh;
    switch (plane) {
    case kLeft: return {{-x, 0.3, -kDepth}, unit({1, 0, -kTanHalfWide})};
    case kRight: return {{x, -0.4, -kDepth}, unit({-1, 0, -kTanHalfWide})};
    case kBottom: return {{0.5, -y, -kDepth}, unit({0, 1, -kTanHalfHigh})};
    case kTop: return {{-0.6, y, -kDepth}, unit({0, -1, -kTanHalfHigh})};
    case kNearPlane: return {{0.004, -0.003, -depths.nearPlane}, {0, 0, -1}};
    case kFarPlane: return {{20, 10, -depths.farPlane}, {0, 0, 1}};
    }
    return {};
}

// How a sphere lies against its plane.
enum Where { kAcross, kJustOutside, kWhollyOutside };
const char* const kWhereNames[] = {"across", "just outside", "wholly outside"};

// The sizes of the spheres at each plane: a large one and one small enough
// to be a point in a quick frame (at the near plane every sphere is large).
double radiusAt(Plane plane, bool small) {
    if (plane == kNearPlane) return small ? 0.005 : 0.02;
    if (plane == kFarPlane) return small ? 1.5 : 6.0;
    return small ? 0.1 : 0.6;
}

// How far outside its plane the nearest point of a sphere lies: half a
// pixel at the sides (the margin is more), a hair at the near and far
// planes (within the allowance for GL's rounding).
double outsideBy(Plane plane, Where where) {
    const bool side = plane < kNearPlane;
    if (where == kAcross) return 0.0;
    if (where == kJustOutside) return side ? 0.5 * kPixel : (plane == kNearPlane ? 2e-5 : 1e-3);
    return side ? 10.0 * kPixel : (plane == kNearPlane ? 0.04 : 5.0);
}

// A world point from an eye point through the (rigid) modelview.
Vec worldOf(const Projection& p, const Vec& eye) {
    const double* m = p.modelview;
    const Vec v{eye[0] - m[12], eye[1] - m[13], eye[2] - m[14]};
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[4] * v[0] + m[5] * v[1] + m[6] * v[2],
            m[8] * v[0] + m[9] * v[1] + m[10] * v[2]};
}

// One sphere of a case: its centre in eye coordinates, outward from its
// plane's point by its radius and the distance outside; across, the centre
// lies inside by half the radius.
struct Case {
    Plane plane;
    Where where;
    bool small;
    Vec eyeCentre(Depths depths) const {
        const Face f = faceOf(plane, depths);
        const double r = radiusAt(plane, small);
        const double out = where == kAcross ? -0.5 * r : r + outsideBy(plane, where);
        return {f.point[0] - f.inward[0] * out, f.point[1] - f.inward[1] * out, f.point[2] - f.inward[2] * out};
    }
    std::string name() const {
        return std::string(kPlaneNames[plane]) + ", " + kWhereNames[where] + (small ? ", small" : ", large");
    }
};

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (int p = kLeft; p <= kFarPlane; ++p)
        for (int w = kAcross; w <= kWhollyOutside; ++w)
            for (bool small : {false, true}) cases.push_back({Plane(p), Where(w), small});
    return cases;
}

std::size_t litPixels(const std::vector<std::uint8_t>& frame) {
    std::size_t lit = 0;
    for (std::size_t p = 0; p < frame.size(); p += 4) lit += frame[p] || frame[p + 1] || frame[p + 2];
    return lit;
}

std::size_t yellowPixels(const std::vector<std::uint8_t>& frame) {
    std::size_t yellow = 0;
    for (std::size_t p = 0; p < frame.size(); p += 4)
        yellow += frame[p] == 255 && frame[p + 1] == 255 && frame[p + 2] == 0;
    return yellow;
}

struct Path {
    bool instanced;
    bool quick;
};

class Culling : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(gl.create(kWidth, kHeight, &error)) << error;
        glscene::InitState();
        glscene::SetProjection(kWidth, kHeight);
        instanced = InstancedSpheres::create(1);   // small scenes drawn instanced too
        ASSERT_NE(instanced, nullptr) << "Mesa offers OpenGL 3.3";
        look(camera);
    }
    void TearDown() override { instanced->release(); }

    /// Takes the camera and its projection, as a frame reads it back.
    void look(const Camera& from) {
        camera = from;
        glPushMatrix();
        glscene::ApplyCamera(camera);
        drawnWith = CaptureProjection();
        glPopMatrix();
        // Where GL's near and far planes lie: its float matrix puts the far
        // one a hundredth nearer than 170.
        const double a = drawnWith.projection[10], b = drawnWith.projection[14];
        depths = {b / (a - 1.0), b / (a + 1.0)};
    }

    /// A sphere at an eye point.
    void add(SceneSnapshot& scene, const Vec& eye, double radius, std::array<float, 3> colour) const {
        addWorld(scene, worldOf(drawnWith, eye), radius, colour);
    }
    static void addWorld(SceneSnapshot& scene, const Vec& w, double radius, std::array<float, 3> colour) {
        scene.values.insert(scene.values.end(), {static_cast<float>(w[0]), static_cast<float>(w[1]),
                                                 static_cast<float>(w[2]), static_cast<float>(radius), colour[0],
                                                 colour[1], colour[2]});
    }

    /// A frame (or a run of it) of the scene on the case's path.
    std::vector<std::uint8_t> frame(const SceneSnapshot& scene, const std::vector<SelectionSquare>& squares,
                                    bool cull, scenedrawing::Run run = {0, ~std::size_t{0}}) {
        scenedrawing::FrameInput input;
        input.scene = &scene;
        input.squares = &squares;
        input.camera = camera;
        input.run = {run.first, std::min(run.count, scene.count() - run.first)};
        input.instanced = GetParam().instanced ? instanced.get() : nullptr;
        input.cull = cull;
        input.quick = GetParam().quick;
        Projection projection;
        EXPECT_TRUE(scenedrawing::DrawFrame(input, &projection));
        EXPECT_EQ(0, std::memcmp(projection.modelview, drawnWith.modelview, sizeof drawnWith.modelview));
        return gl.readPixels();
    }

    HeadlessGl gl;
    std::unique_ptr<InstancedSpheres> instanced;
    Camera camera{0.4f, -0.3f, -15.0f, 20.0f, 10.0f, 5.0f};
    Projection drawnWith;
    Depths depths;
};

// Each sphere alone: the same pixels with the cull and without; one across
// its plane shows, one outside shows nothing either way; and the frustum
// keeps the first two kinds and leaves out the third.
TEST_P(Culling, EachSphereAloneGivesTheSamePixels) {
    const Frustum frustum(drawnWith);
    for (const Case& c : allCases()) {
        SCOPED_TRACE(c.name());
        SceneSnapshot scene;
        add(scene, c.eyeCentre(depths), radiusAt(c.plane, c.small), {1.0f, 0.5f, 0.25f});
        const std::vector<SelectionSquare> none;
        const std::vector<std::uint8_t> all = frame(scene, none, false);
        EXPECT_EQ(frame(scene, none, true), all);
        EXPECT_EQ(litPixels(all) > 0, c.where == kAcross) << "the sphere lies as the case says";
        EXPECT_EQ(frustum.mayShow(scene.sphere(0)), c.where != kWhollyOutside);
    }
}

// All of them in one list, among spheres in full view, some selected: the
// instanced path reads the spheres in view in place or copies them side by
// side, and every square keeps its place in the list. A sphere behind the
// eye has its square in view, which shows.
TEST_P(Culling, AllTogetherWithSquaresGiveTheSamePixels) {
    SceneSnapshot scene;
    std::vector<SelectionSquare> squares;
    auto select = [&](std::size_t index) {
        const float* s = scene.sphere(index);
        squares.push_back({index, s[0] - s[3], s[1] - s[3], s[0] + s[3], s[1] + s[3]});
    };
    int k = 0;
    for (const Case& c : allCases()) {
        const float shade = static_cast<float>(k++ % 5) / 4.0f;
        add(scene, c.eyeCentre(depths), radiusAt(c.plane, c.small), {1.0f - shade, shade, 0.5f});
        add(scene, {-2.0 + 0.1 * k, 1.5 - 0.08 * k, -kDepth + 0.2 * (k % 3)}, 0.3 + 0.01 * k, {0.2f, 1.0f, shade});
        if (k % 7 == 3) select(scene.count() - 1);
        if (k % 11 == 5) select(scene.count() - 2);
    }
    // Behind the eye, its square in the plane z = 0 about the middle of the view.
    addWorld(scene, {0.5, -0.5, 40.0}, 1.0, {1.0f, 1.0f, 1.0f});
    const float* behind = scene.sphere(scene.count() - 1);
    select(scene.count() - 1);
    const std::vector<std::uint8_t> all = frame(scene, squares, false);
    const std::vector<std::uint8_t> culled = frame(scene, squares, true);
    EXPECT_EQ(culled, all);
    std::vector<SelectionSquare> withoutBehind(squares.begin(), squares.end() - 1);
    EXPECT_GT(yellowPixels(culled), yellowPixels(frame(scene, withoutBehind, true)))
        << "the square of the sphere behind the eye shows";
    EXPECT_FALSE(Frustum(drawnWith).mayShow(behind));
}

// Thousands of spheres on a grid reaching out of the view on every side,
// in front of the near plane and beyond the far one, a few selected: more
// in view than one step draws, in long and short stretches of the list;
// a whole frame and runs of it.
TEST_P(Culling, AGridReachingOutOfTheViewGivesTheSamePixels) {
    SceneSnapshot scene;
    std::vector<SelectionSquare> squares;
    for (int layer = 0; layer < 6; ++layer)
        for (int row = 0; row < 36; ++row)
            for (int column = 0; column < 50; ++column) {
                const double depth = layer < 5 ? 1.0 + layer * 6.0 : 175.0;
                const double spread = (depth + 2.0) * kTanHalfWide * 1.3;
                const Vec eye{-spread + 2 * spread * column / 49.0, (-spread + 2 * spread * row / 35.0) * 0.75,
                              -depth};
                const double radius = (layer == 0 ? 0.01 : 0.03 * depth / 6.0) * (1 + (column + row) % 3);
                add(scene, eye, radius,
                    {static_cast<float>(column % 4) / 3.0f, static_cast<float>(row % 3) / 2.0f, 0.6f});
                const std::size_t i = scene.count() - 1;
                if (i % 611 == 17) {
                    const float* s = scene.sphere(i);
                    squares.push_back({i, s[0] - s[3], s[1] - s[3], s[0] + s[3], s[1] + s[3]});
                }
            }
    const Frustum frustum(drawnWith);
    std::size_t shown = 0;
    for (std::size_t i = 0; i < scene.count(); ++i) shown += frustum.mayShow(scene.sphere(i));
    ASSERT_GT(shown, 2048u) << "more than one step in view";
    ASSERT_LT(shown, scene.count() * 2 / 3) << "much out of view";
    for (const scenedrawing::Run run : {scenedrawing::Run{0, scene.count()}, scenedrawing::Run{1000, 2500},
                                        scenedrawing::Run{4321, 2000}}) {
        SCOPED_TRACE(testing::Message() << run.first << "+" << run.count);
        const std::vector<std::uint8_t> all = frame(scene, squares, false, run);
        EXPECT_GT(litPixels(all), 1000u);
        EXPECT_EQ(frame(scene, squares, true, run), all);
    }
}

// A quick frame draws the points of a step before its wire frames, so
// where a step ends decides ties of depth between a point and a line; the
// cull does not move it. Face on, a wire frame's middle ring lies at its
// centre's depth, as does a point on it. Between them in the list come
// spheres out of view, wire frames behind the eye or points beside the
// view, enough to end the ring's step before the point's.
TEST_P(Culling, TheCullMovesNoStepOfAQuickFrame) {
    look({0.0f, 0.0f, -6.0f, 0.0f, 0.0f, 0.0f});
    const struct {
        const char* name;
        std::size_t between;
        Vec at;
        double radius;
    } cases[] = {
        {"wire frames behind the eye", scenedrawing::kSpheresPerStep - 1, {0, 0, 20}, 1.0},
        {"points beside the view", scenedrawing::kPointsPerStep, {40, 0, 0}, 0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneSnapshot scene;
        addWorld(scene, {0, 0, 0}, 1.0, {1.0f, 0.0f, 0.0f});
        for (std::size_t i = 0; i < c.between; ++i)
            addWorld(scene, {c.at[0], c.at[1] + 0.001 * static_cast<double>(i), c.at[2]}, c.radius, {0.0f, 0.0f, 1.0f});
        addWorld(scene, {1, 0, 0}, 0.05, {0.0f, 1.0f, 0.0f});   // about 1.5 pixels: a point 3 wide
        const Frustum frustum(drawnWith);
        ASSERT_FALSE(frustum.mayShow(scene.sphere(1)));
        ASSERT_FALSE(frustum.mayShow(scene.sphere(c.between)));
        const std::vector<SelectionSquare> none;
        const std::vector<std::uint8_t> all = frame(scene, none, false);
        EXPECT_EQ(frame(scene, none, true), all);
        // About the point, the ring drawn in the earlier step keeps the
        // pixels the two share; the point shows beside it.
        const int x = static_cast<int>(kWidth / 2.0 * (1.0 + 1.0 / (6.0 * kTanHalfWide)));
        std::size_t red = 0, green = 0;
        for (int row = kHeight / 2 - 3; row <= kHeight / 2 + 3; ++row)
            for (int column = x - 3; column <= x + 3; ++column) {
                const std::uint8_t* p = all.data() + (static_cast<std::size_t>(row) * kWidth + column) * 4;
                red += p[0] == 255 && p[1] == 0 && p[2] == 0;
                green += p[0] == 0 && p[1] == 255 && p[2] == 0;
            }
        EXPECT_GT(red, 0u);
        EXPECT_GT(green, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Culling,
                         ::testing::Values(Path{false, false}, Path{true, false}, Path{false, true}, Path{true, true}),
                         [](const auto& info) {
                             return std::string(info.param.instanced ? "instanced" : "list") +
                                    (info.param.quick ? "_quick" : "_exact");
                         });

// gluPerspective(45, 4:3, 0.1, 170) and the camera 15 units back, worked
// out by hand.
Projection viewFromFifteenBack() {
    Projection p;
    p.viewport[2] = kWidth;
    p.viewport[3] = kHeight;
    p.projection[0] = 1.0 / kTanHalfWide;
    p.projection[5] = 1.0 / kTanHalfHigh;
    p.projection[10] = -(kFar + kNear) / (kFar - kNear);
    p.projection[11] = -1.0;
    p.projection[14] = -2.0 * kFar * kNear / (kFar - kNear);
    p.modelview[0] = p.modelview[5] = p.modelview[10] = p.modelview[15] = 1.0;
    p.modelview[14] = -kDepth;
    return p;
}

// The frustum on its own: a sphere is kept until its nearest point lies
// beyond a plane by the margin (the sides) or by GL's rounding (near and
// far); no margin keeps only what reaches into the view.
TEST(Frustum, KeepsASphereUntilItLiesBeyondThePlaneByTheMargin) {
    const Projection p = viewFromFifteenBack();
    const Frustum withMargin(p), without(p, 0.0);
    const double margin = Frustum::kMarginPixels;
    for (int plane = kLeft; plane <= kFarPlane; ++plane) {
        SCOPED_TRACE(kPlaneNames[plane]);
        const Face f = faceOf(Plane(plane));
        const bool side = plane < kNearPlane;
        // The distance a pixel is across at the plane's point, square to the plane.
        const double pixel = side ? kPixel * std::fabs(f.inward[plane / 2]) : 0.0;
        const struct {
            double outside;   // of the nearest point, beyond the plane
            bool kept, keptWithoutMargin;
        } cases[] = {
            {-0.05, true, true},
            {side ? 0.5 * pixel : 1e-6, true, !side},
            {side ? (margin - 0.2) * pixel : 1e-6, true, !side},
            {side ? (margin + 0.2) * pixel : 1e-2, false, false},
            {20.0, false, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.outside);
            const double r = 0.5;
            const double out = r + c.outside;
            const Vec eye{f.point[0] - f.inward[0] * out, f.point[1] - f.inward[1] * out,
                          f.point[2] - f.inward[2] * out};
            const float sphere[4] = {static_cast<float>(eye[0]), static_cast<float>(eye[1]),
                                     static_cast<float>(eye[2] + kDepth), static_cast<float>(r)};
            EXPECT_EQ(withMargin.mayShow(sphere), c.kept);
            EXPECT_EQ(without.mayShow(sphere), c.keptWithoutMargin);
        }
    }
}

// A sphere as large as it is far, its centre a million units beyond the far
// plane: GL places its vertices in float arithmetic on values of a million,
// some hundredths of a unit off, and the allowance grows with them.
TEST(Frustum, AllowsForTheRoundingOfAHugeSpheresVertices) {
    const Projection p = viewFromFifteenBack();
    const Frustum frustum(p);
    // The far plane lies at z = 15 - 170 = -155; every value is a float.
    const struct {
        float radius;
        bool kept;
    } cases[] = {
        {1e6f - 154.0f, true},    // reaches a unit over the plane
        {1e6f - 155.5f, true},    // half a unit short of it
        {1e6f - 255.0f, false},   // a hundred units short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        const float sphere[4] = {0.0f, 0.0f, -1e6f, c.radius};
        EXPECT_EQ(frustum.mayShow(sphere), c.kept);
    }
}

// Where there are no planes to cull by, every sphere is kept.
TEST(Frustum, AnEmptyViewportOrADegenerateProjectionKeepsEverySphere) {
    const float farAway[4] = {1e6f, 0.0f, 0.0f, 1.0f};
    Projection empty;
    empty.projection[0] = empty.projection[5] = 1.0;
    empty.projection[11] = -1.0;
    empty.modelview[0] = empty.modelview[5] = empty.modelview[10] = empty.modelview[15] = 1.0;
    EXPECT_TRUE(Frustum(empty).mayShow(farAway)) << "no viewport";
    Projection degenerate;   // all matrices zero
    degenerate.viewport[2] = kWidth;
    degenerate.viewport[3] = kHeight;
    EXPECT_TRUE(Frustum(degenerate).mayShow(farAway)) << "no planes";
}

}  // namespace
