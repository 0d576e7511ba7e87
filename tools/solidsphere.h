#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

/// GLU's 12 x 12 sphere of radius 1 as gluSphere draws it filled with smooth
/// normals: the pole fans and the quad strips of the bands as triangles, in
/// GLU's order and winding (outside faces counter-clockwise), over GLU's own
/// vertices and normals. The lit form of an exported scene is drawn with it.
namespace solidsphere {

struct Mesh {
    std::vector<GLfloat> positions;       // x, y, z of each vertex
    std::vector<GLfloat> normals;         // the normal GLU gives each vertex
    std::vector<std::uint16_t> triangles; // three vertex indices each
};

/// The sphere, made once: 2 poles and 11 rings of 12 vertices, 264 triangles.
const Mesh& UnitSphere();

}  // namespace solidsphere
