#include "headlessgl.h"

#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <iomanip>
#include <mutex>
#include <sstream>
#include <type_traits>

// The table's plain types are EGL's own.
static_assert(std::is_same_v<EglCalls::Display, EGLDisplay>);
static_assert(std::is_same_v<EglCalls::Config, EGLConfig>);
static_assert(std::is_same_v<EglCalls::Context, EGLContext>);
static_assert(std::is_same_v<EglCalls::Surface, EGLSurface>);
static_assert(std::is_same_v<EglCalls::Int, EGLint>);
static_assert(std::is_same_v<EglCalls::Boolean, EGLBoolean>);
static_assert(std::is_same_v<EglCalls::Enum, EGLenum>);
static_assert(std::is_same_v<unsigned, GLenum>);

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
struct ErrorName {
    EGLint code;
    const char* name;
};
constexpr ErrorName kErrorNames[] = {
    {EGL_SUCCESS, "EGL_SUCCESS"},
    {EGL_NOT_INITIALIZED, "EGL_NOT_INITIALIZED"},
    {EGL_BAD_ACCESS, "EGL_BAD_ACCESS"},
    {EGL_BAD_ALLOC, "EGL_BAD_ALLOC"},
    {EGL_BAD_ATTRIBUTE, "EGL_BAD_ATTRIBUTE"},
    {EGL_BAD_CONFIG, "EGL_BAD_CONFIG"},
    {EGL_BAD_CONTEXT, "EGL_BAD_CONTEXT"},
    {EGL_BAD_CURRENT_SURFACE, "EGL_BAD_CURRENT_SURFACE"},
    {EGL_BAD_DISPLAY, "EGL_BAD_DISPLAY"},
    {EGL_BAD_MATCH, "EGL_BAD_MATCH"},
    {EGL_BAD_NATIVE_PIXMAP, "EGL_BAD_NATIVE_PIXMAP"},
    {EGL_BAD_NATIVE_WINDOW, "EGL_BAD_NATIVE_WINDOW"},
    {EGL_BAD_PARAMETER, "EGL_BAD_PARAMETER"},
    {EGL_BAD_SURFACE, "EGL_BAD_SURFACE"},
    {EGL_CONTEXT_LOST, "EGL_CONTEXT_LOST"},
};

// A number as EGL's and GL's headers write them: 0x and four hex digits at least.
std::string hex(unsigned value) {
    std::ostringstream text;
    text << "0x" << std::uppercase << std::hex << std::setfill('0') << std::setw(4) << value;
    return text.str();
}

// EGL's name of an error, or its number where it has none.
std::string errorName(EGLint code) {
    for (const ErrorName& e : kErrorNames)
        if (e.code == code) return e.name;
    return "EGL error " + hex(static_cast<unsigned>(code));
}

std::mutex& currentCallsMutex() {
    static std::mutex mutex;
    return mutex;
}

EglCalls& currentCalls() {
    static EglCalls calls = EglCalls::system();
    return calls;
}
}  // namespace

EglCalls EglCalls::system() {
    EglCalls calls;
    static const auto platformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (platformDisplay)
        calls.getPlatformDisplay = [](Enum platform, void* native, const Int* attributes) {
            return platformDisplay(platform, native, attributes);
        };
    calls.initialize = eglInitialize;
    calls.chooseConfig = eglChooseConfig;
    calls.bindApi = eglBindAPI;
    calls.createContext = eglCreateContext;
    calls.createPbufferSurface = eglCreatePbufferSurface;
    calls.makeCurrent = eglMakeCurrent;
    calls.destroySurface = eglDestroySurface;
    calls.destroyContext = eglDestroyContext;
    calls.getError = eglGetError;
    calls.getCurrentContext = eglGetCurrentContext;
    calls.checkFramebufferStatus = glCheckFramebufferStatus;
    return calls;
}

EglCalls EglCalls::current() {
    std::lock_guard lock(currentCallsMutex());
    return currentCalls();
}

void EglCalls::setCurrent(EglCalls calls) {
    std::lock_guard lock(currentCallsMutex());
    currentCalls() = std::move(calls);
}

HeadlessGl::HeadlessGl(EglCalls calls) : egl_(std::make_unique<Egl>()), calls_(std::move(calls)) {}

HeadlessGl::~HeadlessGl() {
    // The context shares its objects with none, so ending it frees its
    // frame's buffers too; it ends at once only when it is current nowhere.
    // Another context current on this thread stays current.
    if (egl_->context != EGL_NO_CONTEXT && calls_.getCurrentContext() == egl_->context)
        calls_.makeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl_->surface != EGL_NO_SURFACE) calls_.destroySurface(egl_->display, egl_->surface);
    if (egl_->context != EGL_NO_CONTEXT) calls_.destroyContext(egl_->display, egl_->context);
    // The display stays initialised: EGL displays are shared by the process,
    // and terminating one would pull it from under any other context.
}

bool HeadlessGl::fail(std::string* error, const std::string& what, const char* call) const {
    // EGL's reason is read at once: the thread's error is that of its last call.
    if (error) *error = call ? what + " (" + call + ": " + errorName(calls_.getError()) + ")" : what;
    return false;
}

bool HeadlessGl::create(int width, int height, std::string* error) {
    if (!calls_.getPlatformDisplay)
        return fail(error, "EGL offers no platform displays (it has no eglGetPlatformDisplayEXT)", nullptr);
    egl_->display = calls_.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (egl_->display == EGL_NO_DISPLAY)
        return fail(error, "no surfaceless EGL display", "eglGetPlatformDisplayEXT");
    if (!calls_.initialize(egl_->display, nullptr, nullptr))
        return fail(error, "the surfaceless EGL display could not be initialised", "eglInitialize");

    // The frame's own buffers are the framebuffer object's; the context
    // needs a surface only to be made current, of any depth and colours.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLint count = 0;
    if (!calls_.chooseConfig(egl_->display, configAttributes, &egl_->config, 1, &count))
        return fail(error, "no EGL configuration for desktop OpenGL", "eglChooseConfig");
    if (count < 1) return fail(error, "no EGL configuration for desktop OpenGL (eglChooseConfig found none)", nullptr);
    if (!calls_.bindApi(EGL_OPENGL_API)) return fail(error, "desktop OpenGL could not be chosen", "eglBindAPI");
    egl_->context = calls_.createContext(egl_->display, egl_->config, EGL_NO_CONTEXT, nullptr);
    if (egl_->context == EGL_NO_CONTEXT)
        return fail(error, "no desktop OpenGL context could be made", "eglCreateContext");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    egl_->surface = calls_.createPbufferSurface(egl_->display, egl_->config, surfaceAttributes);
    if (egl_->surface == EGL_NO_SURFACE)
        return fail(error, "no surface to make the context current with could be made", "eglCreatePbufferSurface");
    if (!makeCurrent()) return fail(error, "the context could not be made current", "eglMakeCurrent");
    glGenFramebuffers(1, &egl_->framebuffer);
    glGenRenderbuffers(1, &egl_->colour);
    glGenRenderbuffers(1, &egl_->depth);
    return resize(width, height, error);
}

bool HeadlessGl::resize(int width, int height, std::string* error) {
    if (!egl_->framebuffer) return fail(error, "no context to draw in", nullptr);
    if (!makeCurrent()) return fail(error, "the context could not be made current", "eglMakeCurrent");
    // A size GL cannot store leaves the old buffers in place, still complete:
    // refused here, or the frame would be read back from the wrong size.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + " pixels";
    if (width < 1 || height < 1 || width > largest || height > largest)
        return fail(error,
                    "cannot make an off-screen buffer of " + size + " (GL takes 1 to " + std::to_string(largest) +
                        " a side)",
                    nullptr);
    glBindRenderbuffer(GL_RENDERBUFFER, egl_->colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, egl_->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, egl_->colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, egl_->depth);
    if (const GLenum status = calls_.checkFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE)
        return fail(error,
                    "cannot make an off-screen buffer of " + size + " (glCheckFramebufferStatus: " + hex(status) + ")",
                    nullptr);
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
    // With no context, EGL's call would only let go of the thread's current one.
    if (egl_->context == EGL_NO_CONTEXT) return false;
    if (calls_.makeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context) != EGL_TRUE) return false;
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
