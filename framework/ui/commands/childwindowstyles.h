#pragma once

#include <cstdint>

// The window style bits that the program's own windows name when they are
// made: a view's clipping in its PreCreateWindow, a bar's child window in
// its Create. They are values of the style table (styles/windowstyles.h),
// which only the resources and the framework see; toolbar.cpp checks that
// they agree.
namespace fw::childws {
inline constexpr std::uint32_t Child = 0x40000000;
inline constexpr std::uint32_t Visible = 0x10000000;
inline constexpr std::uint32_t ClipSiblings = 0x04000000;
inline constexpr std::uint32_t ClipChildren = 0x02000000;
}  // namespace fw::childws
