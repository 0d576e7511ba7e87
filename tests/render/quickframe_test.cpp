// A quick frame, on the display list and the instanced path: spheres of at
// most two pixels' radius are points of their colour and width, the others
// their wire frames pixel for pixel as the exact frame draws them; it stops,
// as an exact frame does, when cancelled; its runs, drawn apart and composed by depth, give the
// frame drawn whole.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/depthcompose.h"
#include "render/glscene.h"
#include "render/headlessgl.h"
#include "render/instancedspheres.h"
#include "render/pointspheres.h"
#include "render/scenedrawing.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr double kPi = 3.14159265358979323846;
const double kFocal = 1.0 / std::tan(22.5 * kPi / 180.0);   // the view's 45 degrees
constexpr double kBack = 15.0;                               // the camera's distance

// Where pixel (x, y) of the frame (rows from the top) lies at depth z of
// the scene, face on from 15 units back.
std::array<double, 2> sceneAt(double x, double y, double z) {
    const double unitsPerPixel = 2.0 * (kBack - z) / (kFocal * kHeight);
    return {(x - kWidth / 2.0) * unitsPerPixel, (kHeight / 2.0 - y) * unitsPerPixel};
}

// The radius that is `pixels` pixels' radius at depth z, as PixelRadius
// measures it (from the sphere's nearest point).
double radiusOf(double pixels, double z) {
    return pixels * (kBack - z) / (kFocal * kHeight / 2.0 + pixels);
}

const std::uint8_t* pixelAt(const std::vector<std::uint8_t>& frame, int x, int y) {
    return frame.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
}

void addSphere(SceneSnapshot& scene, double x, double y, double z, double radius, std::array<float, 3> colour) {
    scene.values.insert(scene.values.end(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                                             static_cast<float>(radius), colour[0], colour[1], colour[2]});
}

SelectionSquare squareOf(const SceneSnapshot& scene, std::size_t i) {
    const float* s = scene.sphere(i);
    return {i, s[0] - s[3], s[1] - s[3], s[0] + s[3], s[1] + s[3]};
}

class QuickFrame : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(gl.create(kWidth, kHeight, &error)) << error;
        glscene::InitState();
        glscene::SetProjection(kWidth, kHeight);
        instanced = InstancedSpheres::create(1);   // small scenes drawn instanced too
        ASSERT_NE(instanced, nullptr) << "Mesa offers OpenGL 3.3";
    }
    void TearDown() override { instanced->release(); }

    scenedrawing::FrameInput inputOf(const SceneSnapshot& scene, const std::vector<SelectionSquare>& squares,
                                     bool quick) {
        scenedrawing::FrameInput input;
        input.scene = &scene;
        input.squares = &squares;
        input.camera = camera;
        input.run = {0, scene.count()};
        input.instanced = GetParam() ? instanced.get() : nullptr;
        input.quick = quick;
        return input;
    }

    HeadlessGl gl;
    std::unique_ptr<InstancedSpheres> instanced;
    Camera camera{0.0f, 0.0f, static_cast<float>(-kBack), 0.0f, 0.0f, 0.0f};
};

// The left half holds small spheres, each alone in its cell, at several
// depths; the right half large ones, overlapping, some selected, one just
// over the largest radius a point has.
TEST_P(QuickFrame, SmallSpheresArePointsOfTheirColourAndLargeOnesAsExact) {
    SceneSnapshot scene;
    std::vector<SelectionSquare> squares;
    const double small[] = {0.3, 0.6, 0.9, 1.2, 1.4, 1.6, 1.8, 1.95};
    struct Cell {
        int x, y;
    };
    std::vector<Cell> cells;
    for (int k = 0; k < 16; ++k) {
        const Cell cell{12 + 25 * (k % 4), 18 + 38 * (k / 4)};
        const double z = (k % 3 - 1) * 2.5;
        const auto at = sceneAt(cell.x + 0.3, cell.y - 0.2, z);
        addSphere(scene, at[0], at[1], z, radiusOf(small[k % 8], z),
                  {static_cast<float>(40 + 13 * k) / 255.0f, static_cast<float>(250 - 11 * k) / 255.0f,
                   static_cast<float>(k % 2 ? 255 : 70) / 255.0f});
        cells.push_back(cell);
    }
    const struct {
        double x, y, z, pixels;
        bool selected;
    } large[] = {
        {130, 40, 0, 12, true}, {145, 50, -3, 9, false}, {175, 30, 2, 6, false},   {125, 110, 0, 2.3, false},
        {160, 100, 0, 15, true}, {185, 120, 4, 4, false}, {199, 75, 1, 10, false}, {140, 80, -2, 3, true},
    };
    for (std::size_t k = 0; k < std::size(large); ++k) {
        const auto& l = large[k];
        const auto at = sceneAt(l.x, l.y, l.z);
        addSphere(scene, at[0], at[1], l.z, radiusOf(l.pixels, l.z), {1.0f, 0.2f * k, 1.0f - 0.1f * k});
        if (l.selected) squares.push_back(squareOf(scene, scene.count() - 1));
    }

    Projection projection;
    scenedrawing::DrawFrame(inputOf(scene, squares, false), nullptr);
    const std::vector<std::uint8_t> exact = gl.readPixels();
    EXPECT_TRUE(scenedrawing::DrawFrame(inputOf(scene, squares, true), &projection));
    const std::vector<std::uint8_t> quick = gl.readPixels();

    // The right half, the large spheres' part, as the exact frame.
    std::size_t litOnTheRight = 0, differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 104; x < kWidth; ++x) {
            const std::uint8_t *q = pixelAt(quick, x, y), *e = pixelAt(exact, x, y);
            differing += !std::equal(q, q + 4, e);
            litOnTheRight += q[0] || q[1] || q[2];
        }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(litOnTheRight, 500u);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 100; x < 104; ++x) {
            const std::uint8_t* q = pixelAt(quick, x, y);
            ASSERT_FALSE(q[0] || q[1] || q[2]) << "the halves keep apart, at " << x << ", " << y;
        }

    // Each small sphere a square point of its colour, as wide as its rule
    // says, where its centre lands.
    for (std::size_t k = 0; k < cells.size(); ++k) {
        SCOPED_TRACE(k);
        const float* s = scene.sphere(k);
        const int width = pointspheres::PointWidth(s, projection);
        ASSERT_GE(width, 1) << "a point";
        EXPECT_EQ(width, std::clamp(static_cast<int>(std::lround(2.0 * small[k % 8])), 1, 4));
        const std::array<std::uint8_t, 3> colour{static_cast<std::uint8_t>(std::lround(s[4] * 255)),
                                                 static_cast<std::uint8_t>(std::lround(s[5] * 255)),
                                                 static_cast<std::uint8_t>(std::lround(s[6] * 255))};
        std::size_t lit = 0, ofItsColour = 0;
        double sumX = 0, sumY = 0;
        for (int y = cells[k].y - 12; y < cells[k].y + 12; ++y)
            for (int x = cells[k].x - 12; x < cells[k].x + 12; ++x) {
                const std::uint8_t* q = pixelAt(quick, x, y);
                if (!(q[0] || q[1] || q[2])) continue;
                ++lit;
                ofItsColour += q[0] == colour[0] && q[1] == colour[1] && q[2] == colour[2];
                sumX += x + 0.5;
                sumY += y + 0.5;
            }
        EXPECT_EQ(lit, static_cast<std::size_t>(width * width));
        EXPECT_EQ(ofItsColour, lit);
        if (lit > 0) {
            EXPECT_NEAR(sumX / lit, cells[k].x + 0.3, 1.0);
            EXPECT_NEAR(sumY / lit, cells[k].y - 0.2, 1.0);
        }
    }
}

// Cancelled before it starts, a frame draws nothing, squares included,
// exact or quick (with its points); a flag that stays down lets it draw whole.
TEST_P(QuickFrame, ACancelledFrameDrawsNothingExactOrQuick) {
    SceneSnapshot scene;
    for (int k = 0; k < 3000; ++k) {
        const double z = (k % 5) - 2.0;
        const auto at = sceneAt(10 + (k * 37) % 180, 10 + (k * 53) % 130, z);
        addSphere(scene, at[0], at[1], z, radiusOf(k % 2 ? 1.0 : 4.0, z), {1.0f, 0.5f, 0.0f});
    }
    const std::vector<SelectionSquare> squares{squareOf(scene, 0), squareOf(scene, 2500)};
    for (const bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "quick" : "exact");
        const std::atomic<bool> cancelled{true}, goOn{false};
        scenedrawing::FrameInput input = inputOf(scene, squares, quick);
        input.cancel = &cancelled;
        EXPECT_FALSE(scenedrawing::DrawFrame(input, nullptr));
        const std::vector<std::uint8_t> drawn = gl.readPixels();
        for (std::size_t p = 0; p < drawn.size(); p += 4)
            ASSERT_TRUE(drawn[p] == 0 && drawn[p + 1] == 0 && drawn[p + 2] == 0) << "pixel " << p / 4;
        scenedrawing::DrawFrame(inputOf(scene, squares, quick), nullptr);
        const std::vector<std::uint8_t> whole = gl.readPixels();
        std::size_t lit = 0;
        for (std::size_t p = 0; p < whole.size(); p += 4) lit += whole[p] || whole[p + 1] || whole[p + 2];
        EXPECT_GT(lit, 0u) << "the frame drawn whole shows something";
        input.cancel = &goOn;
        EXPECT_TRUE(scenedrawing::DrawFrame(input, nullptr));
        EXPECT_EQ(gl.readPixels(), whole);
    }
}

// Turned, with points and wire frames mixed and squares among them: the
// runs of a quick frame, each drawn alone and composed by depth in list
// order, make the frame drawn whole.
TEST_P(QuickFrame, ItsRunsComposedByDepthMakeTheWholeFrame) {
    camera = {0.3f, -0.2f, static_cast<float>(-kBack), 15.0f, -20.0f, 10.0f};
    SceneSnapshot scene;
    std::vector<SelectionSquare> squares;
    for (int k = 0; k < 5000; ++k) {
        const double z = -6.0 + 12.0 * ((k * 7919) % 1000) / 1000.0 + 0.0123;
        const auto at = sceneAt(-30 + (k * 37) % 260, -20 + (k * 53) % 190, z);
        const double pixels = k % 3 ? 0.3 + (k % 17) * 0.1 : 2.5 + (k % 7);
        addSphere(scene, at[0], at[1], z, radiusOf(pixels, z),
                  {static_cast<float>(k % 5) / 4.0f, static_cast<float>(k % 3) / 2.0f, 0.8f});
        if (k % 997 == 500) squares.push_back(squareOf(scene, scene.count() - 1));
    }
    std::vector<std::uint8_t> whole;
    scenedrawing::DrawFrame(inputOf(scene, squares, true), nullptr);
    gl.readFrame(whole, nullptr);
    for (std::size_t runs : {2u, 3u, 7u}) {
        SCOPED_TRACE(runs);
        std::vector<RunPicture> pictures(runs);
        for (std::size_t k = 0; k < runs; ++k) {
            scenedrawing::FrameInput input = inputOf(scene, squares, true);
            const std::size_t first = scene.count() * k / runs;
            input.run = {first, scene.count() * (k + 1) / runs - first};
            scenedrawing::DrawFrame(input, nullptr);
            gl.readFrame(pictures[k].rgba, &pictures[k].depth);
        }
        EXPECT_NE(pictures[0].rgba, whole) << "a run is not the whole frame";
        ComposeByDepth(pictures);
        EXPECT_EQ(pictures[0].rgba, whole);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, QuickFrame, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "instanced" : "list"; });

}  // namespace
