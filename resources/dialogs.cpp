/*
 * Describes the sphere properties dialog and the about box as constant tables: a control is one
 * row of id, kind, position, size, style, extended style and text, and a template row joins the
 * dialog's own style, size, caption and font to its array of controls. dialogs() hands out the
 * template table, which veltraneResources() sets beside the other resource tables. The order of
 * the control rows matters, because an up-down control finds its edit by it. The static_asserts
 * tie named style bits to fixed numbers, so a changed constant stops the build.
 */
#include "resource.h"
#include "resources.h"
#include "styles/windowstyles.h"

// The main frame's style, as the style table names it.
static_assert(MAINFRAME_STYLE == (fw::ws::OverlappedWindow | fw::fws::AddToTitle));

namespace {

using fw::ControlKind;
namespace ws = fw::ws;
namespace ds = fw::ds;
namespace es = fw::es;
namespace ss = fw::ss;
namespace bs = fw::bs;
namespace tbs = fw::tbs;
namespace uds = fw::uds;

// Shared by several labels, the group box and the icon, so a lookup by this id cannot single one
// out; a control that code must reach needs its own number.
constexpr int kNoId = -1;

// The sphere properties dialog: three colour sliders with their read-only
// numbers (each shown through a hidden up-down control whose buddy is the
// edit made just before it), the swatch frame, the radius field, OK, Cancel.
constexpr std::uint32_t kSliderStyle = ws::Child | ws::Visible | ws::TabStop | tbs::NoTicks | tbs::Top;
constexpr std::uint32_t kNumberStyle =
    ws::Child | ws::Visible | ws::Border | ws::TabStop | es::Number | es::ReadOnly | es::AutoHScroll | es::Right;
constexpr std::uint32_t kSpinStyle = ws::Child | uds::AutoBuddy | uds::SetBuddyInt;  // not visible
constexpr std::uint32_t kLabelStyle = ws::Child | ws::Visible | ws::Group | ss::Left;

// Keep each spin row straight after its edit row: a row put between them would become the buddy in
// the edit's place. The rectangles are x, y, width, height: the group box at 4, 5 of 286 by 112
// ends at 290, 117, inside the 300 by 127 dialog and round all the other controls.
const fw::DialogControl kSpherePropControls[] = {
    {IDC_SLIDER_RED, ControlKind::Slider, 40, 18, 99, 11, kSliderStyle, 0, "Slider1"},
    {IDC_SLIDER_GREEN, ControlKind::Slider, 40, 31, 99, 11, kSliderStyle, 0, "Slider1"},
    {IDC_SLIDER_BLUE, ControlKind::Slider, 40, 44, 99, 11, kSliderStyle, 0, "Slider1"},
    {IDC_SWATCH, ControlKind::Static, 204, 14, 76, 95,
     ws::Child | ws::Visible | ws::Border | ss::Sunken | ss::EtchedFrame, ws::ExStaticEdge, ""},
    {IDC_EDIT_RED, ControlKind::Edit, 148, 15, 41, 12, kNumberStyle, 0, ""},
    {IDC_SPIN_RED, ControlKind::UpDown, 183, 16, 11, 12, kSpinStyle, 0, "Spin1"},
    {IDC_EDIT_GREEN, ControlKind::Edit, 148, 29, 41, 12, kNumberStyle, 0, ""},
    {IDC_SPIN_GREEN, ControlKind::UpDown, 184, 28, 11, 12, kSpinStyle, 0, "Spin1"},
    {IDC_EDIT_BLUE, ControlKind::Edit, 148, 42, 41, 12, kNumberStyle, 0, ""},
    {IDC_SPIN_BLUE, ControlKind::UpDown, 183, 42, 11, 12, kSpinStyle, 0, "Spin1"},
    {IDOK_BUTTON, ControlKind::Button, 147, 74, 43, 14, ws::Child | ws::Visible | ws::TabStop | bs::DefPushButton, 0,
     "OK"},
    {IDCANCEL_BUTTON, ControlKind::Button, 148, 97, 43, 14, ws::Child | ws::Visible | ws::TabStop | bs::PushButton, 0,
     "Cancel"},
    {kNoId, ControlKind::Static, 16, 19, 16, 8, kLabelStyle, 0, "Red:"},
    {kNoId, ControlKind::Static, 16, 32, 22, 8, kLabelStyle, 0, "Green:"},
    {kNoId, ControlKind::Static, 16, 45, 17, 8, kLabelStyle, 0, "Blue:"},
    {kNoId, ControlKind::GroupBox, 4, 5, 286, 112, ws::Child | ws::Visible | bs::GroupBox, 0, ""},
    {kNoId, ControlKind::Static, 28, 76, 29, 10, kLabelStyle, 0, "Radius:"},
    {IDC_RADIUS, ControlKind::Edit, 68, 74, 50, 15,
     ws::Child | ws::Visible | ws::Border | ws::TabStop | es::AutoHScroll, 0, ""},
};

// The about box: the application's icon, name and version, and OK. The icon
// is icon 128 in its 32-pixel rendering, which keeps its transparent parts.
const char* const kAboutIcon = ":/desktop/icons/hicolor/32x32/apps/veltrane.png";
// In the icon's row the text field holds an image path, not a caption.
const fw::DialogControl kAboutControls[] = {
    {kNoId, ControlKind::Icon, 11, 17, 20, 20, ws::Child | ws::Visible | ss::Icon, 0, kAboutIcon},
    {kNoId, ControlKind::Static, 40, 10, 119, 8, ws::Child | ws::Visible | ws::Group | ss::NoPrefix, 0,
     "Veltrane Version 1.0"},
    {kNoId, ControlKind::Static, 40, 25, 119, 8, ws::Child | ws::Visible | ws::Group, 0,
     "A wire-frame editor of sphere scenes"},
    {IDOK_BUTTON, ControlKind::Button, 178, 7, 50, 16,
     ws::Child | ws::Visible | ws::TabStop | ws::Group | bs::DefPushButton, 0, "OK"},
};

// The zeros after the style are the extended style and the position x, y; then come width and
// height. Only the about box sets FixedSys, the bit 0x08, so its style is 0x80C800C8 and the
// other's 0x80C800C0.
const fw::DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, ws::Popup | ws::Caption | ws::SysMenu | ds::ModalFrame | ds::SetFont | ds::FixedSys, 0, 0, 0, 235,
     55, "About Veltrane", "MS Shell Dlg", 8, kAboutControls},
    {IDD_SPHEREPROP, ws::Popup | ws::Caption | ws::SysMenu | ds::ModalFrame | ds::SetFont, 0, 0, 0, 300, 127,
     " Dialog Property", "MS Sans Serif", 8, kSpherePropControls},
};

// The styles of the templates, as they are known.
static_assert((ws::Popup | ws::Caption | ws::SysMenu | ds::ModalFrame | ds::SetFont | ds::FixedSys) == 0x80C800C8);
// These repeat the about box's style expressions instead of reading its rows, so a style changed
// in a row has to be changed here too. Child 0x40000000 and Visible 0x10000000 make 0x50000000, to
// which the icon style adds 3.
static_assert((ws::Child | ws::Visible | ss::Icon) == 0x50000003);
static_assert((ws::Child | ws::Visible | ws::Group | ss::NoPrefix) == 0x50020080);
static_assert((ws::Child | ws::Visible | ws::Group) == 0x50020000);
// Group adds 0x20000, TabStop 0x10000 and DefPushButton 1 to 0x50000000.
static_assert((ws::Child | ws::Visible | ws::TabStop | ws::Group | bs::DefPushButton) == 0x50030001);

}  // namespace

std::span<const fw::DialogTemplate> veltrane_resources::dialogs() { return kDialogs; }
