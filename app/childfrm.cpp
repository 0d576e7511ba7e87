/*
 * Registers the document window's frame class and forwards its pre-create step to the base.
 */
#include "childfrm.h"

FW_IMPLEMENT_DYNCREATE(CChildFrame, fw::MdiChild)

bool CChildFrame::PreCreateWindow(std::uint32_t& style) { return fw::MdiChild::PreCreateWindow(style); }
