#pragma once

// Whether this build runs under AddressSanitizer: gcc defines
// __SANITIZE_ADDRESS__, clang answers __has_feature(address_sanitizer).
// FW_ADDRESS_SANITIZER is 1 or 0 for the preprocessor (to include the
// sanitizer's own interface), fw::kAddressSanitizer the same for code.
#if defined(__SANITIZE_ADDRESS__)
#define FW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FW_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef FW_ADDRESS_SANITIZER
#define FW_ADDRESS_SANITIZER 0
#endif

namespace fw {
inline constexpr bool kAddressSanitizer = FW_ADDRESS_SANITIZER != 0;
}  // namespace fw
