#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

/// The geometry every sphere is drawn with: GLU's 12 x 12 sphere of radius 1,
/// compiled once into a display list of the current GL context and called
/// for each sphere with its radius as a scale. The list holds exactly the
/// vertices gluSphere sends, so a sphere of radius 1 gets the very same
/// ones, and any other radius the same ones scaled by the modelview.
///
/// The quadric makes no normals. The scene is never lit, so normals change no
/// pixel; and GLU sends the normal of each pole before its glBegin, which
/// turns every call of the list into two changes of GL's current state and
/// makes it several times slower to draw.
namespace spheremesh {

/// Slices and stacks of every sphere.
constexpr GLint kSlices = 12;
constexpr GLint kStacks = 12;

/// The quadric the list is built with: GLU's default settings (filled,
/// outside, untextured) but no normals; made on first use and released when
/// the program ends. Null if GLU cannot make one.
GLUquadric* SharedQuadric();

/// The name of the unit sphere's display list in the current context,
/// compiled now if the context (or a context it shares lists with) does not
/// hold it yet; 0 when it cannot be made (no quadric). Asks GL once per call:
/// call it once per paint, not once per sphere.
GLuint UnitSphereList();

/// Draws the unit sphere list scaled to `radius` into the current modelview,
/// as gluSphere(SharedQuadric(), radius, 12, 12) draws: nothing for a
/// negative radius, which GLU refuses.
void DrawSphere(GLuint list, double radius);

}  // namespace spheremesh
