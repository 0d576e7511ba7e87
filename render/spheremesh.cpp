#include "spheremesh.h"

#include <array>
#include <cmath>
#include <memory>

namespace spheremesh {

namespace {
constexpr GLdouble kUnitRadius = 1.0;

// The list's name, the same in every context. Display lists belong to a
// context (or the group of contexts sharing them), so asking the current
// context whether it holds this name tells whether the sphere was compiled
// there; a context that goes away takes its list with it. The name lies far
// above those glGenLists hands out first, so other users of lists in the
// same context do not meet it.
constexpr GLuint kListName = 0x56454C00;

struct QuadricDeleter {
    void operator()(GLUquadric* q) const { gluDeleteQuadric(q); }
};

// The vertices of gluSphere(quadric, 1, 12, 12), computed as GLU computes
// them: the angles in double precision stored as floats, their sines and
// cosines in double precision stored as floats, each vertex the float
// product of the two (a test compares them, bit for bit, with the vertices
// GL's feedback mode reads back from GLU itself).
class GluSphereVertices {
public:
    GluSphereVertices() {
        constexpr double kPi = 3.14159265358979323846;
        for (int i = 0; i < kSlices; ++i) {
            const auto angle = static_cast<GLfloat>(2 * kPi * i / kSlices);
            sinAround_[i] = static_cast<GLfloat>(std::sin(static_cast<double>(angle)));
            cosAround_[i] = static_cast<GLfloat>(std::cos(static_cast<double>(angle)));
        }
        for (int j = 0; j <= kStacks; ++j) {
            const auto angle = static_cast<GLfloat>(kPi * j / kStacks);
            sinDown_[j] = static_cast<GLfloat>(kUnitRadius * std::sin(static_cast<double>(angle)));
            cosDown_[j] = static_cast<GLfloat>(kUnitRadius * std::cos(static_cast<double>(angle)));
        }
    }
    /// Slice i (taken round) of ring j, 1 to kStacks - 1.
    std::array<GLfloat, 3> ring(int j, int i) const {
        i %= kSlices;
        return {sinDown_[j] * sinAround_[i], sinDown_[j] * cosAround_[i], cosDown_[j]};
    }
    static std::array<GLfloat, 3> northPole() { return {0.0f, 0.0f, static_cast<GLfloat>(kUnitRadius)}; }
    static std::array<GLfloat, 3> southPole() { return {0.0f, 0.0f, static_cast<GLfloat>(-kUnitRadius)}; }

private:
    std::array<GLfloat, kSlices> sinAround_{}, cosAround_{};
    std::array<GLfloat, kStacks + 1> sinDown_{}, cosDown_{};
};

// GLU's sphere is two fans round the poles and a quad strip for each band
// between rings; in line mode each polygon draws its edges in its own turn,
// so every edge is drawn twice, once each way. Each edge here is GLU's once,
// in the direction of the later of its two drawings, in the order GL first
// draws them: a ring is drawn slice i to i + 1 as the top of a band (ring 1
// by the first band) and i + 1 to i as the bottom of one (ring 11, by the
// last); a meridian is drawn upwards, but at slice 0 downwards.
std::vector<GLfloat> gluSphereEdges() {
    const GluSphereVertices v;
    const int lastRing = kStacks - 1;
    std::vector<GLfloat> edges;
    auto line = [&edges](const std::array<GLfloat, 3>& from, const std::array<GLfloat, 3>& to) {
        edges.insert(edges.end(), from.begin(), from.end());
        edges.insert(edges.end(), to.begin(), to.end());
    };
    const auto north = GluSphereVertices::northPole(), south = GluSphereVertices::southPole();
    // The fan round the north pole.
    line(north, v.ring(1, kSlices - 1));
    line(v.ring(1, 0), north);
    line(v.ring(1, kSlices - 1), v.ring(1, 0));
    for (int i = kSlices - 2; i >= 1; --i) {
        line(north, v.ring(1, i));
        line(v.ring(1, i), v.ring(1, i + 1));
    }
    line(v.ring(1, 0), v.ring(1, 1));
    // The fan round the south pole.
    line(south, v.ring(lastRing, 1));
    line(v.ring(lastRing, 0), south);
    line(v.ring(lastRing, 1), v.ring(lastRing, 0));
    for (int i = 2; i < kSlices; ++i) {
        line(south, v.ring(lastRing, i));
        line(v.ring(lastRing, i), v.ring(lastRing, i - 1));
    }
    line(v.ring(lastRing, 0), v.ring(lastRing, kSlices - 1));
    // The bands, each adding its meridians and (but the last) its lower ring.
    for (int j = 1; j < lastRing; ++j) {
        const bool last = j + 1 == lastRing;
        line(v.ring(j + 1, 1), v.ring(j, 1));
        if (!last) line(v.ring(j + 1, 0), v.ring(j + 1, 1));
        line(v.ring(j, 0), v.ring(j + 1, 0));
        for (int i = 2; i < kSlices; ++i) {
            line(v.ring(j + 1, i), v.ring(j, i));
            if (!last) line(v.ring(j + 1, i - 1), v.ring(j + 1, i));
        }
        if (!last) line(v.ring(j + 1, kSlices - 1), v.ring(j + 1, 0));
    }
    return edges;
}
}  // namespace

GLUquadric* SharedQuadric() {
    static const std::unique_ptr<GLUquadric, QuadricDeleter> quadric = [] {
        std::unique_ptr<GLUquadric, QuadricDeleter> q(gluNewQuadric());
        if (q) gluQuadricNormals(q.get(), GLU_NONE);
        return q;
    }();
    return quadric.get();
}

const std::vector<GLfloat>& UnitSphereEdges() {
    static const std::vector<GLfloat> edges = gluSphereEdges();
    return edges;
}

GLuint UnitSphereList() {
    if (glIsList(kListName)) return kListName;
    GLUquadric* quadric = SharedQuadric();
    if (!quadric) return 0;
    const std::vector<GLfloat>& edges = UnitSphereEdges();
    glNewList(kListName, GL_COMPILE);
    glBegin(GL_LINES);
    for (std::size_t i = 0; i < edges.size(); i += 3) glVertex3f(edges[i], edges[i + 1], edges[i + 2]);
    glEnd();
    glEndList();
    return glIsList(kListName) ? kListName : 0;
}

void DrawSphere(GLuint list, double radius) {
    // gluSphere draws nothing for a negative radius (and still draws a NaN one).
    if (list == 0 || radius < 0.0) return;
    if (radius != kUnitRadius) glScaled(radius, radius, radius);
    glCallList(list);
}

}  // namespace spheremesh
