// The instanced draw is offered exactly where the context has OpenGL 3.3 or
// later: Mesa lets a process choose the version its contexts report (read at
// its first context, so each case runs in a child of its own).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "render/headlessgl.h"
#include "render/instancedspheres.h"

namespace {

enum Outcome { kOffered = 0, kNotOffered = 1, kNoContext = 2, kOtherVersion = 3 };

// In the child: a context of that version, and whether it offers the draw.
[[noreturn]] void probe(const char* version) {
    setenv("MESA_GL_VERSION_OVERRIDE", version, 1);
    HeadlessGl gl;
    if (!gl.create(16, 16, nullptr)) std::_Exit(kNoContext);
    const auto* reported = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!reported || std::string(reported).substr(0, 3) != std::string(version).substr(0, 3)) std::_Exit(kOtherVersion);
    std::_Exit(InstancedSpheres::create() ? kOffered : kNotOffered);
}

TEST(InstancedSpheres, IsOfferedFromOpenGl33On) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const struct {
        const char* version;   // as MESA_GL_VERSION_OVERRIDE takes it
        Outcome expected;
    } cases[] = {
        {"3.3COMPAT", kOffered},   {"4.5COMPAT", kOffered}, {"4.0COMPAT", kOffered},
        {"3.2COMPAT", kNotOffered}, {"3.1", kNotOffered},    {"2.1", kNotOffered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EXIT(probe(c.version), ::testing::ExitedWithCode(c.expected), "");
    }
}

}  // namespace
