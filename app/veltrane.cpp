#include "veltrane.h"

#include <QCoreApplication>
#include <QOpenGLWidget>
#include <QTimer>
#include <cstdio>

#include "childfrm.h"
#include "dialogs/aboutdlg.h"
#include "mainfrm.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "scene/veltranedoc.h"
#include "ui/desktop/desktopintegration.h"
#include "ui/documents/doctemplate.h"
#include "ui/documents/glformat.h"
#include "ui/commands/resourceicons.h"
#include "ui/application/singleinstance.h"
#include "ui/application/versiontext.h"
#include "view/veltraneview.h"

namespace {
const char* const kProgramName = "veltrane";
const char* const kCompanyKey = "Local AppWizard-Generated Applications";
constexpr int kRecentFileCount = 4;
}  // namespace

// The one application object, made during static initialisation.
CVeltraneApp theApp;

CVeltraneApp::CVeltraneApp() {
    fw::setResources(&veltraneResources());
    fw::setIconLocator(&veltrane_resources::iconPath);
    commands.on(ID_FILE_NEW, &CVeltraneApp::OnFileNew);
    commands.on(ID_FILE_OPEN, &CVeltraneApp::OnFileOpen);
    commands.on(ID_APP_ABOUT, &CVeltraneApp::OnAppAbout);
}

bool CVeltraneApp::InitInstance() {
    initVeltraneResources();
    const fw::CommandLineInfo cmdInfo = ParseCommandLine();
    const fw::FileArgument fileArgument{QString::fromUtf8(fw::findString(IDS_FILE_ARGUMENT)),
                                        QString::fromUtf8(fw::findString(IDS_FILE_ARGUMENT_HELP))};
    if (cmdInfo.action == fw::CommandLineInfo::PrintVersion) {
        if (const fw::VersionResource* version = fw::resources().version)
            std::fputs(qPrintable(fw::versionText(*version)), stdout);
        setStartUpExitStatus(0);
        return false;
    }
    if (cmdInfo.action == fw::CommandLineInfo::PrintHelp) {
        const fw::VersionResource* version = fw::resources().version;
        const QString help =
            fw::CommandLineInfo::helpText(kProgramName, version ? version->fileDescription : "", fileArgument);
        std::fputs(qPrintable(help), stdout);
        setStartUpExitStatus(0);
        return false;
    }
    if (cmdInfo.action == fw::CommandLineInfo::Invalid) {
        std::fprintf(stderr, "%s: %s\n%s", kProgramName, qPrintable(cmdInfo.error),
                     qPrintable(fw::CommandLineInfo::usageText(kProgramName, fileArgument)));
        setStartUpExitStatus(fw::CommandLineInfo::kUsageErrorStatus);
        return false;
    }

    // The scene view's pixel format is chosen on a thread of its own while
    // the main window is built: its trial context, and with the first one the
    // start of the GL driver, then cost the start nothing. The view then
    // finds the format chosen.
    fw::FormatTrial viewFormat(CVeltraneView::pixelFormatRequest());

    SetRegistryKey(QString::fromUtf8(kCompanyKey));
    LoadStdProfileSettings(kRecentFileCount);

    auto* docTemplate = new fw::DocTemplate(IDR_VELTRANETYPE, &CVeltraneDoc::classRecord, &CChildFrame::classRecord,
                                            &CVeltraneView::classRecord);
    AddDocTemplate(docTemplate);

    auto* mainFrame = new CMainFrame(*this);
    if (!mainFrame->LoadFrame(IDR_MAINFRAME, MAINFRAME_STYLE)) {
        delete mainFrame;
        return false;
    }
    setMainFrame(mainFrame);

    // Files dropped on the main window open as documents.
    mainFrame->DragAcceptFiles();
    // Open requests from the desktop: with a file named while this user's
    // instance runs, the file goes to that instance and this start ends.
    if (!fw::EnableShellOpen(*this, cmdInfo)) {
        setStartUpExitStatus(0);
        return false;
    }
    // Before anything may show a window (the recovery question) or make a
    // GL widget, the trial is over: GL is never started on two threads at once.
    viewFormat.wait();
    // Copies of unsaved changes, kept while the program runs; those a run
    // that died left behind are offered before the command line is acted on.
    // Scenes recovered take the place of the new scene of a plain start, and
    // keep the program running should the named file not open.
    const int recovered = EnableRecovery();
    const bool plainStart = cmdInfo.action == fw::CommandLineInfo::FileNew;
    if (!(recovered > 0 && plainStart) && !ProcessShellCommand(cmdInfo) && recovered == 0) return false;

    mainFrame->show();
    mainFrame->update();

    // The document type, registered with the desktop from its string. It
    // reads and writes files that the first picture does not need: it runs
    // once the scene view has presented its first frame.
    // Not when an installed copy of the program has registered it for everyone.
    const auto registerDocumentType = [this, docTemplate] {
        const QString icons = QString::fromUtf8(veltrane_resources::DesktopDataRoot) + QStringLiteral("/icons");
        fw::registerDocumentType(
            fw::registrationFor(*docTemplate, appName().toLower(), QString::fromUtf8(veltrane_resources::DesktopId),
                                QCoreApplication::applicationFilePath(),
                                QString::fromUtf8(veltrane_resources::DesktopEntryPath), icons),
            fw::userDataDir(), fw::systemDataDirs());
    };
    if (auto* view = qobject_cast<QOpenGLWidget*>(mainFrame->activeView())) {
        QObject::connect(
            view, &QOpenGLWidget::frameSwapped, mainFrame,
            [mainFrame, registerDocumentType] { QTimer::singleShot(0, mainFrame, registerDocumentType); },
            Qt::SingleShotConnection);
    } else {
        QTimer::singleShot(0, mainFrame, registerDocumentType);
    }
    return true;
}

void CVeltraneApp::OnAppAbout() {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
