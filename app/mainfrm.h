#pragma once

#include "ui/windows/mdiframe.h"
#include "ui/commands/statusbar.h"
#include "ui/commands/toolbar.h"

/// The main window: the frame of the document windows, with a dockable
/// toolbar and a status bar.
class CMainFrame : public fw::MdiFrame {
    Q_OBJECT
    FW_DECLARE_CLASS(CMainFrame)
public:
    explicit CMainFrame(fw::AppServices& services) : fw::MdiFrame(services) {}
    ~CMainFrame() override = default;

    /// Kept: the main frame's own pre-create step, which changes nothing.
    bool PreCreateWindow(std::uint32_t& style) override;

protected:
    /// Adds the toolbar and the status bar; -1 when either cannot be made.
    int OnCreate() override;

    fw::StatusBar m_statusBar;
    fw::ToolBar m_toolBar;
};
