#pragma once

// Assertions and trace lines of debug builds. Both write the source file and
// line to standard error; release builds compile them away.

namespace fw {
void reportAssertion(const char* expression, const char* file, int line);
void traceLine(const char* file, int line, const char* text);
}  // namespace fw

#ifdef FW_DEBUG
#define FW_ASSERT(expr) ((expr) ? (void)0 : ::fw::reportAssertion(#expr, __FILE__, __LINE__))
#define FW_TRACE(text) ::fw::traceLine(__FILE__, __LINE__, text)
#else
#define FW_ASSERT(expr) ((void)0)
#define FW_TRACE(text) ((void)0)
#endif
