#pragma once

#include <GL/gl.h>

#include <string>

class CVeltraneDoc;

/// The floor of the software-rasterised paint: the same 12 x 12 sphere
/// geometry for every sphere of the scene, drawn wire-frame by one instanced
/// call from one vertex buffer that already holds every sphere's centre,
/// radius and colour. It needs GL 3.3 (shaders, instancing); the program
/// itself keeps to GL 1.1 and does far more per sphere (projection, hit
/// rectangles), so this bounds from below what any paint can cost.
class InstancedFloor {
public:
    ~InstancedFloor();
    /// Builds the shader and the buffer for the document's spheres in the
    /// current context.
    bool create(const CVeltraneDoc& doc, std::string* error);
    /// One frame with the document's camera, ending when GL has finished.
    void drawFrame(const CVeltraneDoc& doc);

private:
    GLuint program_ = 0;
    GLuint buffer_ = 0;
    GLsizei instances_ = 0;
    GLsizei vertices_ = 0;
};
