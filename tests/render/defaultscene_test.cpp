/*
 * Renders a document off screen and judges the picture by its pixels. The fixture makes a renderer
 * and a default document before each test; a test then adjusts the document, draws one frame and
 * reads the pixels back as four bytes each. Colour tallies around the centre tell wire-frame from
 * selection square, so the tests need no stored reference image.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"

namespace {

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
    // Runs even when SetUp stopped at a failed create, so DeleteContents must cope with a document
    // that was never filled, and with one a test already emptied.
    ~DefaultScenePicture() override { doc.DeleteContents(); }

    struct Counts {
        int blue = 0, yellow = 0, other = 0;
    };
    // Counts pixels within `radius` of the centre by colour.
    Counts countAroundCentre(const std::vector<std::uint8_t>& px, int radius) const {
        // Black pixels go uncounted. With radius 30 the loops cover x 170 to 229 and y 120 to 179,
        // 3600 pixels.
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
    const CSphere* sphereAtOrigin() {
        // Compares m_x alone and exactly; the first match in list order wins, and nullptr means
        // none.
        for (const CSphere* p : doc.m_sphereList)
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
    // Works out to {190, 139, 210, 159}: 20 pixels each way, one row off centre vertically.
    EXPECT_EQ(r, (Rect{kWidth / 2 - 10, kHeight / 2 - 10 - 1, kWidth / 2 + 10, kHeight / 2 + 10 - 1}));
}

TEST_F(DefaultScenePicture, SelectedSphereShowsTheYellowSquare) {
    doc.SetSelected(sphereAtOrigin(), 1);
    renderer.drawFrame(doc);
    const Counts c = countAroundCentre(renderer.pixels(), 30);
    EXPECT_GT(c.yellow, 20);
    EXPECT_GT(c.blue, 20);
}

TEST_F(DefaultScenePicture, TheFirstSphereOfTheListShowsItsSquareToo) {
    // The sphere at the origin heads the list.
    doc.DeleteContents();
    for (double x : {0.0, -5.0, 5.0}) doc.AddSphere(x, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0);
    doc.SetSelected(doc.m_sphereList.GetHead(), 1);
    renderer.drawFrame(doc);
    EXPECT_GT(countAroundCentre(renderer.pixels(), 30).yellow, 20);
}

TEST_F(DefaultScenePicture, EmptyDocumentDrawsNothing) {
    doc.DeleteContents();
    renderer.drawFrame(doc);
    const auto px = renderer.pixels();
    // Alpha is skipped, and the first lit pixel ends the test: i = 1604 reports pixel 401.
    for (std::size_t i = 0; i < px.size(); i += 4)
        ASSERT_TRUE(px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0) << "pixel " << i / 4;
}

}  // namespace
