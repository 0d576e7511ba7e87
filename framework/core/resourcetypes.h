#pragma once

#include <cstdint>
#include <span>

// The shapes of the program's resources. The tables themselves are data in
// resources/; the framework turns them into menus, shortcuts, bars and dialogs.

namespace fw {

struct StringResource {
    int id;
    const char* text;
};

enum class MenuEntryKind { Popup, Item, Separator, EndPopup };

/// One line of a menu resource. A Popup opens a submenu that the matching
/// EndPopup closes; the text carries its mnemonic ("&File") and, after a tab,
/// its shortcut text.
struct MenuEntry {
    MenuEntryKind kind;
    int id = 0;
    const char* text = nullptr;
    bool grayed = false;
};

struct MenuResource {
    int id;
    std::span<const MenuEntry> entries;
};

/// A key and the command it sends; keys in QKeySequence's portable text form.
struct AcceleratorEntry {
    const char* keys;
    int command;
};

struct AcceleratorResource {
    int id;
    std::span<const AcceleratorEntry> entries;
};

/// A toolbar: the image strip and the buttons in order; command 0 is a separator.
struct ToolBarResource {
    int id;
    int version;
    int buttonWidth;
    int buttonHeight;
    const char* bitmap;   // Qt resource path of the image strip
    std::span<const int> commands;
};

// Window and control style bits, with the values the templates carry.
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
}  // namespace ws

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

enum class ControlKind { Slider, UpDown, Edit, Static, Button, GroupBox, Icon };

/// One control of a dialog template; geometry in dialog units.
struct DialogControl {
    int id;   // -1: no id of its own
    ControlKind kind;
    int x, y, cx, cy;
    std::uint32_t style;
    std::uint32_t exStyle;
    const char* text;   // for an icon: the Qt resource path of the image
};

struct DialogTemplate {
    int id;
    std::uint32_t style;
    std::uint32_t exStyle;
    int x, y, cx, cy;
    const char* caption;
    const char* fontName;
    int fontPoints;
    std::span<const DialogControl> controls;
};

/// The version block.
struct VersionResource {
    const char* fileVersion;
    const char* productVersion;
    const char* companyName;
    const char* fileDescription;
    const char* internalName;
    const char* originalFilename;
    const char* productName;
    const char* legalCopyright;
};

/// Everything the framework needs from the program's resources.
struct ResourceTables {
    std::span<const StringResource> strings;
    std::span<const MenuResource> menus;
    std::span<const AcceleratorResource> accelerators;
    std::span<const ToolBarResource> toolbars;
    std::span<const DialogTemplate> dialogs;
    const VersionResource* version = nullptr;
};

/// The program's tables, set once at start-up; lookups return null (or an
/// empty text) for an id that is not there.
void setResources(const ResourceTables* tables);
const ResourceTables& resources();
const char* findString(int id);
const MenuResource* findMenu(int id);
const AcceleratorResource* findAccelerators(int id);
const ToolBarResource* findToolBar(int id);
const DialogTemplate* findDialog(int id);

}  // namespace fw
