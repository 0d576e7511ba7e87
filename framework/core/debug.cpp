/*
 * Failed checks and trace lines go to standard error and are flushed at once, so the text is out
 * before an abort ends the process.
 */
#include "debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fw {

void reportAssertion(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "%s(%d): assertion failed: %s\n", file, line, expression);
    std::fflush(stderr);
    // Tests may ask for a report without the abort.
    if (!std::getenv("FW_ASSERT_CONTINUE")) std::abort();
}

void traceLine(const char* file, int line, const char* text) {
    const std::size_t n = std::strlen(text);
    // Text that already ends in a newline gets no second one.
    const bool ends = n > 0 && text[n - 1] == '\n';
    std::fprintf(stderr, "%s(%d): %s%s", file, line, text, ends ? "" : "\n");
    std::fflush(stderr);
}

}  // namespace fw
