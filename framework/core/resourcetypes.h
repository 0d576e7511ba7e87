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
/// The name a screen reader gives a toolbar button whose command has no
/// words of its own (no prompt, no tooltip).
struct ButtonName {
    int command;
    const char* name;
};

struct ToolBarResource {
    int id;
    int version;
    int buttonWidth;
    int buttonHeight;
    const char* bitmap;   // Qt resource path of the image strip
    std::span<const int> commands;
    std::span<const ButtonName> spokenNames = {};
};

enum class ControlKind { Slider, UpDown, Edit, Static, Button, GroupBox, Icon };

/// One control of a dialog template; geometry in dialog units. Its style
/// bits are named in styles/windowstyles.h.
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
