// Hostile numbers and empty viewports through the scene's own drawing, with
// no display: every sphere is projected and drawn without a fault, and its
// hit rectangle follows the rule whatever its centre projected to.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>

#include "heapusage.h"
#include "hostilescenes.h"
#include "render/headlessgl.h"
#include "render/glscene.h"
#include "scene/int32math.h"
#include "render/offscreenrender.h"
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
    for (const CSphere* sphere : doc.m_sphereList) {
        SCOPED_TRACE(index++);
        const Rect r = sphere->GetRect();
        const std::int32_t x = truncateToInt32(sphere->m_winX());
        const std::int32_t y = truncateToInt32(sphere->m_winY());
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

// What a camera of hostile numbers shows, against the same scene seen from an
// ordinary camera: values that are as good as zero show the very picture of
// a zero camera; a NaN or an infinity turns every vertex into NaN, and values
// too large to project put everything out of sight: nothing is drawn then,
// and the hit rectangles are where the rule puts them.
enum class CameraOutcome { AsZero, NotANumber, OutOfSight };

CameraOutcome outcomeOf(float value) {
    if (std::isnan(value) || std::isinf(value)) return CameraOutcome::NotANumber;
    return std::fabs(value) > 1.0f ? CameraOutcome::OutOfSight : CameraOutcome::AsZero;
}

struct Frame {
    std::vector<std::uint8_t> pixels;
    std::vector<Rect> rects;
    std::vector<double> winX;
};

Frame drawCamera(OffscreenRenderer& renderer, const hostile::Value& value) {
    ScopedDoc s;
    hostile::fill(s.doc, {value, hostile::Place::Camera});
    renderer.drawFrame(s.doc);
    Frame f{renderer.pixels(), {}, {}};
    for (const CSphere* sphere : s.doc.m_sphereList) {
        f.rects.push_back(sphere->GetRect());
        f.winX.push_back(sphere->m_winX());
    }
    return f;
}

std::size_t litPixels(const std::vector<std::uint8_t>& rgba) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < rgba.size(); i += kBytesPerPixel) n += rgba[i] || rgba[i + 1] || rgba[i + 2];
    return n;
}

bool outsideTheViewport(const Rect& r) { return r.right <= 0 || r.left >= kWidth || r.bottom <= 0 || r.top >= kHeight; }

class HostileCamera : public ::testing::TestWithParam<hostile::Value> {};
}  // namespace

namespace hostile {
void PrintTo(const Value& v, std::ostream* out) { *out << v.name; }
}  // namespace hostile

namespace {

TEST_P(HostileCamera, ShowsWhatItsNumbersAmountTo) {
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
    const Frame zero = drawCamera(renderer, {"zero", 0.0f, 0.0});
    ASSERT_GT(litPixels(zero.pixels), 0u) << "the scene seen from a zero camera shows its spheres";
    const Frame hostile = drawCamera(renderer, GetParam());
    ASSERT_EQ(hostile.rects.size(), zero.rects.size());

    switch (outcomeOf(GetParam().asFloat)) {
    case CameraOutcome::AsZero:
        EXPECT_TRUE(hostile.pixels == zero.pixels) << "not the zero camera's picture";
        // The sphere in front of the eye lands where it does for zero; the
        // one at the eye projects through a w of (next to) zero either way.
        EXPECT_EQ(hostile.rects.back(), zero.rects.back());
        break;
    case CameraOutcome::NotANumber:
        EXPECT_EQ(litPixels(hostile.pixels), 0u);
        // A centre that projects to NaN counts as column 0 of the bottom row.
        for (std::size_t i = 0; i < hostile.rects.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(std::isnan(hostile.winX[i]));
            EXPECT_EQ(hostile.rects[i], (Rect{-kHitHalfSize, kHeight - 1 - kHitHalfSize, kHitHalfSize,
                                              kHeight - 1 + kHitHalfSize}));
        }
        break;
    case CameraOutcome::OutOfSight:
        EXPECT_EQ(litPixels(hostile.pixels), 0u);
        // Nothing can be picked inside the view either.
        for (const Rect& r : hostile.rects) EXPECT_TRUE(outsideTheViewport(r)) << r.left << "," << r.top;
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, HostileCamera, ::testing::ValuesIn(hostile::values()), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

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

// A view opened and closed again and again (each with its render threads'
// contexts) gives back what each context held: its frame's buffers and the
// context itself, once it is no longer current on the thread that ends it.
TEST(HeadlessContexts, EachEndedContextGivesItsMemoryBack) {
    constexpr int kSide = 2048;  // 32 MiB of colour and depth a context
    constexpr std::size_t kContextBytes = std::size_t{kSide} * kSide * 8;
    const auto makeAndEnd = [] {
        HeadlessGl gl;
        std::string error;
        ASSERT_TRUE(gl.create(kSide, kSide, &error)) << error;
        ASSERT_TRUE(gl.makeCurrent());
    };
    makeAndEnd();  // the driver's own first-use allocations
    const std::size_t before = heapBytesInUse();
    for (int i = 0; i < 8; ++i) makeAndEnd();
    const std::size_t after = heapBytesInUse();
    EXPECT_LT(after, before + kContextBytes / 2) << "from " << before << " to " << after << " bytes";
}

}  // namespace
