#include "aboutdlg.h"

#include "resources/resource.h"

CAboutDlg::CAboutDlg() : fw::Dialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() = default;

// No control is bound to a member.
void CAboutDlg::DoDataExchange(fw::DataExchange& dx) { fw::Dialog::DoDataExchange(dx); }
