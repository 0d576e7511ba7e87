/*
 * Draws spheres as instanced copies of one line mesh, which a shader scales, places and colours.
 * create only checks the context's version; build makes the program and the mesh buffer once, and
 * draw does nothing until that has succeeded. The per-sphere values come straight from the
 * caller's array, which must stay valid through the draw. release lets a later build start afresh,
 * except after a failed one. The macro stands before the GL headers because glext.h declares its
 * functions only when it is set.
 */
#define GL_GLEXT_PROTOTYPES
#include "instancedspheres.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "spheremesh.h"

namespace {
constexpr int kNeededMajor = 3;
constexpr int kNeededMinor = 3;
constexpr GLuint kUnitPosition = 0;   // attribute 0: it provokes the vertex
constexpr GLuint kCentreRadius = 1;
constexpr GLuint kColour = 2;
constexpr GLint kCentreRadiusFloats = 4;
constexpr GLint kColourFloats = 3;
constexpr GLsizei kFloatsPerSphere = kCentreRadiusFloats + kColourFloats;
// Seven floats make 28 bytes from one sphere to the next, with the colour 16 bytes in.
constexpr GLsizei kSphereStride = kFloatsPerSphere * sizeof(GLfloat);

// Fixed-function colouring after the shader (there is no fragment shader),
// as the display list path colours. A negative
// radius draws nothing, as gluSphere refuses it: the copy is moved behind
// the far plane.
const char* const kVertexShader = R"(#version 120
attribute vec3 unitPosition;
attribute vec4 centreRadius;
attribute vec3 colour;
void main() {
    if (centreRadius.w < 0.0) {
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
    } else {
        gl_Position = gl_ModelViewProjectionMatrix * vec4(centreRadius.xyz + centreRadius.w * unitPosition, 1.0);
    }
    gl_FrontColor = vec4(colour, 1.0);
}
)";

bool contextOffersInstancing() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    // A version string starting "4.1" or "3.3" passes and "3.2" fails on the minor number; a null
    // string, or one without two numbers, counts as no support.
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    return major > kNeededMajor || (major == kNeededMajor && minor >= kNeededMinor);
}

GLuint buildProgram() {
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(shader, 1, &kVertexShader, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        glDeleteShader(shader);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    // Attribute locations take effect at the next link, so they are bound before it; draw relies
    // on these numbers.
    glBindAttribLocation(program, kUnitPosition, "unitPosition");
    glBindAttribLocation(program, kCentreRadius, "centreRadius");
    glBindAttribLocation(program, kColour, "colour");
    glLinkProgram(program);
    glDeleteShader(shader);   // goes with the program
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

std::unique_ptr<InstancedSpheres> InstancedSpheres::create(std::size_t drawnFrom) {
    if (!contextOffersInstancing()) return nullptr;
    return std::unique_ptr<InstancedSpheres>(new InstancedSpheres(drawnFrom));
}

bool InstancedSpheres::build() {
    // Once built this returns true at once, and after a failure false, so a caller can ask every
    // frame without a new compile.
    if (built_ || broken_) return built_;
    const std::vector<GLfloat>& edges = spheremesh::UnitSphereEdges();
    // An empty mesh counts as a failure too, before any shader is compiled.
    program_ = edges.empty() ? 0 : buildProgram();
    if (!program_) {
        broken_ = true;
        return false;
    }
    glGenBuffers(1, &mesh_);
    glBindBuffer(GL_ARRAY_BUFFER, mesh_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(edges.size() * sizeof(GLfloat)), edges.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Three floats make a vertex and two vertices a line: 720 floats are 240 vertices, or 120
    // lines.
    meshVertices_ = static_cast<GLsizei>(edges.size() / 3);
    built_ = true;
    return true;
}


void InstancedSpheres::release() {
    if (program_) glDeleteProgram(program_);
    if (mesh_) glDeleteBuffers(1, &mesh_);
    // With the names at zero a second release deletes nothing. broken_ is left alone, so a failed
    // shader stays failed.
    program_ = mesh_ = 0;
    built_ = false;
}

void InstancedSpheres::draw(const float* spheres, std::size_t first, std::size_t count) const {
    if (!built_ || count == 0) return;
    // Each copy has one colour: flat shading hands it to the pixels as it
    // is, where interpolating it along a line comes out a rounding darker.
    glShadeModel(GL_FLAT);
    glUseProgram(program_);
    glBindBuffer(GL_ARRAY_BUFFER, mesh_);
    // The attribute remembers the buffer bound at this call. Unbinding it afterwards makes the
    // per-sphere pointers below addresses in client memory; with a buffer still bound they would
    // be taken as offsets into it.
    glVertexAttribPointer(kUnitPosition, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLuint a : {kUnitPosition, kCentreRadius, kColour}) glEnableVertexAttribArray(a);
    // A divisor of 1 moves these attributes on once per copy, while unitPosition moves on with
    // each vertex.
    glVertexAttribDivisor(kCentreRadius, 1);
    glVertexAttribDivisor(kColour, 1);
    // One call, unless the count does not fit GL's.
    while (count > 0) {
        const std::size_t now = std::min<std::size_t>(count, std::numeric_limits<GLsizei>::max());
        // The start is moved by pointer, since the draw call counts its instances from 0: first =
        // 2048 begins at float 14336.
        const float* base = spheres + first * kFloatsPerSphere;
        glVertexAttribPointer(kCentreRadius, kCentreRadiusFloats, GL_FLOAT, GL_FALSE, kSphereStride, base);
        glVertexAttribPointer(kColour, kColourFloats, GL_FLOAT, GL_FALSE, kSphereStride, base + kCentreRadiusFloats);
        glDrawArraysInstanced(GL_LINES, 0, meshVertices_, static_cast<GLsizei>(now));
        first += now;
        count -= now;
    }
    // Divisors outlast the call as context state; left at 1, a later draw using these attributes
    // would step them per instance, not per vertex.
    glVertexAttribDivisor(kCentreRadius, 0);
    glVertexAttribDivisor(kColour, 0);
    for (GLuint a : {kUnitPosition, kCentreRadius, kColour}) glDisableVertexAttribArray(a);
    glUseProgram(0);
    // Returns to the smooth shading that InitState sets, not to whatever was set before the call.
    glShadeModel(GL_SMOOTH);
}
