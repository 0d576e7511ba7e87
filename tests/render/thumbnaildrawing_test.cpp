// A thumbnail's frame: which spheres are small enough to be points, and
// the points themselves, each of its sphere's colour and width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/offscreenrender.h"
#include "render/scenedrawing.h"
#include "render/pointspheres.h"
#include "render/thumbnaildrawing.h"
#include "scene/veltranedoc.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFocal = 2.414213562373095;   // 1 / tan(22.5 degrees), the view's 45 degree field
constexpr int kWidth = 256, kHeight = 192;

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// The view's projection at 256 x 192 with the camera 15 units back, turned
// by `degrees` about the y axis and then as much about the x axis.
// `back` units back, with a focal length of `focal` and `rows` rows.
Projection viewTurnedBy(double degrees, double back = 15, double focal = kFocal, int rows = kHeight) {
    Projection p;
    p.viewport[2] = kWidth;
    p.viewport[3] = rows;
    const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    const double modelview[16] = {c, s * s, -c * s, 0, 0, c, s, 0, s, -s * c, c * c, 0, 0, 0, -back, 1};
    std::copy(modelview, modelview + 16, p.modelview);
    p.projection[0] = kFocal * kHeight / kWidth;
    p.projection[5] = focal;
    p.projection[10] = -1.0;
    p.projection[11] = -1.0;
    return p;
}

// The radius that is `pixels` pixels 15 units away, less `nearer`.
double radiusOf(double pixels, double nearer = 0) { return pixels * (15 - nearer) / (kFocal * 96 + pixels); }

// The RGBA bytes of pixel (x, y) of a top-down frame.
const std::uint8_t* pixelAt(const std::vector<std::uint8_t>& frame, int x, int y) {
    return frame.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
}

// The pixels of columns [from, to) of a top-down RGBA frame that are lit.
std::size_t litIn(const std::vector<std::uint8_t>& frame, int from, int to) {
    std::size_t lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = from; x < to; ++x) {
            const std::uint8_t* p = pixelAt(frame, x, y);
            lit += p[0] || p[1] || p[2];
        }
    return lit;
}

TEST(ThumbnailDrawing, APixelRadiusBoundsTheSphereOrThereIsNone) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float sphere[7];
        double degrees;
        double pixels;   // -1: no bound, drawn exactly
        double back = 15, focal = kFocal;
        int rows = kHeight;
    } cases[] = {
        {"unit sphere 15 units away", {0, 0, 0, 1, 1, 1, 1}, 0.0, kFocal * 96 / 14},
        {"turned, the same distance", {0, 0, 0, 1, 1, 1, 1}, 30.0, kFocal * 96 / 14},
        // Its depth after both turns: -cs x + s y + c^2 z - 15, with c and s of
        // 30 degrees: sqrt(3) - 6, so its nearest point is 5 + sqrt(3) away.
        {"nearer by the turns", {4, 3, 10, 1, 1, 1, 1}, 30.0, kFocal * 96 / (5 + std::sqrt(3.0))},
        {"aside, as far as its depth", {5, 3, 0, 0.1f, 1, 1, 1}, 0.0, 0.1f * kFocal * 96 / (15 - 0.1f)},
        {"around the eye", {0, 0, 15, 1, 1, 1, 1}, 0.0, -1},
        {"behind the eye", {0, 0, 20, 1, 1, 1, 1}, 0.0, -1},
        {"reaching the near plane", {0, 0, 14, 0.95f, 1, 1, 1}, 0.0, -1},
        {"no radius", {0, 0, 0, 0, 1, 1, 1}, 0.0, -1},
        {"a negative radius", {0, 0, 0, -1, 1, 1, 1}, 0.0, -1},
        {"a NaN radius", {0, 0, 0, kNan, 1, 1, 1}, 0.0, -1},
        {"an infinite radius", {0, 0, 0, kInf, 1, 1, 1}, 0.0, -1},
        {"a NaN centre", {kNan, 0, kNan, 1, 1, 1, 1}, 0.0, -1},
        {"infinitely far", {0, 0, -kInf, 1, 1, 1, 1}, 0.0, -1},
        // 0.1 + 1/16 and back less 1/16 are exact: its nearest point is on the plane.
        {"touching the near plane", {0, 0, 0, 0.0625f, 1, 1, 1}, 0.0, -1, 0.1 + 0.0625},
        {"a frame of no rows", {0, 0, 0, 1, 1, 1, 1}, 0.0, 0.0, 15, kFocal, 0},
        {"a mirrored projection", {0, 0, 0, 1, 1, 1, 1}, 0.0, -1, 15, -kFocal},
        {"an endless focal length", {0, 0, 0, 1, 1, 1, 1}, 0.0, -1, 15, kInf},
        {"a NaN focal length", {0, 0, 0, 1, 1, 1, 1}, 0.0, -1, 15, kNan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(pointspheres::PixelRadius(c.sphere, viewTurnedBy(c.degrees, c.back, c.focal, c.rows)),
                    c.pixels, 1e-4);
    }
}

// A thumbnail's frame drawn headless at the view's size.
class ThumbnailFrame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
    }
    OffscreenRenderer renderer;
};

// Spheres of 0.4 to 1.9 pixels' radius are squares of 1 to 4 pixels of
// their colour; one of 2.3 is its wire frame; selected, a point and a wire
// frame keep their yellow squares.
TEST_F(ThumbnailFrame, SmallSpheresAreSquarePointsOfTheirColourAndWidth) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    s.doc.DeleteContents();
    const double pixelRadii[] = {0.4, 1.0, 1.5, 1.9, 2.3};
    const double colours[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    for (int i = 0; i < 5; ++i) {
        // Solves pixels = r * f * 96 / (15 - r) for the radius.
        const double radius = pixelRadii[i] * 15 / (kFocal * 96 + pixelRadii[i]);
        s.doc.AddSphere(-6.6 + 3.3 * i, 0.3, 0.0, colours[i][0], colours[i][1], colours[i][2], radius);
    }
    // One point and one wire frame selected.
    const bool selected[] = {false, true, false, false, true};
    auto it = s.doc.m_sphereList.begin();
    for (int i = 0; i < 5; ++i, ++it)
        if (selected[i]) s.doc.SetSelected(*it, 1);
    renderer.drawThumbnail(s.doc);
    const std::vector<std::uint8_t> frame = renderer.pixels();
    renderer.drawThumbnail(s.doc);
    EXPECT_EQ(renderer.pixels(), frame) << "a second frame leaves the camera as the first found it";
    // Each sphere alone in its fifth of the picture.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        std::size_t lit = 0, ofItsColour = 0, yellow = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = i * kWidth / 5; x < (i + 1) * kWidth / 5; ++x) {
                const std::uint8_t* p = pixelAt(frame, x, y);
                lit += p[0] || p[1] || p[2];
                yellow += p[0] == 255 && p[1] == 255 && p[2] == 0;
                ofItsColour += p[0] == colours[i][0] * 255 && p[1] == colours[i][1] * 255 && p[2] == colours[i][2] * 255;
            }
        const std::size_t width = i + 1;
        EXPECT_EQ(yellow > 0, selected[i]);
        if (i == 4) {
            EXPECT_GT(ofItsColour, 16u) << "the wire frame of a sphere over 2 pixels";
        } else if (selected[i]) {
            // The square first: the point shows where the square is not.
            EXPECT_GT(ofItsColour, 0u);
            EXPECT_EQ(ofItsColour + yellow, lit);
        } else {
            EXPECT_EQ(lit, width * width);
            EXPECT_EQ(ofItsColour, lit);
        }
    }
}

// A point lies at its sphere's centre, nearer or farther, and is opaque:
// one sphere alone, at several depths.
TEST_F(ThumbnailFrame, APointLiesAtItsCentreAndIsOpaque) {
    const struct {
        double x, y, z;
    } cases[] = {{2, 1, 5}, {-3, -2, -10}, {0.5, 0.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        ScopedDoc s;
        s.doc.SetDefaults();
        s.doc.AddSphere(c.x, c.y, c.z, 1, 0.5, 0, radiusOf(1.0, c.z));
        renderer.drawThumbnail(s.doc);
        const std::vector<std::uint8_t> frame = renderer.pixels();
        double sumX = 0, sumY = 0;
        std::size_t lit = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* p = pixelAt(frame, x, y);
                if (!(p[0] || p[1] || p[2])) continue;
                EXPECT_EQ(p[3], 255) << "opaque at " << x << ", " << y;
                sumX += x + 0.5;
                sumY += y + 0.5;
                ++lit;
            }
        ASSERT_EQ(lit, 4u) << "a point two pixels wide";
        const double distance = 15 - c.z;
        EXPECT_NEAR(sumX / lit, kWidth / 2.0 + kFocal * 96 * c.x / distance, 1.0);
        EXPECT_NEAR(sumY / lit, kHeight / 2.0 - kFocal * 96 * c.y / distance, 1.0);
    }
}

// A run of the list draws its spheres and no other: four points, each in
// its quarter of the picture.
TEST_F(ThumbnailFrame, ARunDrawsItsSpheresOnly) {
    ScopedDoc s;
    s.doc.SetDefaults();
    for (int i = 0; i < 4; ++i) s.doc.AddSphere(-4.5 + 3 * i, 0, 0, 0, 1, 0, radiusOf(1.5));
    s.doc.SetSelected(s.doc.m_sphereList.GetTail(), 1);
    const auto scene = SceneSnapshot::of(s.doc);
    const std::vector<SelectionSquare> squares = SelectionSquaresOf(s.doc);
    const struct {
        scenedrawing::Run run;
        bool drawn[4];
    } cases[] = {
        {{0, 4}, {true, true, true, true}},
        {{1, 2}, {false, true, true, false}},
        {{0, 3}, {true, true, true, false}},
        {{3, 1}, {false, false, false, true}},
        {{2, 0}, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.run.first << "+" << c.run.count);
        scenedrawing::FrameInput input;
        input.scene = scene.get();
        input.squares = &squares;
        input.camera = {0.0f, 0.0f, -15.0f, 0.0f, 0.0f, 0.0f};
        input.run = c.run;
        thumbnaildrawing::DrawFrame(input, nullptr);
        const std::vector<std::uint8_t> frame = renderer.pixels();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(litIn(frame, i * kWidth / 4, (i + 1) * kWidth / 4) > 0, c.drawn[i]) << "sphere " << i;
    }
}

// With no sphere small enough to be a point, a thumbnail is the view's
// frame, squares and all: face on, where the squares meet the spheres'
// middle rings at one depth and the order of drawing decides.
TEST_F(ThumbnailFrame, WithoutPointsItIsTheViewsFrame) {
    ScopedDoc s;
    s.doc.SetDefaults();
    s.doc.ChangeCamera([&](Camera& c) { c.transZ = -6.0f; });
    for (double r : {1.2, 1.0, 0.7, 1.5, 0.4}) s.doc.AddSphere(0, 0, 0, r / 1.5, 0.3, 1 - r / 2, r);
    auto it = s.doc.m_sphereList.begin();
    s.doc.SetSelected(*(it + 1), 1);
    s.doc.SetSelected(*(it + 4), 1);
    renderer.drawFrame(s.doc);
    const std::vector<std::uint8_t> frame = renderer.pixels();
    renderer.drawThumbnail(s.doc);
    EXPECT_EQ(renderer.pixels(), frame);
}

// A sphere whose pixel radius is exactly the largest a point has is still a
// point, four pixels wide. Its depth is found among those a thumbnail's own
// projection gives exactly that radius for.
TEST_F(ThumbnailFrame, ASphereOfExactlyThePointRadiusIsAPoint) {
    Projection projection;
    const SceneSnapshot none;
    scenedrawing::FrameInput nothing;
    nothing.scene = &none;
    nothing.camera = {0.0f, 0.0f, -15.0f, 0.0f, 0.0f, 0.0f};
    thumbnaildrawing::DrawFrame(nothing, &projection);
    // pixels = r f H/2 / (-m14 - z - r): for each radius near the answer, the
    // depths about the one that solves it, a step of 2^-50 apart.
    float sphere[7] = {0, 0, 0, 0, 1, 0, 1};
    bool found = false;
    const auto nearRadius = static_cast<float>(radiusOf(pointspheres::kPointRadius));
    float r = nearRadius;
    for (int i = 0; i < 64 && !found; ++i, r = std::nextafter(r, 1.0f)) {
        const double nearest = r * projection.projection[5] * 0.5 * kHeight / pointspheres::kPointRadius;
        const double depth = -projection.modelview[14] - r - nearest;
        for (int k = -256; k <= 256 && !found; ++k) {
            sphere[2] = static_cast<float>(depth + k * std::ldexp(1.0, -50));
            sphere[3] = r;
            found = pointspheres::PixelRadius(sphere, projection) == pointspheres::kPointRadius;
        }
    }
    ASSERT_TRUE(found);
    // Across, the radius stays: the centre on a pixel's corner, its middle and between.
    const double distance = -projection.modelview[14] - sphere[2];
    for (double shift : {0.0, 0.5, 0.25}) {
        SCOPED_TRACE(shift);
        const double across = shift * distance / (kFocal * 96);
        ScopedDoc s;
        s.doc.SetDefaults();
        s.doc.AddSphere(across, across, sphere[2], 1, 0, 1, sphere[3]);
        renderer.drawThumbnail(s.doc);
        const std::vector<std::uint8_t> frame = renderer.pixels();
        std::size_t lit = 0, ofItsColour = 0;
        int left = kWidth, right = -1, top = kHeight, bottom = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* p = pixelAt(frame, x, y);
                if (!(p[0] || p[1] || p[2])) continue;
                ++lit;
                ofItsColour += p[0] == 255 && p[1] == 0 && p[2] == 255;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        EXPECT_EQ(lit, 16u);
        EXPECT_EQ(ofItsColour, 16u);
        EXPECT_EQ(right - left, 3) << "four pixels wide";
        EXPECT_EQ(bottom - top, 3) << "four pixels high";
    }
}

}  // namespace
