// What a developer reads on standard error: assertions and trace lines with
// their place, one line each, there at once even when standard error is a
// fully buffered file; an object's dump; and the run-time class query.
#include "core/debug.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/object.h"
#include "core/runtimeclass.h"
#include "testitems.h"

namespace {

struct ChildOutcome {
    std::string err;       // what reached standard error's descriptor
    bool aborted = false;  // ended by SIGABRT
    int status = -1;       // its exit status, when it exited
};

// Runs `body` in a child process whose standard error is a pipe, fully
// buffered by stdio as a file is; the child then closes the pipe and exits:
// only what the body itself sent out arrives.
ChildOutcome inChild(const std::function<void()>& body) {
    ChildOutcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return outcome;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[1]);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);  // an abort leaves no core file behind
        static char buffer[4096];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        body();
        ::close(STDERR_FILENO);  // what is still buffered goes nowhere
        std::exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        ADD_FAILURE() << "no child";
        return outcome;
    }
    char chunk[256];
    ssize_t n = 0;
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) outcome.err.append(chunk, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid) {
        outcome.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
        if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    }
    return outcome;
}

TEST(Debug, ATraceLineEndsWithOneLineBreakAndArrivesAtOnce) {
    // An empty text that follows a line break in memory, as the end of a longer one.
    static const char kEndOfLine[] = "line\n";
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"text", "view.cpp(7): text\n"},
        {"text\n", "view.cpp(7): text\n"},
        {"\n", "view.cpp(7): \n"},
        {"", "view.cpp(7): \n"},
        {kEndOfLine + 5, "view.cpp(7): \n"},
        {"two\nlines", "view.cpp(7): two\nlines\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ChildOutcome o = inChild([&] { fw::traceLine("view.cpp", 7, c.text); });
        EXPECT_EQ(o.err, c.line);
        EXPECT_EQ(o.status, 0);
    }
}

TEST(Debug, AFailedAssertionSaysWhereAndStopsTheProgramUnlessAskedNotTo) {
    const ChildOutcome stopped = inChild([] {
        ::unsetenv("FW_ASSERT_CONTINUE");
        fw::reportAssertion("count > 0", "scene.cpp", 12);
    });
    EXPECT_TRUE(stopped.aborted);
    EXPECT_EQ(stopped.err, "scene.cpp(12): assertion failed: count > 0\n");

    const ChildOutcome going = inChild([] {
        ::setenv("FW_ASSERT_CONTINUE", "1", 1);
        fw::reportAssertion("count > 0", "scene.cpp", 12);
    });
    EXPECT_FALSE(going.aborted);
    EXPECT_EQ(going.status, 0);
    EXPECT_EQ(going.err, "scene.cpp(12): assertion failed: count > 0\n");
}

TEST(Debug, ADumpNamesTheClassAndTheAddress) {
    const fw::Object object;
    const TestItem item;
    const struct {
        const fw::Object* object;
        const char* name;
    } cases[] = {{&object, "Object"}, {&item, "TestItem"}};
    for (const auto& c : cases) {
        char expected[128];
        std::snprintf(expected, sizeof expected, "a %s at %p\n", c.name, static_cast<const void*>(c.object));
        const ChildOutcome o = inChild([&] {
            c.object->Dump();
            std::fflush(stderr);
        });
        EXPECT_EQ(o.err, expected);
    }
}

TEST(RuntimeClass, AClassIsDerivedFromItselfAndItsBasesOnly) {
    const fw::RuntimeClass shape{"Shape", fw::RuntimeClass::kNotStored, nullptr, &fw::Object::classRecord};
    const fw::RuntimeClass ball{"Ball", fw::RuntimeClass::kNotStored, nullptr, &shape};
    const fw::RuntimeClass light{"Light", fw::RuntimeClass::kNotStored, nullptr, &fw::Object::classRecord};
    const struct {
        const fw::RuntimeClass* cls;
        const fw::RuntimeClass* other;
        bool derived;
    } cases[] = {
        {&ball, &ball, true},   {&ball, &shape, true},  {&ball, &fw::Object::classRecord, true},
        {&shape, &ball, false}, {&ball, &light, false}, {&light, &shape, false},
        {&fw::Object::classRecord, &shape, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls->name) + " of " + c.other->name);
        EXPECT_EQ(c.cls->isDerivedFrom(c.other), c.derived);
    }
}

}  // namespace
