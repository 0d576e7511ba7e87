// Headless contexts when EGL fails: each step of making one fails in turn
// (through the replaceable EGL calls), and the context says which step and
// EGL's reason, leaves nothing made behind, and the off-screen renderer of
// the tool and the tests says the same. A context takes the calls in use
// when it is made.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "eglfaults.h"
#include "render/headlessgl.h"
#include "render/offscreenrender.h"

namespace {

using testsupport::EglLedger;
using testsupport::EglStep;
using testsupport::failingAt;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

TEST(HeadlessGlFails, EachStepFailsWithItsReasonAndLeavesNothingMade) {
    for (const auto& s : testsupport::eglStepFailures()) {
        SCOPED_TRACE(s.name);
        auto ledger = std::make_shared<EglLedger>();
        {
            HeadlessGl gl(failingAt(s.step, ledger));
            std::string error;
            EXPECT_FALSE(gl.create(kWidth, kHeight, &error));
            EXPECT_EQ(error, s.message);
            EXPECT_EQ(gl.width(), 0);
            EXPECT_EQ(gl.height(), 0);
            EXPECT_EQ(ledger->failures.load(), s.step == EglStep::NoPlatformDisplays ? 0 : 1);
            // A context that was not made cannot be made current either (one
            // made without its surface or its frame's buffers may be).
            if (s.step != EglStep::CreateSurface && s.step != EglStep::Framebuffer) {
                EXPECT_FALSE(gl.makeCurrent());
            }
        }
        EXPECT_EQ(ledger->contexts.load(), 0) << "a context outlived its HeadlessGl";
        EXPECT_EQ(ledger->surfaces.load(), 0) << "a surface outlived its HeadlessGl";

        // The off-screen renderer (the tool's) says the same, and no error
        // pointer is needed to fail.
        OffscreenRenderer renderer(failingAt(s.step, ledger));
        std::string error;
        EXPECT_FALSE(renderer.create(kWidth, kHeight, &error));
        EXPECT_EQ(error, s.message);
        HeadlessGl quiet(failingAt(s.step, ledger));
        EXPECT_FALSE(quiet.create(kWidth, kHeight, nullptr));
    }
}

// Where nothing fails, every context and surface made is ended with its
// HeadlessGl; while it lives, it draws.
TEST(HeadlessGlFails, AContextMadeIsEndedWithItsObject) {
    auto ledger = std::make_shared<EglLedger>();
    {
        HeadlessGl gl(failingAt(EglStep::None, ledger));
        std::string error;
        ASSERT_TRUE(gl.create(kWidth, kHeight, &error)) << error;
        EXPECT_EQ(ledger->contexts.load(), 1);
        EXPECT_EQ(ledger->surfaces.load(), 1);
        EXPECT_EQ(ledger->failures.load(), 0);
        EXPECT_EQ(gl.width(), kWidth);
        EXPECT_EQ(gl.height(), kHeight);
        EXPECT_TRUE(gl.makeCurrent());
    }
    EXPECT_EQ(ledger->contexts.load(), 0);
    EXPECT_EQ(ledger->surfaces.load(), 0);
}

// A context made current for a resize that EGL then refuses (as a lost
// context is): the resize says so, and the old size stays.
TEST(HeadlessGlFails, AResizeThatCannotMakeTheContextCurrentSaysSo) {
    auto ledger = std::make_shared<EglLedger>();
    {
        HeadlessGl gl(failingAt(EglStep::None, ledger));
        std::string error;
        ASSERT_TRUE(gl.create(kWidth, kHeight, &error)) << error;
        ledger->currentRefused = true;
        EXPECT_FALSE(gl.resize(2 * kWidth, 2 * kHeight, &error));
        EXPECT_EQ(error, "the context could not be made current (eglMakeCurrent: EGL_CONTEXT_LOST)");
        EXPECT_EQ(gl.width(), kWidth);
        EXPECT_EQ(gl.height(), kHeight);
        ledger->currentRefused = false;
        EXPECT_TRUE(gl.resize(2 * kWidth, 2 * kHeight, &error)) << error;
        EXPECT_EQ(gl.width(), 2 * kWidth);
    }
    EXPECT_EQ(ledger->contexts.load(), 0);
    EXPECT_EQ(ledger->surfaces.load(), 0);
}

// Sizes GL cannot store are refused with the size asked for and GL's bound,
// which itself is taken; a context never made has nothing to resize.
TEST(HeadlessGlFails, SizesGLCannotStoreAndAContextNeverMadeAreRefused) {
    HeadlessGl gl;
    std::string error;
    ASSERT_TRUE(gl.create(kWidth, kHeight, &error)) << error;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    ASSERT_GT(largest, 1);
    for (const auto& [w, h] : {std::pair{int(largest), 1}, {1, int(largest)}}) {
        EXPECT_TRUE(gl.resize(w, h, &error)) << error;
        EXPECT_EQ(gl.width(), w);
        EXPECT_EQ(gl.height(), h);
    }
    ASSERT_TRUE(gl.resize(kWidth, kHeight, &error)) << error;
    for (const auto& [w, h] : {std::pair{0, 10}, {10, 0}, {1 << 20, 10}, {10, 1 << 20}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        EXPECT_FALSE(gl.resize(w, h, &error));
        EXPECT_EQ(error.rfind("cannot make an off-screen buffer of " + std::to_string(w) + "x" + std::to_string(h) +
                                  " pixels (GL takes 1 to ",
                              0),
                  0u)
            << error;
        EXPECT_EQ(gl.width(), kWidth);
    }
    HeadlessGl never;
    EXPECT_FALSE(never.resize(kWidth, kHeight, &error));
    EXPECT_EQ(error, "no context to draw in");
}

// EGL's errors by their names, and one EGL does not name by its number.
TEST(HeadlessGlFails, EGLsErrorsAreCalledByTheirNames) {
    const struct {
        EglCalls::Int code;
        const char* name;
    } cases[] = {
        {0x3000, "EGL_SUCCESS"},          {0x3001, "EGL_NOT_INITIALIZED"},   {0x3002, "EGL_BAD_ACCESS"},
        {0x3003, "EGL_BAD_ALLOC"},        {0x3004, "EGL_BAD_ATTRIBUTE"},     {0x3005, "EGL_BAD_CONFIG"},
        {0x3006, "EGL_BAD_CONTEXT"},      {0x3007, "EGL_BAD_CURRENT_SURFACE"}, {0x3008, "EGL_BAD_DISPLAY"},
        {0x3009, "EGL_BAD_MATCH"},        {0x300A, "EGL_BAD_NATIVE_PIXMAP"}, {0x300B, "EGL_BAD_NATIVE_WINDOW"},
        {0x300C, "EGL_BAD_PARAMETER"},    {0x300D, "EGL_BAD_SURFACE"},       {0x300E, "EGL_CONTEXT_LOST"},
        {0x3123, "EGL error 0x3123"},       {0x12, "EGL error 0x0012"},        {0x12345, "EGL error 0x12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessGl gl(failingAt(EglStep::Initialize, std::make_shared<EglLedger>(), c.code));
        std::string error;
        EXPECT_FALSE(gl.create(kWidth, kHeight, &error));
        EXPECT_EQ(error, std::string("the surfaceless EGL display could not be initialised (eglInitialize: ") + c.name +
                             ")");
    }
}

// A context that ends lets go of itself where it is current, and never of
// another context current on the same thread.
TEST(HeadlessGlEnds, OnlyItsOwnContextIsLetGo) {
    const EglCalls system = EglCalls::system();
    HeadlessGl kept;
    std::string error;
    ASSERT_TRUE(kept.create(kWidth, kHeight, &error)) << error;
    const EglCalls::Context current = system.getCurrentContext();
    ASSERT_NE(current, nullptr);
    for (const EglStep step : {EglStep::Initialize, EglStep::CreateSurface, EglStep::Framebuffer}) {
        SCOPED_TRACE(static_cast<int>(step));
        auto ledger = std::make_shared<EglLedger>();
        {
            HeadlessGl failed(failingAt(step, ledger));
            EXPECT_FALSE(failed.create(kWidth, kHeight, &error));
            // One that failed on its frame's buffers was current: the kept one is made so again.
            if (step == EglStep::Framebuffer) {
                ASSERT_TRUE(kept.makeCurrent());
            }
        }
        EXPECT_EQ(system.getCurrentContext(), current) << "the kept context was let go";
        EXPECT_NE(glGetString(GL_VERSION), nullptr);
        EXPECT_EQ(ledger->contexts.load(), 0);
    }
    {
        HeadlessGl other;
        ASSERT_TRUE(other.create(kWidth, kHeight, &error)) << error;
        EXPECT_NE(system.getCurrentContext(), current);
    }
    EXPECT_EQ(system.getCurrentContext(), nullptr) << "an ended context is still current here";
    EXPECT_TRUE(kept.makeCurrent());
    EXPECT_EQ(system.getCurrentContext(), current);
}

// Whether GL draws in software is asked of the context current: with none
// it does not; every test runs on Mesa's software rasteriser
// (LIBGL_ALWAYS_SOFTWARE, cmake/VeltraneTest.cmake).
TEST(HeadlessGlEnds, SoftwareIsToldOfTheCurrentContext) {
    bool withNone = true;
    std::thread([&] { withNone = HeadlessGl::currentIsSoftware(); }).join();
    EXPECT_FALSE(withNone);
    HeadlessGl gl;
    std::string error;
    ASSERT_TRUE(gl.create(kWidth, kHeight, &error)) << error;
    EXPECT_TRUE(HeadlessGl::currentIsSoftware()) << glGetString(GL_RENDERER);
}

// A context takes the calls in use when it is made, on any thread, and keeps
// them: one made before a change goes on with the calls it had.
TEST(EglCallsInUse, AContextTakesTheCallsInUseWhenItIsMade) {
    auto ledger = std::make_shared<EglLedger>();
    EglCalls::setCurrent(failingAt(EglStep::CreateContext, ledger));
    HeadlessGl before;
    std::string error;
    std::thread([&] {
        HeadlessGl elsewhere;
        EXPECT_FALSE(elsewhere.create(kWidth, kHeight, &error));
    }).join();
    EXPECT_EQ(error, "no desktop OpenGL context could be made (eglCreateContext: EGL_BAD_ALLOC)");
    EglCalls::setCurrent(EglCalls::system());
    HeadlessGl after;
    EXPECT_TRUE(after.create(kWidth, kHeight, &error)) << error;
    EXPECT_FALSE(before.create(kWidth, kHeight, &error));
    EXPECT_EQ(ledger->failures.load(), 2);
    OffscreenRenderer renderer;
    EXPECT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
}

}  // namespace
