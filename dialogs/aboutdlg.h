#pragma once

#include "ui/dialogs/dialog.h"

/// Help > About: the application's icon, name and version, and OK. It has
/// no behaviour beyond the framework dialog's; OK, Enter, Escape and the
/// close box end it.
class CAboutDlg : public fw::Dialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
};
