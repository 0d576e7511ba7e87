// The solid sphere of an export is GLU's own filled sphere: this program
// stands in for GL itself (it defines the GL calls that gluSphere makes, and
// the dynamic linker hands GLU these instead of the driver's), so it hears
// every vertex and normal GLU sends, bit for bit, with no context at all.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "tools/solidsphere.h"

namespace {

using Bits = std::array<std::uint32_t, 6>;   // position, then normal

struct Primitive {
    GLenum mode;
    std::vector<Bits> vertices;
};

std::vector<Primitive> heard;
std::array<std::uint32_t, 3> currentNormal{};

std::uint32_t bitsOf(GLfloat f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

extern "C" {
void glBegin(GLenum mode) { heard.push_back({mode, {}}); }
void glEnd() {}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { currentNormal = {bitsOf(x), bitsOf(y), bitsOf(z)}; }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    heard.back().vertices.push_back(
        {bitsOf(x), bitsOf(y), bitsOf(z), currentNormal[0], currentNormal[1], currentNormal[2]});
}
}

namespace {

using Polygon = std::vector<Bits>;

/// GLU's sphere as the polygons GL makes of its fans and quad strips.
std::vector<Polygon> gluPolygons() {
    heard.clear();
    GLUquadric* q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    gluSphere(q, 1.0, 12, 12);
    gluDeleteQuadric(q);
    std::vector<Polygon> polygons;
    for (const Primitive& p : heard) {
        const auto& v = p.vertices;
        if (p.mode == GL_TRIANGLE_FAN) {
            for (std::size_t k = 1; k + 1 < v.size(); ++k) polygons.push_back({v[0], v[k], v[k + 1]});
        } else if (p.mode == GL_QUAD_STRIP) {
            for (std::size_t k = 0; 2 * k + 3 < v.size(); ++k)
                polygons.push_back({v[2 * k], v[2 * k + 1], v[2 * k + 3], v[2 * k + 2]});
        } else {
            ADD_FAILURE() << "GLU drew primitive " << p.mode;
        }
    }
    return polygons;
}

Bits vertexOf(const solidsphere::Mesh& mesh, std::uint16_t i) {
    const GLfloat* p = &mesh.positions[3 * i];
    const GLfloat* n = &mesh.normals[3 * i];
    return {bitsOf(p[0]), bitsOf(p[1]), bitsOf(p[2]), bitsOf(n[0]), bitsOf(n[1]), bitsOf(n[2])};
}

/// The same triangle, whichever corner it starts at (the winding kept).
bool sameTriangle(const Polygon& a, const Polygon& b) {
    for (int r = 0; r < 3; ++r)
        if (a[0] == b[r] && a[1] == b[(r + 1) % 3] && a[2] == b[(r + 2) % 3]) return true;
    return false;
}

TEST(SolidSphere, IsGluFilledSphereTriangleForTriangleWithItsNormals) {
    const std::vector<Polygon> glu = gluPolygons();
    const solidsphere::Mesh& mesh = solidsphere::UnitSphere();
    ASSERT_EQ(mesh.positions.size(), mesh.normals.size());
    ASSERT_EQ(mesh.positions.size(), 3u * 134u) << "2 poles and 11 rings of 12";
    std::vector<Polygon> ours;
    for (std::size_t t = 0; t < mesh.triangles.size(); t += 3)
        ours.push_back({vertexOf(mesh, mesh.triangles[t]), vertexOf(mesh, mesh.triangles[t + 1]),
                        vertexOf(mesh, mesh.triangles[t + 2])});
    std::size_t next = 0;
    for (std::size_t i = 0; i < glu.size(); ++i) {
        SCOPED_TRACE("GLU polygon " + std::to_string(i));
        const Polygon& g = glu[i];
        if (g.size() == 3) {
            ASSERT_LT(next, ours.size());
            EXPECT_TRUE(sameTriangle(ours[next++], g));
            continue;
        }
        // A quad is two triangles, split along either diagonal.
        ASSERT_LT(next + 1, ours.size());
        const Polygon& t1 = ours[next++];
        const Polygon& t2 = ours[next++];
        const bool acSplit = sameTriangle(t1, {g[0], g[1], g[2]}) && sameTriangle(t2, {g[0], g[2], g[3]});
        const bool bdSplit = sameTriangle(t1, {g[0], g[1], g[3]}) && sameTriangle(t2, {g[1], g[2], g[3]});
        EXPECT_TRUE(acSplit || bdSplit);
    }
    EXPECT_EQ(next, ours.size()) << "no triangle GLU does not draw";
    EXPECT_EQ(ours.size(), 264u);
}

// Every vertex is used, and every index names a vertex.
TEST(SolidSphere, IndexesEveryVertexAndNoOther) {
    const solidsphere::Mesh& mesh = solidsphere::UnitSphere();
    std::vector<bool> used(mesh.positions.size() / 3, false);
    for (std::uint16_t i : mesh.triangles) {
        ASSERT_LT(i, used.size());
        used[i] = true;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
}

}  // namespace
