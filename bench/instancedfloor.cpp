/*
 * Draws a scene's spheres with a single instanced call, so that the cost of a frame lies almost
 * wholly in GL. The entry points are loaded into one table that all the code here shares; create()
 * fills it, builds the shader program and packs mesh and spheres into one buffer. drawFrame() then
 * takes nothing but the camera from the document, so spheres changed after create() keep their old
 * look. create() must have succeeded before drawFrame(), and the same context must be current for
 * both and for the destructor.
 */
#include "instancedfloor.h"

#include <EGL/egl.h>
#include <GL/glext.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "render/glscene.h"
#include "scene/veltranedoc.h"

namespace {
constexpr int kSlices = 12;
constexpr int kStacks = 12;
constexpr int kCornersPerQuad = 4;
// These three must equal the layout locations in the vertex shader, since nothing looks them up by
// name.
constexpr GLuint kUnitPosition = 0;
constexpr GLuint kCentreRadius = 1;
constexpr GLuint kColour = 2;

// The compatibility profile is needed for gl_ModelViewProjectionMatrix, which carries the
// fixed-function matrices into the shader. Each corner is scaled by the radius, then moved: centre
// (1, 2, 3) with radius 2 takes the unit corner (0, 0, 1) to (1, 2, 5).
const char* const kVertexShader = R"(#version 330 compatibility
layout(location = 0) in vec3 unitPosition;
layout(location = 1) in vec4 centreRadius;
layout(location = 2) in vec3 colour;
out vec3 vertexColour;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * vec4(centreRadius.xyz + centreRadius.w * unitPosition, 1.0);
    vertexColour = colour;
}
)";
const char* const kFragmentShader = R"(#version 330 compatibility
in vec3 vertexColour;
out vec4 fragmentColour;
void main() { fragmentColour = vec4(vertexColour, 1.0); }
)";

// The GL 3.3 entry points, which libGL does not export directly.
struct Gl33 {
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLGENBUFFERSPROC GenBuffers;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBUFFERDATAPROC BufferData;
    PFNGLDELETEBUFFERSPROC DeleteBuffers;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray;
    PFNGLVERTEXATTRIBDIVISORPROC VertexAttribDivisor;
    PFNGLDRAWARRAYSINSTANCEDPROC DrawArraysInstanced;

    // Stops at the first name that yields null, leaving the pointers after it unset, so none may
    // be called after a false return.
    bool load() {
        auto get = [](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(eglGetProcAddress(name));
            return fn != nullptr;
        };
        return get(CreateShader, "glCreateShader") && get(ShaderSource, "glShaderSource") &&
               get(CompileShader, "glCompileShader") && get(GetShaderiv, "glGetShaderiv") &&
               get(GetShaderInfoLog, "glGetShaderInfoLog") && get(DeleteShader, "glDeleteShader") &&
               get(CreateProgram, "glCreateProgram") && get(AttachShader, "glAttachShader") &&
               get(LinkProgram, "glLinkProgram") && get(GetProgramiv, "glGetProgramiv") &&
               get(UseProgram, "glUseProgram") && get(DeleteProgram, "glDeleteProgram") &&
               get(GenBuffers, "glGenBuffers") && get(BindBuffer, "glBindBuffer") &&
               get(BufferData, "glBufferData") && get(DeleteBuffers, "glDeleteBuffers") &&
               get(VertexAttribPointer, "glVertexAttribPointer") &&
               get(EnableVertexAttribArray, "glEnableVertexAttribArray") &&
               get(DisableVertexAttribArray, "glDisableVertexAttribArray") &&
               get(VertexAttribDivisor, "glVertexAttribDivisor") && get(DrawArraysInstanced, "glDrawArraysInstanced");
    }
};
Gl33 gl;

// The 12 x 12 sphere as its quads, each by its four corners: the faces a
// quadric sphere is made of.
std::vector<GLfloat> unitSphereQuads() {
    std::vector<GLfloat> v;
    // Stack 0 is the pole at z = 1 and stack 12 the one at z = -1. Stack 6, slice 3 gives polar =
    // around = pi/2, hence (-1, 0, 0) up to rounding.
    auto corner = [&v](int stack, int slice) {
        const double polar = std::numbers::pi * stack / kStacks;
        const double around = 2.0 * std::numbers::pi * slice / kSlices;
        v.push_back(static_cast<GLfloat>(std::sin(polar) * -std::sin(around)));
        v.push_back(static_cast<GLfloat>(std::sin(polar) * std::cos(around)));
        v.push_back(static_cast<GLfloat>(std::cos(polar)));
    };
    // In the first and last stack two corners of each quad meet at the pole, so those quads are
    // really triangles.
    for (int j = 0; j < kStacks; ++j)
        for (int i = 0; i < kSlices; ++i) {
            corner(j, i);
            corner(j + 1, i);
            corner(j + 1, i + 1);
            corner(j, i + 1);
        }
    return v;
}

// Returns 0 on failure, which GL never uses as a shader name, with the compiler's log in `error`.
GLuint compile(GLenum type, const char* source, std::string* error) {
    const GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        *error = std::string("the floor's shader does not compile: ") + log;
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

InstancedFloor::~InstancedFloor() {
    // Both names stay 0 until create() has loaded the table, so an object whose load failed makes
    // no call through a null pointer here.
    if (program_) gl.DeleteProgram(program_);
    if (buffer_) gl.DeleteBuffers(1, &buffer_);
}

bool InstancedFloor::create(const CVeltraneDoc& doc, std::string* error) {
    if (!gl.load()) {
        *error = "the floor needs OpenGL 3.3";
        return false;
    }
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
    if (!fs) return false;
    program_ = gl.CreateProgram();
    gl.AttachShader(program_, vs);
    gl.AttachShader(program_, fs);
    gl.LinkProgram(program_);
    // An attached shader is only marked for deletion; GL frees it when the program goes.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        *error = "the floor's shaders do not link";
        return false;
    }

    // One buffer: the sphere's corners, then per sphere its centre, radius and colour.
    std::vector<GLfloat> data = unitSphereQuads();
    // Counted before the spheres are appended, because drawFrame() also derives from it where
    // their records begin.
    vertices_ = static_cast<GLsizei>(data.size() / 3);
    for (const CSphere* s : doc.m_sphereList)
        for (double value : {s->m_x, s->m_y, s->m_z, s->m_radius, s->m_red, s->m_green, s->m_blue})
            data.push_back(static_cast<GLfloat>(value));
    // One instance per record of seven floats, written above in the order the attribute pointers
    // expect: x, y, z, radius, then red, green, blue.
    instances_ = static_cast<GLsizei>(doc.m_sphereList.GetCount());
    gl.GenBuffers(1, &buffer_);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer_);
    // GL copies the data, so the local vector may go out of scope.
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(GLfloat)), data.data(),
                  GL_STATIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void InstancedFloor::drawFrame(const CVeltraneDoc& doc) {
    constexpr GLsizei kInstanceStride = 7 * sizeof(GLfloat);
    // The records start right after the mesh: 576 corners x 3 floats x 4 bytes = 6912 bytes, and
    // each record spans 28 bytes.
    const std::size_t instanceOffset = static_cast<std::size_t>(vertices_) * 3 * sizeof(GLfloat);
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };

    glscene::ClearFrame();
    glPushMatrix();
    glscene::ApplyCamera(doc.GetCamera());
    gl.UseProgram(program_);
    // Must come before the pointer calls: they attach the buffer bound at that moment and read
    // their last argument as a byte offset into it.
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer_);
    gl.VertexAttribPointer(kUnitPosition, 3, GL_FLOAT, GL_FALSE, 0, at(0));
    gl.VertexAttribPointer(kCentreRadius, 4, GL_FLOAT, GL_FALSE, kInstanceStride, at(instanceOffset));
    gl.VertexAttribPointer(kColour, 3, GL_FLOAT, GL_FALSE, kInstanceStride, at(instanceOffset + 4 * sizeof(GLfloat)));
    for (GLuint a : {kUnitPosition, kCentreRadius, kColour}) gl.EnableVertexAttribArray(a);
    // A divisor of 1 moves these attributes on once per sphere, while the unit position, left at
    // 0, moves on with every corner.
    gl.VertexAttribDivisor(kCentreRadius, 1);
    gl.VertexAttribDivisor(kColour, 1);
    gl.DrawArraysInstanced(GL_QUADS, 0, vertices_, instances_);
    for (GLuint a : {kUnitPosition, kCentreRadius, kColour}) gl.DisableVertexAttribArray(a);
    // Unbinding the buffer and the program returns the context to fixed-function drawing for
    // whoever uses it next.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.UseProgram(0);
    glPopMatrix();
    glFlush();
    // Blocks until the drawing is complete, so a caller's timing covers the work itself and not
    // just its submission.
    glFinish();
}
