/*
 * Builds the main window's bars while the window itself is being made. The base frame's step runs
 * first, then the toolbar is created and loaded, then the status bar gets its panes, and last the
 * toolbar is docked. A failure at any of the first three steps returns -1, which abandons the
 * window.
 */
#include "mainfrm.h"

#include "core/debug.h"
#include "core/resourcetypes.h"
#include "resources/resource.h"
#include "ui/commands/childwindowstyles.h"
#include "ui/commands/controlbarstyles.h"

FW_IMPLEMENT_CLASS(CMainFrame, fw::MdiFrame)

namespace {
// The bars' styles, bit by bit.
constexpr std::uint32_t kToolBarControlStyle = fw::tbstyle::Flat;
constexpr std::uint32_t kToolBarStyle = fw::childws::Child | fw::childws::Visible | fw::cbrs::Gripper |
                                        fw::cbrs::AlignTop | fw::cbrs::BorderBottom | fw::cbrs::FlyBy |
                                        fw::cbrs::Tooltips | fw::cbrs::SizeDynamic;
constexpr std::uint32_t kStatusBarStyle =
    fw::childws::Child | fw::childws::Visible | fw::cbrs::AlignBottom | fw::cbrs::BorderTop;
constexpr QMargins kToolBarBorders(0, 0, 0, 0);

// The status bar's panes: the message pane, then the lock-key indicators.
constexpr int kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
}  // namespace

bool CMainFrame::PreCreateWindow(std::uint32_t& style) { return fw::MdiFrame::PreCreateWindow(style); }

int CMainFrame::OnCreate() {
    if (fw::MdiFrame::OnCreate() == -1) return -1;

    // The buttons are loaded only into a toolbar that was created, since || stops at the first
    // failure.
    if (!m_toolBar.CreateEx(this, kToolBarControlStyle, kToolBarStyle, kToolBarBorders, IDW_TOOLBAR) ||
        !m_toolBar.LoadToolBar(IDR_MAINFRAME)) {
        FW_TRACE("Failed to create toolbar\n");
        return -1;
    }

    if (!m_statusBar.Create(this, kStatusBarStyle, IDW_STATUS_BAR) || !m_statusBar.SetIndicators(kIndicators)) {
        FW_TRACE("Failed to create status bar\n");
        return -1;
    }

    // Bar and frame both accept docking on any side before the bar is docked.
    m_toolBar.EnableDocking(fw::cbrs::AlignAny);
    EnableDocking(fw::cbrs::AlignAny);
    DockControlBar(&m_toolBar);
    return 0;
}
