// A thumbnail's frame: which spheres are small enough to be points, and
// the points themselves, each of its sphere's colour and width.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/offscreenrender.h"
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
Projection viewTurnedBy(double degrees) {
    Projection p;
    p.viewport[2] = kWidth;
    p.viewport[3] = kHeight;
    const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    const double modelview[16] = {c, s * s, -c * s, 0, 0, c, s, 0, s, -s * c, c * c, 0, 0, 0, -15, 1};
    std::copy(modelview, modelview + 16, p.modelview);
    p.projection[0] = kFocal * kHeight / kWidth;
    p.projection[5] = kFocal;
    p.projection[10] = -1.0;
    p.projection[11] = -1.0;
    return p;
}

TEST(ThumbnailDrawing, APixelRadiusBoundsTheSphereOrThereIsNone) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float sphere[7];
        double degrees;
        double pixels;   // -1: no bound, drawn exactly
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(thumbnaildrawing::PixelRadius(c.sphere, viewTurnedBy(c.degrees)), c.pixels, 1e-4);
    }
}

// Spheres of 0.4 to 1.9 pixels' radius are squares of 1 to 4 pixels of
// their colour; one of 2.3 is its wire frame; selected, a point and a wire
// frame keep their yellow squares.
TEST(ThumbnailDrawing, SmallSpheresAreSquarePointsOfTheirColourAndWidth) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    s.doc.DeleteContents();
    const double pixelRadii[] = {0.4, 1.0, 1.5, 1.9, 2.3};
    const double colours[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    for (int i = 0; i < 5; ++i) {
        // Solves pixels = r * f * 96 / (15 - r) for the radius.
        const double radius = pixelRadii[i] * 15 / (kFocal * 96 + pixelRadii[i]);
        s.doc.m_sphereList.AddTail(
            new CSphere(-6.6 + 3.3 * i, 0.3, 0.0, colours[i][0], colours[i][1], colours[i][2], radius));
    }
    // One point and one wire frame selected.
    const bool selected[] = {false, true, false, false, true};
    auto it = s.doc.m_sphereList.begin();
    for (int i = 0; i < 5; ++i, ++it)
        if (selected[i]) s.doc.SetSelected(*it, 1);
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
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
                const std::uint8_t* p = frame.data() + (static_cast<std::size_t>(y) * kWidth + x) * 4;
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

}  // namespace
