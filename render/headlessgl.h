#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The EGL calls a headless context makes (and the one GL call that tells
/// whether its frame's buffers can be drawn into), in EGL's own terms, its
/// handles as plain pointers: EGL's headers stay inside the renderer. Each
/// can be replaced, so that a test makes one fail as a machine without a
/// driver, a configuration or the memory for a context does: a replacement
/// returns what the call returns on failure, and `getError` then says why.
struct EglCalls {
    using Display = void*;      // EGLDisplay; EGL_NO_DISPLAY is null
    using Config = void*;       // EGLConfig
    using Context = void*;      // EGLContext; EGL_NO_CONTEXT is null
    using Surface = void*;      // EGLSurface; EGL_NO_SURFACE is null
    using Int = std::int32_t;   // EGLint
    using Boolean = unsigned;   // EGLBoolean
    using Enum = unsigned;      // EGLenum

    /// eglGetPlatformDisplayEXT, as eglGetProcAddress finds it; empty where
    /// EGL offers no platform displays.
    std::function<Display(Enum platform, void* nativeDisplay, const Int* attributes)> getPlatformDisplay;
    std::function<Boolean(Display display, Int* major, Int* minor)> initialize;
    std::function<Boolean(Display display, const Int* attributes, Config* configs, Int size, Int* count)> chooseConfig;
    std::function<Boolean(Enum api)> bindApi;
    std::function<Context(Display display, Config config, Context share, const Int* attributes)> createContext;
    std::function<Surface(Display display, Config config, const Int* attributes)> createPbufferSurface;
    std::function<Boolean(Display display, Surface draw, Surface read, Context context)> makeCurrent;
    std::function<Boolean(Display display, Surface surface)> destroySurface;
    std::function<Boolean(Display display, Context context)> destroyContext;
    /// The error of the calling thread's last EGL call.
    std::function<Int()> getError;
    /// The context current on the calling thread (null for none).
    std::function<Context()> getCurrentContext;
    /// glCheckFramebufferStatus, of the context current on the calling thread.
    std::function<unsigned(unsigned target)> checkFramebufferStatus;

    /// The calls of the system's EGL and GL.
    static EglCalls system();
    /// The calls a headless context made from now on takes (the system's
    /// until replaced), on any thread.
    static EglCalls current();
    static void setCurrent(EglCalls calls);
};

/// An OpenGL context with no display: EGL on Mesa's surfaceless platform,
/// drawing into an off-screen buffer of a fixed size. Used by tests, by
/// `veltrane-scene render` and by the benchmarks.
class HeadlessGl {
public:
    /// A context that will make its EGL calls through `calls`.
    explicit HeadlessGl(EglCalls calls = EglCalls::current());
    ~HeadlessGl();
    HeadlessGl(const HeadlessGl&) = delete;
    HeadlessGl& operator=(const HeadlessGl&) = delete;

    /// Makes a context with an off-screen buffer of width by height pixels
    /// (RGBA 8, depth 24, stencil 8) and makes it current. False, with the
    /// step that failed and EGL's reason in `error`, when GL cannot be had;
    /// what was made by then goes with the object.
    bool create(int width, int height, std::string* error);
    bool makeCurrent();
    /// Gives the context an off-screen buffer of a new size (the old one's
    /// pixels are gone) and makes it current.
    bool resize(int width, int height, std::string* error);
    /// Whether GL draws in software (Mesa's llvmpipe or softpipe): the
    /// context must be current.
    static bool currentIsSoftware();
    int width() const { return width_; }
    int height() const { return height_; }

    /// The buffer's pixels as RGBA bytes, rows from the top.
    std::vector<std::uint8_t> readPixels() const;
    /// The same in GL's order, rows from the bottom, into `rgba`, and, where
    /// `depth` is given, the depth of each pixel as GL's unsigned integers.
    void readFrame(std::vector<std::uint8_t>& rgba, std::vector<std::uint32_t>* depth) const;

private:
    struct Egl;
    bool fail(std::string* error, const std::string& what, const char* call) const;
    std::unique_ptr<Egl> egl_;
    EglCalls calls_;
    int width_ = 0;
    int height_ = 0;
};
