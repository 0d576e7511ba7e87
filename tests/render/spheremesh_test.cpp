// The sphere mesh is GLU's own sphere with each edge once: its vertices must
// be, to the bit, those gluSphere sends, and its edges those that GLU's
// polygons draw in line mode, each in the direction of its later drawing.
// GL's feedback mode reads them back from GLU itself: through identity
// matrices and a viewport of (-1, -1, 2, 2) the window x of a vertex is its
// own x, to the bit (y and z lose bits on their way, rows flipped and depth
// mapped to 0..1, so each is read as x through a modelview that swaps axes).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/offscreenrender.h"
#include "render/spheremesh.h"

namespace {

constexpr GLdouble kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr GLdouble kYAsX[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
constexpr GLdouble kZAsX[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
constexpr int kFloatsPerLine = 7;   // token, then x, y, z of both ends
constexpr int kPolygonEdges = 2 * spheremesh::kEdges;

// The window x of both ends of every line of GLU's unit sphere in line mode.
std::vector<GLfloat> feedbackX(const GLdouble* modelview) {
    std::vector<GLfloat> buffer(kPolygonEdges * kFloatsPerLine + 1);
    glPushAttrib(GL_VIEWPORT_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(modelview);
    glViewport(-1, -1, 2, 2);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    gluSphere(spheremesh::SharedQuadric(), 1.0, spheremesh::kSlices, spheremesh::kStacks);
    const GLint written = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    EXPECT_EQ(written, kPolygonEdges * kFloatsPerLine) << "every polygon edge, as a line";
    std::vector<GLfloat> xs;
    for (int i = 0; i + kFloatsPerLine <= written; i += kFloatsPerLine) {
        const auto token = static_cast<GLint>(buffer[i]);
        EXPECT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) << "at " << i;
        xs.push_back(buffer[i + 1]);
        xs.push_back(buffer[i + 4]);
    }
    return xs;
}

using Point3 = std::array<GLfloat, 3>;

TEST(SphereMesh, IsGluSpheresEdgesEachOnceInTheDirectionOfItsLaterDrawing) {
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(64, 64, &error)) << error;
    const std::vector<GLfloat> xs = feedbackX(kIdentity), ys = feedbackX(kYAsX), zs = feedbackX(kZAsX);
    ASSERT_EQ(xs.size(), static_cast<std::size_t>(2 * kPolygonEdges));
    ASSERT_EQ(ys.size(), xs.size());
    ASSERT_EQ(zs.size(), xs.size());

    // Each undirected edge once, in the order first drawn; a later drawing
    // sets its direction.
    std::map<std::pair<Point3, Point3>, std::size_t> slotOf;
    std::vector<GLfloat> expected;
    for (std::size_t i = 0; i < xs.size(); i += 2) {
        const Point3 from{xs[i], ys[i], zs[i]}, to{xs[i + 1], ys[i + 1], zs[i + 1]};
        const auto key = from < to ? std::make_pair(from, to) : std::make_pair(to, from);
        const auto [at, added] = slotOf.try_emplace(key, expected.size());
        if (added) expected.resize(expected.size() + 6);
        std::copy(from.begin(), from.end(), expected.begin() + static_cast<std::ptrdiff_t>(at->second));
        std::copy(to.begin(), to.end(), expected.begin() + static_cast<std::ptrdiff_t>(at->second) + 3);
    }
    EXPECT_EQ(slotOf.size(), static_cast<std::size_t>(spheremesh::kEdges)) << "every edge shared by two polygons";

    const std::vector<GLfloat>& edges = spheremesh::UnitSphereEdges();
    ASSERT_EQ(edges.size(), expected.size());
    for (std::size_t i = 0; i < edges.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(edges[i]), std::bit_cast<std::uint32_t>(expected[i]))
            << "line " << i / 6 << ", value " << i % 6;
}

}  // namespace
