#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

#include "render/sphereedges.h"

/// The geometry every sphere is drawn with: GLU's 12 x 12 sphere of radius 1
/// as its unique edges (sphereedges.h). GLU's wire-frame sphere is polygons
/// in line mode, which draws every edge twice, once for each polygon that
/// shares it; the mesh here holds each of GLU's own edges once (GLU's own vertices, read
/// back from GL), in the direction the later of its two polygons draws it,
/// which gives the same picture for all but a few end pixels of a line.
/// The mesh goes into a display list of the current GL context, called for
/// each sphere with its radius as a scale, or into the vertex buffer of the
/// instanced draw.
namespace spheremesh {

/// The quadric GLU's sphere is read from, and that every sphere names as the
/// one it is drawn with: GLU's default settings (filled, outside,
/// untextured) but no normals; made on first use and released when the
/// program ends. Null if GLU cannot make one.
GLUquadric* SharedQuadric();

/// The name of the unit sphere's display list in the current context,
/// compiled now if the context (or a context it shares lists with) does not
/// hold it yet: the unique edges as lines. 0 when it cannot be made (no
/// quadric). Asks GL
/// once per call: call it once per paint, not once per sphere.
GLuint UnitSphereList();

/// Draws the unit sphere list scaled to `radius` into the current modelview,
/// as gluSphere(SharedQuadric(), radius, 12, 12) draws: nothing for a
/// negative radius, which GLU refuses.
void DrawSphere(GLuint list, double radius);

}  // namespace spheremesh
