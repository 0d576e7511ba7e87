#pragma once

#include "ui/documents/mdichild.h"

/// The frame of one document window.
class CChildFrame : public fw::MdiChild {
    Q_OBJECT
    FW_DECLARE_CLASS(CChildFrame)
public:
    CChildFrame() = default;
    ~CChildFrame() override = default;

    /// Kept: the child frame's own pre-create step, which changes nothing.
    bool PreCreateWindow(std::uint32_t& style) override;
};
