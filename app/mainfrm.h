#pragma once

#include "ui/mdiframe.h"

/// The main window.
class CMainFrame : public fw::MdiFrame {
    Q_OBJECT
    FW_DECLARE_CLASS(CMainFrame)
public:
    CMainFrame() = default;
    ~CMainFrame() override = default;

    bool PreCreateWindow(std::uint32_t& style) override;

protected:
    int OnCreate() override;
};
