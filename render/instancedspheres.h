#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>

/// Every sphere of a scene in one instanced draw: the unit sphere's edges in
/// a vertex buffer, each sphere's centre, radius and colour read straight
/// from a scene snapshot (SceneSnapshot's layout), and a vertex shader that
/// places and colours each copy, on a context of OpenGL 3.3 in the
/// compatibility profile. It belongs to one context: its owner makes it with
/// that context current and releases it the same way.
///
/// Small scenes keep to the display list: they draw fast either way, and a
/// context that never draws a large scene builds no shader (a shader costs
/// a context tens of kilobytes that the driver keeps after it is gone).
class InstancedSpheres {
public:
    /// Scenes of at least this many spheres are drawn instanced.
    static constexpr std::size_t kWorthwhileFrom = 1000;
    /// The instanced draw for the current context, or null where the context
    /// offers no OpenGL 3.3; it draws scenes of `drawnFrom` spheres or more
    /// (1: every scene, as the tool's forced path does). Its GL objects are
    /// made on first use.
    static std::unique_ptr<InstancedSpheres> create(std::size_t drawnFrom = kWorthwhileFrom);
    /// Whether a scene of `count` spheres is drawn instanced.
    bool wants(std::size_t count) const { return count >= minimum_; }
    /// Whether its shader and buffers are made: it has drawn, or can.
    bool built() const { return built_; }
    ~InstancedSpheres() = default;
    InstancedSpheres(const InstancedSpheres&) = delete;
    InstancedSpheres& operator=(const InstancedSpheres&) = delete;

    /// Deletes the GL objects; the context must be current. The destructor
    /// calls no GL (another context may be current by then): what is not
    /// released goes with the context.
    void release();

    /// Makes the shader and the mesh, unless made already. False when the
    /// shader does not build: the caller draws the spheres one by one.
    bool build();
    /// Draws spheres first .. first + count - 1 of `spheres` (seven floats
    /// each: centre, radius, colour) with the current modelview and
    /// projection, as fixed-function GL would draw their lists. The values
    /// are read from client memory by the draw itself: no copy of the scene
    /// is kept in GL.
    void draw(const float* spheres, std::size_t first, std::size_t count) const;

private:
    explicit InstancedSpheres(std::size_t drawnFrom) : minimum_(drawnFrom) {}
    bool built_ = false;
    bool broken_ = false;   // the shader did not build: never tried again
    std::size_t minimum_;
    GLuint program_ = 0;
    GLuint mesh_ = 0;
    GLsizei meshVertices_ = 0;
};
