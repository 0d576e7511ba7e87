#pragma once

#include <cstddef>

/// The bytes the program holds on the heap right now: the sanitizer
/// allocator's own count in a sanitizer build (which replaces malloc),
/// malloc's statistics otherwise.
std::size_t heapBytesInUse();

/// In a build with the leak checker, looks for leaked blocks now and reports
/// them on standard error (past the suppressions); false when it found none
/// or the build has no leak checker.
bool leaksFoundNow();
