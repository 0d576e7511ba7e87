#pragma once

#include <cstdint>

// The window, dialog and control style bits, with the values the resource
// templates carry: the vocabulary that resources/ writes and the framework's
// window layer reads. Nothing below them needs it.

namespace fw {

namespace ws {
inline constexpr std::uint32_t Popup = 0x80000000;
inline constexpr std::uint32_t Child = 0x40000000;
inline constexpr std::uint32_t Visible = 0x10000000;
inline constexpr std::uint32_t Caption = 0x00C00000;
inline constexpr std::uint32_t Border = 0x00800000;
inline constexpr std::uint32_t SysMenu = 0x00080000;
inline constexpr std::uint32_t ThickFrame = 0x00040000;
inline constexpr std::uint32_t Group = 0x00020000;
inline constexpr std::uint32_t TabStop = 0x00010000;
inline constexpr std::uint32_t MinimizeBox = 0x00020000;
inline constexpr std::uint32_t MaximizeBox = 0x00010000;
inline constexpr std::uint32_t ClipSiblings = 0x04000000;
inline constexpr std::uint32_t ClipChildren = 0x02000000;
inline constexpr std::uint32_t ExStaticEdge = 0x00020000;   // extended style
// A main window with caption, system menu, sizing border and both boxes.
inline constexpr std::uint32_t OverlappedWindow = Caption | SysMenu | ThickFrame | MinimizeBox | MaximizeBox;
}  // namespace ws

namespace fws {  // frames
// The frame's caption carries the active document's title after its own.
inline constexpr std::uint32_t AddToTitle = 0x00008000;
}  // namespace fws

namespace ds {
inline constexpr std::uint32_t ModalFrame = 0x0080;
inline constexpr std::uint32_t SetFont = 0x0040;
inline constexpr std::uint32_t FixedSys = 0x0008;
}  // namespace ds

namespace es {   // edits
inline constexpr std::uint32_t Right = 0x0002;
inline constexpr std::uint32_t AutoHScroll = 0x0080;
inline constexpr std::uint32_t ReadOnly = 0x0800;
inline constexpr std::uint32_t Number = 0x2000;
}  // namespace es

namespace ss {   // statics
inline constexpr std::uint32_t Left = 0x0000;
inline constexpr std::uint32_t Icon = 0x0003;
inline constexpr std::uint32_t EtchedFrame = 0x0012;
inline constexpr std::uint32_t NoPrefix = 0x0080;
inline constexpr std::uint32_t Sunken = 0x1000;
}  // namespace ss

namespace bs {   // buttons
inline constexpr std::uint32_t PushButton = 0x0000;
inline constexpr std::uint32_t DefPushButton = 0x0001;
inline constexpr std::uint32_t GroupBox = 0x0007;
}  // namespace bs

namespace tbs {  // sliders
inline constexpr std::uint32_t Top = 0x0004;
inline constexpr std::uint32_t NoTicks = 0x0010;
}  // namespace tbs

namespace uds {  // up-downs
inline constexpr std::uint32_t SetBuddyInt = 0x0002;
inline constexpr std::uint32_t AutoBuddy = 0x0010;
}  // namespace uds

}  // namespace fw
