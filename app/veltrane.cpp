#include "veltrane.h"

#include <cstdio>

#include "childfrm.h"
#include "mainfrm.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "scene/veltranedoc.h"
#include "ui/doctemplate.h"
#include "view/veltraneview.h"

namespace {
const char* const kCompanyKey = "Local AppWizard-Generated Applications";
constexpr int kRecentFileCount = 4;
}  // namespace

// The one application object, made during static initialisation.
CVeltraneApp theApp;

CVeltraneApp::CVeltraneApp() {
    fw::setResources(&veltraneResources());
    commands.on(ID_FILE_NEW, &CVeltraneApp::OnFileNew);
    commands.on(ID_FILE_OPEN, &CVeltraneApp::OnFileOpen);
    commands.on(ID_APP_ABOUT, &CVeltraneApp::OnAppAbout);
}

bool CVeltraneApp::InitInstance() {
    const fw::CommandLineInfo cmdInfo = ParseCommandLine();
    if (cmdInfo.action == fw::CommandLineInfo::PrintHelp || cmdInfo.action == fw::CommandLineInfo::Invalid) {
        if (cmdInfo.action == fw::CommandLineInfo::Invalid) std::fprintf(stderr, "veltrane: %s\n", qPrintable(cmdInfo.error));
        std::fprintf(cmdInfo.action == fw::CommandLineInfo::Invalid ? stderr : stdout,
                     "Usage: veltrane [FILE.vlt]\n       veltrane --version\n");
        return false;
    }

    SetRegistryKey(QString::fromUtf8(kCompanyKey));
    LoadStdProfileSettings(kRecentFileCount);

    AddDocTemplate(new fw::DocTemplate(IDR_VELTRANETYPE, &CVeltraneDoc::classRecord, &CChildFrame::classRecord,
                                       &CVeltraneView::classRecord));

    auto* mainFrame = new CMainFrame;
    if (!mainFrame->LoadFrame(IDR_MAINFRAME, MAINFRAME_STYLE)) {
        delete mainFrame;
        return false;
    }
    setMainFrame(mainFrame);

    // Dropped files, open requests from the desktop and the registration of
    // the document type come here, before the command line is carried out.

    if (!ProcessShellCommand(cmdInfo)) return false;

    mainFrame->show();
    mainFrame->update();
    return true;
}

void CVeltraneApp::OnAppAbout() {
    // Comes with the about box.
}
