#pragma once

#include <cstdint>

// The style bits of the frame's control bars (toolbar and status bar), with
// the values the bars' creation records carry, and the toolbar's own button
// style. The bars read them in their Create functions.
namespace fw::cbrs {
inline constexpr std::uint32_t AlignLeft = 0x1000;
inline constexpr std::uint32_t AlignTop = 0x2000;
inline constexpr std::uint32_t AlignRight = 0x4000;
inline constexpr std::uint32_t AlignBottom = 0x8000;
inline constexpr std::uint32_t AlignAny = AlignLeft | AlignTop | AlignRight | AlignBottom;
inline constexpr std::uint32_t BorderTop = 0x0200;
inline constexpr std::uint32_t BorderBottom = 0x0800;
inline constexpr std::uint32_t Gripper = 0x00400000;  // the user drags the bar by it
inline constexpr std::uint32_t FlyBy = 0x0020;        // prompts in the message pane under the mouse
inline constexpr std::uint32_t Tooltips = 0x0010;     // buttons show their tooltips
inline constexpr std::uint32_t SizeDynamic = 0x0004;  // a floating bar may be reshaped
}  // namespace fw::cbrs

namespace fw::tbstyle {
inline constexpr std::uint32_t Flat = 0x0800;  // flat buttons that rise under the mouse
}  // namespace fw::tbstyle

namespace fw {
/// The Qt property that carries a control bar's child id; the View menu's
/// show and hide commands find the bar whose id equals the command.
inline constexpr char ControlBarIdProperty[] = "fwControlBarId";
}  // namespace fw
