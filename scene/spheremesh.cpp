#include "spheremesh.h"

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
}  // namespace

GLUquadric* SharedQuadric() {
    static const std::unique_ptr<GLUquadric, QuadricDeleter> quadric = [] {
        std::unique_ptr<GLUquadric, QuadricDeleter> q(gluNewQuadric());
        if (q) gluQuadricNormals(q.get(), GLU_NONE);
        return q;
    }();
    return quadric.get();
}

GLuint UnitSphereList() {
    if (glIsList(kListName)) return kListName;
    GLUquadric* quadric = SharedQuadric();
    if (!quadric) return 0;
    glNewList(kListName, GL_COMPILE);
    gluSphere(quadric, kUnitRadius, kSlices, kStacks);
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
