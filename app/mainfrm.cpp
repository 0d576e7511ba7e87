#include "mainfrm.h"

FW_IMPLEMENT_CLASS(CMainFrame, fw::MdiFrame)

bool CMainFrame::PreCreateWindow(std::uint32_t& style) { return fw::MdiFrame::PreCreateWindow(style) ? true : false; }

int CMainFrame::OnCreate() {
    if (fw::MdiFrame::OnCreate() == -1) return -1;
    return 0;
}
