// Hostile numbers and empty viewports through the scene's own drawing, with
// no display: every sphere is projected and drawn without a fault, and its
// hit rectangle follows the rule whatever its centre projected to.
#include <gtest/gtest.h>

#include <cstdint>

#include "hostilescenes.h"
#include "scene/glscene.h"
#include "scene/int32math.h"
#include "scene/offscreenrender.h"
#include "scene/veltranedoc.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr std::int32_t kHitHalfSize = 10;   // hit rectangles are 20 by 20 pixels
constexpr int kBytesPerPixel = 4;
constexpr int kCentreBox = 20;              // half the side of the box looked at around the centre
constexpr int kBrightBlue = 100;

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// The hit rectangle of every sphere, from its projected centre, in the
// projection's wrapping 32-bit arithmetic.
void expectHitRectanglesFollowTheRule(const CVeltraneDoc& doc) {
    int index = 0;
    for (CSphere* sphere : doc.m_sphereList) {
        SCOPED_TRACE(index++);
        const Rect r = sphere->GetRect();
        const std::int32_t x = truncateToInt32(sphere->m_winX);
        const std::int32_t y = truncateToInt32(sphere->m_winY);
        EXPECT_EQ(r, (Rect{wrapSub(x, kHitHalfSize), wrapSub(y, kHitHalfSize), wrapAdd(x, kHitHalfSize),
                           wrapAdd(y, kHitHalfSize)}));
    }
}

int bluePixels(const std::vector<std::uint8_t>& rgba, int halfBox) {
    int n = 0;
    for (int y = kHeight / 2 - halfBox; y < kHeight / 2 + halfBox; ++y)
        for (int x = kWidth / 2 - halfBox; x < kWidth / 2 + halfBox; ++x) {
            const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * kWidth + x) * kBytesPerPixel)];
            n += p[0] == 0 && p[1] == 0 && p[2] > kBrightBlue;
        }
    return n;
}

class HostileRender : public ::testing::TestWithParam<hostile::Scene> {};

TEST_P(HostileRender, EverySphereIsProjectedAndDrawnAndTheOrdinaryOnesStillShow) {
    ScopedDoc s;
    hostile::fill(s.doc, GetParam());
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
    renderer.drawFrame(s.doc);
    renderer.drawFrame(s.doc);   // a second frame starts from what the first left
    expectHitRectanglesFollowTheRule(s.doc);
    const std::vector<std::uint8_t> pixels = renderer.pixels();
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight * kBytesPerPixel));
    if (GetParam().place == hostile::Place::Spheres) {
        // The blue sphere in the middle is drawn before and after the odd ones.
        EXPECT_GT(bluePixels(pixels, kCentreBox), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, HostileRender, ::testing::ValuesIn(hostile::scenes()),
                         [](const auto& info) { return info.param.name(); });

// A viewport of no width or no height draws nothing and projects every
// sphere without a fault; the next real size draws again.
TEST(EmptyViewport, DrawsNothingAndTheNextSizeDrawsAgain) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
    const struct {
        int cx, cy;
    } sizes[] = {{0, kHeight}, {kWidth, 0}, {0, 0}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        glscene::SetProjection(size.cx, size.cy);
        renderer.drawFrame(s.doc);
        expectHitRectanglesFollowTheRule(s.doc);
        EXPECT_EQ(bluePixels(renderer.pixels(), kCentreBox), 0);
        glscene::SetProjection(kWidth, kHeight);
        renderer.drawFrame(s.doc);
        EXPECT_GT(bluePixels(renderer.pixels(), kCentreBox), 0);
    }
}

}  // namespace
