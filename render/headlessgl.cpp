#include "headlessgl.h"

#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

struct HeadlessGl::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLConfig config = nullptr;
    // The frame is drawn into a framebuffer object, as a window's widget
    // draws into one: the same orientation, so the same pixels on every
    // edge the rasteriser decides.
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
};

namespace {
bool failWith(std::string* error, const char* what) {
    if (error) *error = std::string(what) + " (EGL error 0x" + std::to_string(eglGetError()) + ")";
    return false;
}
}  // namespace

HeadlessGl::HeadlessGl() : egl_(std::make_unique<Egl>()) {}

HeadlessGl::~HeadlessGl() {
    if (egl_->display == EGL_NO_DISPLAY) return;
    // The context shares its objects with none, so ending it frees its
    // frame's buffers too; it ends at once only when it is current nowhere.
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl_->surface != EGL_NO_SURFACE) eglDestroySurface(egl_->display, egl_->surface);
    if (egl_->context != EGL_NO_CONTEXT) eglDestroyContext(egl_->display, egl_->context);
    // The display stays initialised: EGL displays are shared by the process,
    // and terminating one would pull it from under any other context.
}

bool HeadlessGl::create(int width, int height, std::string* error) {
    auto fail = [error](const char* what) { return failWith(error, what); };
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return fail("EGL has no platform displays");
    egl_->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (egl_->display == EGL_NO_DISPLAY) return fail("no surfaceless EGL display");
    if (!eglInitialize(egl_->display, nullptr, nullptr)) return fail("cannot initialise EGL");

    // The frame's own buffers are the framebuffer object's; the context
    // needs a surface only to be made current, of any depth and colours.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(egl_->display, configAttributes, &egl_->config, 1, &count) || count < 1)
        return fail("no EGL configuration for desktop OpenGL");
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("cannot bind desktop OpenGL");
    egl_->context = eglCreateContext(egl_->display, egl_->config, EGL_NO_CONTEXT, nullptr);
    if (egl_->context == EGL_NO_CONTEXT) return fail("cannot create a GL context");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    egl_->surface = eglCreatePbufferSurface(egl_->display, egl_->config, surfaceAttributes);
    if (egl_->surface == EGL_NO_SURFACE) return fail("cannot create an off-screen buffer");
    if (eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context) != EGL_TRUE)
        return fail("cannot make the context current");
    glGenFramebuffers(1, &egl_->framebuffer);
    glGenRenderbuffers(1, &egl_->colour);
    glGenRenderbuffers(1, &egl_->depth);
    return resize(width, height, error);
}

bool HeadlessGl::resize(int width, int height, std::string* error) {
    if (!egl_->framebuffer || !makeCurrent()) return failWith(error, "no context to draw in");
    // A size GL cannot store leaves the old buffers in place, still complete:
    // refused here, or the frame would be read back from the wrong size.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width < 1 || height < 1 || width > largest || height > largest)
        return failWith(error, "cannot make an off-screen buffer of that size");
    glBindRenderbuffer(GL_RENDERBUFFER, egl_->colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, egl_->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, egl_->colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, egl_->depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return failWith(error, "cannot make an off-screen buffer of that size");
    width_ = width;
    height_ = height;
    return true;
}

bool HeadlessGl::currentIsSoftware() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

void HeadlessGl::readFrame(std::vector<std::uint8_t>& rgba, std::vector<std::uint32_t>* depth) const {
    const std::size_t pixels = static_cast<std::size_t>(width_) * height_;
    rgba.resize(pixels * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (depth) {
        depth->resize(pixels);
        // The buffer's own packing (depth above an untouched, zero stencil)
        // comes back without conversion and orders as the depths do.
        glReadPixels(0, 0, width_, height_, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, depth->data());
    }
}

bool HeadlessGl::makeCurrent() {
    if (eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context) != EGL_TRUE) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, egl_->framebuffer);
    return true;
}

std::vector<std::uint8_t> HeadlessGl::readPixels() const {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run from the bottom; turn them to run from the top.
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> line(row);
    for (int y = 0; y < height_ / 2; ++y) {
        std::uint8_t* a = pixels.data() + y * row;
        std::uint8_t* b = pixels.data() + (height_ - 1 - y) * row;
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
    return pixels;
}
