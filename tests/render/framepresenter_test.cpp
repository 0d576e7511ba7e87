// The frame on screen as the view shows it: filling the whole client area
// (scaled when the view's size is no longer the frame's, never cropped in a
// corner), the squares of a new pick drawn over it with the frame's camera,
// those of a cleared pick taken away with the pixels the frame kept, and the
// view's projection and depth test left as they were.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

#include "render/framepresenter.h"
#include "render/glscene.h"
#include "render/headlessgl.h"
#include "render/projectioncapture.h"

namespace {

constexpr int kView = 8;   // the client area, kView x kView device pixels

// A picture of w x h pixels, rows from the bottom, each pixel's red its
// column and its green its row (times 16), so that every pixel differs.
std::vector<std::uint8_t> gradient(int w, int h) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rgba.insert(rgba.end(), {std::uint8_t(16 * x + 8), std::uint8_t(16 * y + 8), 0, 255});
    return rgba;
}

class FramePresenter : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(gl.create(kView, kView, &error)) << error;
        glscene::InitState();
        glscene::SetProjection(kView, kView);
    }
    /// The pixel at (x, y), rows from the bottom, as red, green, blue.
    std::array<int, 3> at(int x, int y) const {
        const std::vector<std::uint8_t> p = gl.readPixels();   // rows from the top
        const std::size_t i = (static_cast<std::size_t>(kView - 1 - y) * kView + x) * 4;
        return {p[i], p[i + 1], p[i + 2]};
    }
    HeadlessGl gl;
};

TEST_F(FramePresenter, APictureOfTheViewsSizeShowsPixelForPixelAndASmallerOneFillsTheView) {
    const struct {
        int w, h;
    } sizes[] = {{kView, kView}, {kView / 2, kView / 2}, {kView / 2, kView}, {kView, kView / 4}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::vector<std::uint8_t> rgba = gradient(c.w, c.h);
        framepresenter::Present({rgba.data(), c.w, c.h, nullptr}, kView, kView, {});
        // Every view pixel shows the picture's pixel its place scales to.
        for (int y = 0; y < kView; ++y)
            for (int x = 0; x < kView; ++x) {
                const int px = x * c.w / kView, py = y * c.h / kView;
                EXPECT_EQ(at(x, y), (std::array<int, 3>{16 * px + 8, 16 * py + 8, 0})) << x << "," << y;
            }
    }
}

TEST_F(FramePresenter, AViewOneRowHighShowsThePictureInThatRow) {
    const std::vector<std::uint8_t> rgba = gradient(kView, kView);
    glClear(GL_COLOR_BUFFER_BIT);
    framepresenter::Present({rgba.data(), kView, kView, nullptr}, kView, 1, {});
    // GL's zoom gives the window row the picture row under its centre: the middle one.
    for (int x = 0; x < kView; ++x) EXPECT_EQ(at(x, 0), (std::array<int, 3>{16 * x + 8, 16 * (kView / 2) + 8, 0})) << x;
    EXPECT_EQ(at(0, 1), (std::array<int, 3>{0, 0, 0})) << "nothing above the view's one row";
}

TEST_F(FramePresenter, NothingToShowLeavesTheViewCleared) {
    const std::vector<std::uint8_t> rgba = gradient(kView, kView);
    const struct {
        const char* what;
        framepresenter::Shown shown;
    } cases[] = {
        {"no pixels", {nullptr, kView, kView, nullptr}},
        {"no width", {rgba.data(), 0, kView, nullptr}},
        {"no height", {rgba.data(), kView, 0, nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        framepresenter::Present({rgba.data(), kView, kView, nullptr}, kView, kView, {});
        framepresenter::Present(c.shown, kView, kView, {});
        for (int y = 0; y < kView; ++y)
            for (int x = 0; x < kView; ++x) EXPECT_EQ(at(x, y), (std::array<int, 3>{0, 0, 0})) << x << "," << y;
    }
    // A view of no height shows nothing either, and asks GL for no zoom by zero.
    framepresenter::Present({rgba.data(), kView, kView, nullptr}, kView, 0, {});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FramePresenter, ASquareTheFrameDoesNotHoldIsDrawnOverItWithTheFramesCamera) {
    // The frame's camera: the view's projection, 10 units back.
    glPushMatrix();
    glscene::ApplyCamera(Camera{0.0f, 0.0f, -10.0f});
    const Projection frameCamera = CaptureProjection();
    glPopMatrix();
    const std::vector<std::uint8_t> black(kView * kView * 4, 0);
    // A square over the right half of the view's lower half, at z = 0.
    const SelectionSquare square{0, 0.05, -10.0, 10.0, -0.05};
    framepresenter::Present({black.data(), kView, kView, &frameCamera}, kView, kView, {square});
    // Drawn in wire-frame as every square is: its two edges in view, the
    // column and the row where the lower right quarter begins, and nothing
    // outside that quarter.
    const std::array<int, 3> yellow{255, 255, 0}, none{0, 0, 0};
    for (int y = 0; y < kView; ++y)
        for (int x = 0; x < kView; ++x) {
            const bool edge = (x == kView / 2 && y < kView / 2) || (y == kView / 2 - 1 && x >= kView / 2);
            EXPECT_EQ(at(x, y), edge ? yellow : none) << x << "," << y;
        }
    // The view's own projection and depth test are back for its next paint.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glPushMatrix();
    glscene::ApplyCamera(Camera{0.0f, 0.0f, -10.0f});
    const Projection after = CaptureProjection();
    glPopMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after.projection[i], frameCamera.projection[i]) << i;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after.modelview[i], frameCamera.modelview[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after.viewport[i], frameCamera.viewport[i]) << i;
}

// A pick cleared while the frame on screen still holds its square: the
// pixels the frame kept from under the square go back at once, where the
// picture shows them (scaled with it), and nothing is drawn over them; a
// square still shown keeps the frame's pixels. Once pixels went back, every
// square still shown is drawn over again, as a new one would be.
TEST_F(FramePresenter, AClearedSquareGivesBackThePixelsTheFrameKeptUnderIt) {
    glPushMatrix();
    glscene::ApplyCamera(Camera{0.0f, 0.0f, -10.0f});
    const Projection frameCamera = CaptureProjection();
    glPopMatrix();
    // The picture holds a square whose outline covers column 2 and row 5 of
    // a picture of the view's size, or of half of it.
    for (const int size : {kView, kView / 2}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> original = gradient(size, size);
        std::vector<std::uint8_t> picture = original;
        const SelectionSquare held{3, -1.0, -1.0, 1.0, 1.0};
        SquarePatch patch;
        patch.square = held;
        patch.boxes = {{1, 0, 1, 2}, {0, 1, 2, 1}};   // a column of two pixels, then a row of two
        for (const PixelBox& box : patch.boxes)
            for (int y = box.y; y < box.y + box.height; ++y)
                for (int x = box.x; x < box.x + box.width; ++x) {
                    // What lay under the square: the gradient's pixel, with blue.
                    const std::size_t p = (static_cast<std::size_t>(y) * size + x) * 4;
                    patch.rgba.insert(patch.rgba.end(), {original[p], original[p + 1], 200, 255});
                    // What the picture shows there: the square.
                    picture[p] = picture[p + 1] = 255;
                    picture[p + 2] = 0;
                }
        const std::vector<SelectionSquare> heldSquares{held};
        const std::vector<SquarePatch> under{patch};
        const framepresenter::Shown shown{picture.data(), size, size, &frameCamera, &heldSquares, &under};
        const int scale = kView / size;
        auto underSquare = [&](int x, int y) {
            const int px = x / scale, py = y / scale;
            return (px == 1 && py <= 1) || (py == 1 && px <= 1);
        };

        // Still shown: the picture as it is.
        framepresenter::Present(shown, kView, kView, heldSquares);
        for (int y = 0; y < kView; ++y)
            for (int x = 0; x < kView; ++x) {
                const int px = x / scale, py = y / scale;
                const std::array<int, 3> want =
                    underSquare(x, y) ? std::array<int, 3>{255, 255, 0} : std::array<int, 3>{16 * px + 8, 16 * py + 8, 0};
                EXPECT_EQ(at(x, y), want) << x << "," << y;
            }

        // Cleared: what lay under it, and nothing yellow anywhere.
        framepresenter::Present(shown, kView, kView, {});
        for (int y = 0; y < kView; ++y)
            for (int x = 0; x < kView; ++x) {
                const int px = x / scale, py = y / scale;
                const std::array<int, 3> want{16 * px + 8, 16 * py + 8, underSquare(x, y) ? 200 : 0};
                EXPECT_EQ(at(x, y), want) << x << "," << y;
            }

        // Cleared, and another square shown at once: it is drawn over the
        // pixels put back (the right half of the lower half, as above).
        const SelectionSquare other{0, 0.05, -10.0, 10.0, -0.05};
        framepresenter::Present(shown, kView, kView, {other});
        EXPECT_EQ(at(kView / 2, 0), (std::array<int, 3>{255, 255, 0}));
        EXPECT_EQ(at(scale, 0)[2], 200) << "the cleared square's pixels went back";
    }
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FramePresenterSquares, OnlyTheSquaresTheFrameDoesNotHoldAreAdded) {
    const SelectionSquare a{1, 0, 0, 1, 1}, b{4, 2, 2, 3, 3}, c{9, 5, 5, 6, 6};
    EXPECT_EQ(framepresenter::SquaresToAdd({a, b, c}, {b}), (std::vector<SelectionSquare>{a, c}));
    EXPECT_EQ(framepresenter::SquaresToAdd({a, b}, {a, b}), (std::vector<SelectionSquare>{}));
    EXPECT_EQ(framepresenter::SquaresToAdd({}, {a}), (std::vector<SelectionSquare>{}));
    // A square of the same sphere elsewhere (its radius changed) is a new one.
    const SelectionSquare moved{4, 2, 2, 3.5, 3.5};
    EXPECT_EQ(framepresenter::SquaresToAdd({moved}, {b}), (std::vector<SelectionSquare>{moved}));
}

}  // namespace
