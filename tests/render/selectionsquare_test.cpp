// The yellow square of a selected sphere: its corners worked out from the
// sphere's own x, y and radius, whatever its z, and drawn where they say, on
// both ways a frame draws its spheres. The spheres lie off the line x = y, so
// that no corner could come out right from the other axis's value.
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "render/offscreenrender.h"
#include "render/scenesnapshot.h"
#include "scene/veltranedoc.h"

// A square as a failure shows it.
void PrintTo(const SelectionSquare& s, std::ostream* os) {
    *os << "#" << s.index << " (" << s.left << ", " << s.bottom << ") to (" << s.right << ", " << s.top << ")";
}

namespace {

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

struct Placed {
    double x, y, z, radius;
};

// Spheres of every sign of x and y, none with x = y or x = -y, one nearer
// than the plane of the squares and one beyond it.
const Placed kSpheres[] = {
    {1.5, -0.5, 0.0, 0.5},     {-2.0, 1.0, 0.0, 0.75}, {0.5, 1.75, 2.0, 0.4},
    {-1.25, -2.5, -3.0, 0.3}, {3.0, 0.25, 0.0, 1.0},
};

const CSphere* add(CVeltraneDoc& doc, const Placed& p) {
    return doc.AddSphere(p.x, p.y, p.z, 0.0, 0.0, 1.0, p.radius);
}

TEST(SelectionSquares, EachSelectedSphereGetsItsCornersFromItsOwnCentreAndRadius) {
    ScopedDoc s;
    std::vector<const CSphere*> all;
    for (const Placed& p : kSpheres) all.push_back(add(s.doc, p));
    const std::vector<std::size_t> selected = {0, 2, 3, 4};
    for (std::size_t i : selected) s.doc.SetSelected(all[i], 1);
    std::vector<SelectionSquare> expected;
    for (std::size_t i : selected) {
        const Placed& p = kSpheres[i];
        expected.push_back({i, p.x - p.radius, p.y - p.radius, p.x + p.radius, p.y + p.radius});
    }
    EXPECT_EQ(SelectionSquaresOf(s.doc), expected);
    // Only a flag of exactly 1 draws the mark.
    s.doc.SetSelected(all[2], 2);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(SelectionSquaresOf(s.doc), expected);
}

// One selected sphere at a time, face on: the yellow pixels are those of the
// square's outline, whose corners lie in the plane z = 0 where the frame's
// own projection puts them.
class SelectionSquarePicture : public ::testing::TestWithParam<OffscreenRenderer::SpherePath> {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    struct Box {
        double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    };

    // The window box (rows from the top) of the points (x, y, 0), through
    // the projection the sphere was drawn with.
    static Box projectedBox(const CSphere& s, std::initializer_list<std::pair<double, double>> corners) {
        Box box;
        for (auto [x, y] : corners) {
            double wx = 0, wy = 0, wz = 0;
            EXPECT_TRUE(gluProject(x, y, 0.0, s.m_modelview(), s.m_projection(), s.m_viewport(), &wx, &wy, &wz));
            const double row = kHeight - wy;
            box.left = std::min(box.left, wx);
            box.right = std::max(box.right, wx);
            box.top = std::min(box.top, row);
            box.bottom = std::max(box.bottom, row);
        }
        return box;
    }

    // The box around the yellow pixels' centres; none: left > right.
    static Box yellowBox(const std::vector<std::uint8_t>& px) {
        Box box;
        for (int row = 0; row < kHeight; ++row)
            for (int col = 0; col < kWidth; ++col) {
                const std::uint8_t* p = &px[(static_cast<std::size_t>(row) * kWidth + col) * 4];
                if (p[0] < 200 || p[1] < 200 || p[2] > 60) continue;
                box.left = std::min(box.left, col + 0.5);
                box.right = std::max(box.right, col + 0.5);
                box.top = std::min(box.top, row + 0.5);
                box.bottom = std::max(box.bottom, row + 0.5);
            }
        return box;
    }
};

TEST_P(SelectionSquarePicture, TheSquareIsDrawnAroundItsOwnSphere) {
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(kWidth, kHeight, &error, GetParam())) << error;
    if (GetParam() == OffscreenRenderer::SpherePath::Instanced) {
        ASSERT_TRUE(renderer.instanced()) << "Mesa offers OpenGL 3.3";
    }
    for (const Placed& p : kSpheres) {
        SCOPED_TRACE(testing::Message() << "sphere at " << p.x << ", " << p.y << ", " << p.z);
        ScopedDoc s;
        s.doc.SetDefaults();
        s.doc.ChangeCamera([&](Camera& c) { c.transZ = -10.0f; });
        const CSphere* sphere = add(s.doc, p);
        s.doc.SetSelected(sphere, 1);
        renderer.drawFrame(s.doc);
        const Box want = projectedBox(*sphere, {{p.x - p.radius, p.y - p.radius}, {p.x + p.radius, p.y + p.radius}});
        const Box got = yellowBox(renderer.pixels());
        ASSERT_LE(got.left, got.right) << "no yellow drawn";
        // Each edge's pixels lie within a pixel of where the corners project.
        EXPECT_NEAR(got.left, want.left, 1.0);
        EXPECT_NEAR(got.right, want.right, 1.0);
        EXPECT_NEAR(got.top, want.top, 1.0);
        EXPECT_NEAR(got.bottom, want.bottom, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SelectionSquarePicture,
                         ::testing::Values(OffscreenRenderer::SpherePath::DisplayList,
                                           OffscreenRenderer::SpherePath::Instanced),
                         [](const auto& info) {
                             return info.param == OffscreenRenderer::SpherePath::Instanced ? "instanced" : "list";
                         });

}  // namespace
