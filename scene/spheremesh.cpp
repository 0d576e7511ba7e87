#include "spheremesh.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <tuple>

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

// GL's feedback mode hands back each line that GLU's polygons draw in line
// mode, with window coordinates. Through identity matrices and a viewport of
// (-1, -1, 2, 2) the window x of a vertex is its own x, to the bit; y and z
// lose bits on their way (the window's rows are flipped, depth is mapped to
// 0..1), so each is read as x through a second and a third pass whose
// modelview only swaps the axes.
constexpr GLint kCaptureViewport[4] = {-1, -1, 2, 2};
constexpr GLdouble kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr GLdouble kYAsX[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};   // x' = y
constexpr GLdouble kZAsX[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};   // x' = z
constexpr int kPolygonEdges = 2 * kEdges;   // every edge is shared by two polygons
constexpr int kFloatsPerLine = 7;           // token, then x, y, z of both ends
constexpr int kFeedbackFloats = kPolygonEdges * kFloatsPerLine;

struct QuadricDeleter {
    void operator()(GLUquadric* q) const { gluDeleteQuadric(q); }
};

// The window x of both ends of every line GLU's unit sphere draws in line
// mode, through the given modelview; empty unless it is all lines.
std::vector<GLfloat> feedbackX(GLUquadric* quadric, const GLdouble* modelview) {
    std::vector<GLfloat> buffer(kFeedbackFloats + 1);   // one more: a longer answer shows as overflow
    glPushAttrib(GL_VIEWPORT_BIT | GL_POLYGON_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(modelview);
    glViewport(kCaptureViewport[0], kCaptureViewport[1], kCaptureViewport[2], kCaptureViewport[3]);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDisable(GL_CULL_FACE);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    gluSphere(quadric, kUnitRadius, kSlices, kStacks);
    const GLint written = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    if (written != kFeedbackFloats) return {};
    std::vector<GLfloat> xs;
    for (int i = 0; i < kFeedbackFloats; i += kFloatsPerLine) {
        const auto token = static_cast<GLint>(buffer[static_cast<std::size_t>(i)]);
        if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN) return {};
        xs.push_back(buffer[static_cast<std::size_t>(i) + 1]);
        xs.push_back(buffer[static_cast<std::size_t>(i) + 4]);
    }
    return xs;
}

using Point3 = std::array<GLfloat, 3>;

// GLU's polygon edges, each once, in the direction of its last drawing.
std::vector<GLfloat> captureEdges() {
    GLUquadric* quadric = SharedQuadric();
    if (!quadric) return {};
    const std::vector<GLfloat> xs = feedbackX(quadric, kIdentity);
    const std::vector<GLfloat> ys = feedbackX(quadric, kYAsX);
    const std::vector<GLfloat> zs = feedbackX(quadric, kZAsX);
    if (xs.empty() || ys.size() != xs.size() || zs.size() != xs.size()) return {};

    // Each undirected edge once; a later drawing of it sets its direction.
    std::map<std::pair<Point3, Point3>, std::size_t> slotOf;
    std::vector<std::pair<Point3, Point3>> lines;
    for (std::size_t i = 0; i < xs.size(); i += 2) {
        const Point3 from{xs[i], ys[i], zs[i]};
        const Point3 to{xs[i + 1], ys[i + 1], zs[i + 1]};
        const auto key = from < to ? std::make_pair(from, to) : std::make_pair(to, from);
        const auto [at, added] = slotOf.try_emplace(key, lines.size());
        if (added) lines.emplace_back(from, to);
        else lines[at->second] = {from, to};
    }
    if (lines.size() != static_cast<std::size_t>(kEdges)) return {};
    std::vector<GLfloat> edges;
    for (const auto& [from, to] : lines) {
        edges.insert(edges.end(), from.begin(), from.end());
        edges.insert(edges.end(), to.begin(), to.end());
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
    static std::vector<GLfloat> edges;
    if (edges.empty()) edges = captureEdges();
    return edges;
}

GLuint UnitSphereList() {
    if (glIsList(kListName)) return kListName;
    GLUquadric* quadric = SharedQuadric();
    if (!quadric) return 0;
    const std::vector<GLfloat>& edges = UnitSphereEdges();
    glNewList(kListName, GL_COMPILE);
    if (edges.empty()) {
        gluSphere(quadric, kUnitRadius, kSlices, kStacks);
    } else {
        glBegin(GL_LINES);
        for (std::size_t i = 0; i < edges.size(); i += 3) glVertex3f(edges[i], edges[i + 1], edges[i + 2]);
        glEnd();
    }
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
