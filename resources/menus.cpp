/*
 * Lays out the two menu bars as flat lists of entries, in which nesting is expressed by order
 * alone: what stands between a popup entry and its endPopup belongs to that popup. The small
 * constexpr builders fill in the entries, and menus() returns the table that pairs each list with
 * its resource id.
 */
#include "resource.h"
#include "resources.h"

namespace {

using fw::MenuEntry;
using Kind = fw::MenuEntryKind;

// Each popup needs its own endPopup, or the entries that follow would land inside it. It carries
// id 0, as it is no command. An ampersand in a text marks the next letter as the mnemonic.
constexpr MenuEntry popup(const char* text) { return {Kind::Popup, 0, text}; }
// What follows the tab in a text is only shown; the key itself works through the table in
// accelerators.cpp, so change both together.
constexpr MenuEntry item(int id, const char* text) { return {Kind::Item, id, text}; }
// The fourth field, true here, grays the item; the other builders leave it at its default.
constexpr MenuEntry grayedItem(int id, const char* text) { return {Kind::Item, id, text, true}; }
constexpr MenuEntry separator() { return {Kind::Separator}; }
constexpr MenuEntry endPopup() { return {Kind::EndPopup}; }

// clang-format off
// Shown while no document window is open.
constexpr MenuEntry kMainFrameMenu[] = {
    popup("&File"),
        item(ID_FILE_NEW, "&New\tCtrl+N"),
        item(ID_FILE_OPEN, "&Open...\tCtrl+O"),
        separator(),
        grayedItem(ID_FILE_MRU_FILE1, "Recent File"),
        separator(),
        item(ID_FILE_CLOSE, "&Close"),
        item(ID_APP_EXIT, "E&xit"),
    endPopup(),
    popup("&View"),
        item(ID_VIEW_TOOLBAR, "&Toolbar"),
        item(ID_VIEW_STATUS_BAR, "&Status Bar"),
    endPopup(),
    popup("&Help"),
        item(ID_APP_ABOUT, "&About Veltrane..."),
    endPopup(),
};

// Shown while a document window is active; the framework appends the list of
// open document windows to the Window menu.
constexpr MenuEntry kDocumentMenu[] = {
    popup("&File"),
        item(ID_FILE_NEW, "&New\tCtrl+N"),
        item(ID_FILE_OPEN, "&Open...\tCtrl+O"),
        item(ID_FILE_CLOSE, "&Close"),
        item(ID_FILE_SAVE, "&Save\tCtrl+S"),
        item(ID_FILE_SAVE_AS, "Save &As..."),
        separator(),
        grayedItem(ID_FILE_MRU_FILE1, "Recent File"),
        separator(),
        item(ID_APP_EXIT, "E&xit"),
    endPopup(),
    popup("&Edit"),
        item(ID_EDIT_PROPERTIES, "Properties"),
    endPopup(),
    popup("&View"),
        item(ID_VIEW_TOOLBAR, "&Toolbar"),
        item(ID_VIEW_STATUS_BAR, "&Status Bar"),
    endPopup(),
    popup("&Window"),
        item(ID_WINDOW_NEW, "&New Window"),
        item(ID_WINDOW_CASCADE, "&Cascade"),
        item(ID_WINDOW_TILE_HORZ, "&Tile"),
        item(ID_WINDOW_ARRANGE, "&Arrange Icons"),
    endPopup(),
    popup("&Help"),
        item(ID_APP_ABOUT, "&About Veltrane..."),
    endPopup(),
};

// clang-format on

const fw::MenuResource kMenus[] = {
    {IDR_MAINFRAME, kMainFrameMenu},
    {IDR_VELTRANETYPE, kDocumentMenu},
};

}  // namespace

// The span refers to a static array, so it stays valid while the program runs.
std::span<const fw::MenuResource> veltrane_resources::menus() { return kMenus; }
