#pragma once

#include <atomic>
#include <utility>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "render/headlessgl.h"

// EGL that fails, for the tests: the system's calls with one step of a
// headless context's making failing as EGL fails there, and a ledger of what
// the contexts made through them made and ended.
namespace testsupport {

// EGL's and GL's numbers, as the calls return them.
inline constexpr EglCalls::Int kEglNotInitialized = 0x3001;
inline constexpr EglCalls::Int kEglBadAccess = 0x3002;
inline constexpr EglCalls::Int kEglBadAlloc = 0x3003;
inline constexpr EglCalls::Int kEglBadAttribute = 0x3004;
inline constexpr EglCalls::Int kEglBadParameter = 0x300C;
inline constexpr EglCalls::Int kEglContextLost = 0x300E;
inline constexpr unsigned kGlFramebufferUnsupported = 0x8CDD;

/// The steps of making a headless context, in order.
enum class EglStep {
    None,                 // nothing fails
    NoPlatformDisplays,   // EGL has no eglGetPlatformDisplayEXT
    Display,
    Initialize,
    ChooseConfig,
    NoConfig,             // the choice succeeds and finds none
    BindApi,
    CreateContext,
    CreateSurface,
    MakeCurrent,
    Framebuffer,          // the frame's buffers cannot be drawn into
};

/// A step, and what HeadlessGl::create says when it fails (for a buffer of
/// 64 by 48 pixels).
struct EglStepFailure {
    EglStep step;
    const char* name;
    std::string message;
};

/// How a test's name or failure shows a step: by its name.
inline void PrintTo(const EglStepFailure& s, std::ostream* out) { *out << s.name; }

inline const std::vector<EglStepFailure>& eglStepFailures() {
    static const std::vector<EglStepFailure> steps = {
        {EglStep::NoPlatformDisplays, "no platform displays",
         "EGL offers no platform displays (it has no eglGetPlatformDisplayEXT)"},
        {EglStep::Display, "no display", "no surfaceless EGL display (eglGetPlatformDisplayEXT: EGL_BAD_PARAMETER)"},
        {EglStep::Initialize, "no initialisation",
         "the surfaceless EGL display could not be initialised (eglInitialize: EGL_NOT_INITIALIZED)"},
        {EglStep::ChooseConfig, "a refused configuration",
         "no EGL configuration for desktop OpenGL (eglChooseConfig: EGL_BAD_ATTRIBUTE)"},
        {EglStep::NoConfig, "no configuration", "no EGL configuration for desktop OpenGL (eglChooseConfig found none)"},
        {EglStep::BindApi, "no desktop OpenGL", "desktop OpenGL could not be chosen (eglBindAPI: EGL_BAD_PARAMETER)"},
        {EglStep::CreateContext, "no context",
         "no desktop OpenGL context could be made (eglCreateContext: EGL_BAD_ALLOC)"},
        {EglStep::CreateSurface, "no surface",
         "no surface to make the context current with could be made (eglCreatePbufferSurface: EGL_BAD_ALLOC)"},
        {EglStep::MakeCurrent, "not current", "the context could not be made current (eglMakeCurrent: EGL_CONTEXT_LOST)"},
        {EglStep::Framebuffer, "no frame buffers",
         "cannot make an off-screen buffer of 64x48 pixels (glCheckFramebufferStatus: 0x8CDD)"},
    };
    return steps;
}

/// What the contexts made through a table made and have not ended yet, and
/// how often a call was made to fail (none for NoPlatformDisplays, where the
/// call is missing); shared by every thread that uses it.
struct EglLedger {
    std::atomic<int> contexts{0};
    std::atomic<int> surfaces{0};
    std::atomic<int> failures{0};
    /// Once set, every call that makes a context current fails (as `step`
    /// MakeCurrent does from the start).
    std::atomic<bool> currentRefused{false};
};

namespace detail {
// The error a failed call left on this thread, for the next getError.
inline EglCalls::Int& pendingEglError() {
    thread_local EglCalls::Int error = 0;
    return error;
}
}  // namespace detail

/// The system's calls, with `step` failing as EGL fails there (nothing made,
/// getError then giving `error`, or the step's own where `error` is 0), and
/// every context and surface counted in `ledger`.
inline EglCalls failingAt(EglStep step, std::shared_ptr<EglLedger> ledger, EglCalls::Int error = 0) {
    EglCalls calls = EglCalls::system();
    const EglCalls real = calls;
    const auto failed = [ledger](EglCalls::Int code) {
        detail::pendingEglError() = code;
        ++ledger->failures;
    };
    const auto code = [error](EglCalls::Int own) { return error != 0 ? error : own; };
    calls.getError = [real]() {
        const EglCalls::Int pending = std::exchange(detail::pendingEglError(), 0);
        return pending != 0 ? pending : real.getError();
    };
    // No call is made to be refused: EGL has none to make.
    if (step == EglStep::NoPlatformDisplays) calls.getPlatformDisplay = nullptr;
    if (step == EglStep::Display)
        calls.getPlatformDisplay = [=](EglCalls::Enum, void*, const EglCalls::Int*) -> EglCalls::Display {
            failed(code(kEglBadParameter));
            return nullptr;
        };
    if (step == EglStep::Initialize)
        calls.initialize = [=](EglCalls::Display, EglCalls::Int*, EglCalls::Int*) -> EglCalls::Boolean {
            failed(code(kEglNotInitialized));
            return 0;
        };
    if (step == EglStep::ChooseConfig)
        calls.chooseConfig = [=](EglCalls::Display, const EglCalls::Int*, EglCalls::Config*, EglCalls::Int,
                                 EglCalls::Int*) -> EglCalls::Boolean {
            failed(code(kEglBadAttribute));
            return 0;
        };
    if (step == EglStep::NoConfig)
        calls.chooseConfig = [=](EglCalls::Display, const EglCalls::Int*, EglCalls::Config*, EglCalls::Int,
                                 EglCalls::Int* count) -> EglCalls::Boolean {
            ++ledger->failures;
            *count = 0;
            return 1;
        };
    if (step == EglStep::BindApi)
        calls.bindApi = [=](EglCalls::Enum) -> EglCalls::Boolean {
            failed(code(kEglBadParameter));
            return 0;
        };
    calls.createContext = [=](EglCalls::Display d, EglCalls::Config c, EglCalls::Context share,
                              const EglCalls::Int* attributes) -> EglCalls::Context {
        if (step == EglStep::CreateContext) {
            failed(code(kEglBadAlloc));
            return nullptr;
        }
        EglCalls::Context made = real.createContext(d, c, share, attributes);
        if (made) ++ledger->contexts;
        return made;
    };
    calls.destroyContext = [=](EglCalls::Display d, EglCalls::Context c) {
        const EglCalls::Boolean ended = real.destroyContext(d, c);
        if (ended) --ledger->contexts;
        return ended;
    };
    calls.createPbufferSurface = [=](EglCalls::Display d, EglCalls::Config c,
                                     const EglCalls::Int* attributes) -> EglCalls::Surface {
        if (step == EglStep::CreateSurface) {
            failed(code(kEglBadAlloc));
            return nullptr;
        }
        EglCalls::Surface made = real.createPbufferSurface(d, c, attributes);
        if (made) ++ledger->surfaces;
        return made;
    };
    calls.destroySurface = [=](EglCalls::Display d, EglCalls::Surface s) {
        const EglCalls::Boolean ended = real.destroySurface(d, s);
        if (ended) --ledger->surfaces;
        return ended;
    };
    if (step == EglStep::MakeCurrent) ledger->currentRefused = true;
    calls.makeCurrent = [=](EglCalls::Display d, EglCalls::Surface draw, EglCalls::Surface read,
                            EglCalls::Context c) -> EglCalls::Boolean {
        // Letting go of a context is never refused.
        if (c != nullptr && ledger->currentRefused.load()) {
            failed(code(kEglContextLost));
            return 0;
        }
        return real.makeCurrent(d, draw, read, c);
    };
    if (step == EglStep::Framebuffer)
        calls.checkFramebufferStatus = [=](unsigned) {
            ++ledger->failures;
            return kGlFramebufferUnsupported;
        };
    return calls;
}

}  // namespace testsupport
