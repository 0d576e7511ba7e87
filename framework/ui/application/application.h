#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "commandline.h"
#include "core/commandtarget.h"
#include "core/notice.h"
#include "ui/desktop/recoveryhost.h"
#include "ui/documents/appservices.h"
#include "ui/documents/recentfiles.h"

class QSettings;
class QTemporaryDir;

namespace fw {

class DocTemplate;
class Document;
class FileNamePrompt;
class MdiChild;
class MdiFrame;
class RecoveryCopies;

/// The application object: there is one, made during static initialisation.
/// Run() makes the Qt application, calls InitInstance once and, when that
/// succeeds, runs the event loop. It keeps the settings, the recent-file
/// list and the document templates, and answers the file commands. Its
/// frame, templates and windows reach it as AppServices, handed to them
/// when they are made.
class Application : public CommandTarget, public AppServices, public RecoveryHost {
public:
    Application();
    ~Application() override;
    /// The one application, for main(); everything else is handed it.
    static Application* instance() { return instance_; }

    /// Start-up; false ends the program before the event loop.
    virtual bool InitInstance() = 0;
    virtual int ExitInstance() { return 0; }
    /// The program's main: returns its exit status.
    int Run(int argc, char** argv);
    /// Start-up inside an existing Qt application: InitInstance with these
    /// arguments (the program name left out). Run uses it; so do tests.
    bool start(const QStringList& arguments);
    /// Closes every document without asking and destroys the windows.
    void shutdown();

    /// The application's name, from the title string.
    QString appName() const override;
    /// The program's exit status when start-up ends it (1 unless start-up
    /// sets it, as for a printed version or a file handed to another instance).
    void setStartUpExitStatus(int status) { startUpExitStatus_ = status; }

    // Services for start-up.
    void SetRegistryKey(const QString& company);
    void LoadStdProfileSettings(int recentFileCount);
    /// Keeps the template and hands it the application's services (and the
    /// main frame, once there is one).
    void AddDocTemplate(DocTemplate* docTemplate);
    /// The main window, made with this application's services; the
    /// templates put their windows into it.
    void setMainFrame(MdiFrame* frame);
    MdiFrame* mainFrame() const override { return mainFrame_; }
    CommandLineInfo ParseCommandLine() const;
    /// Starts keeping recovery copies of modified documents and offers those
    /// that a run which died left behind; returns the number of documents
    /// recovered. Call before the command line is acted on.
    int EnableRecovery();
    RecoveryCopies* recovery() const { return recovery_.get(); }
    /// New document or open the named file; false when that failed.
    bool ProcessShellCommand(const CommandLineInfo& info);

    // The standard file commands.
    void OnFileNew();
    void OnFileOpen();
    void OnFileMru(int index);
    void OnAppExit();

    // The services of the windows (see AppServices).
    CommandTarget& commandTarget() override { return *this; }
    Document* OpenDocumentFile(const QString& path) override;
    bool saveDocument(Document* doc, bool askForName) override;
    void closeDocument(Document* doc) override;
    void openNewWindow(Document* doc) override;
    bool canCloseFrame(MdiChild* frame) override;
    void frameClosed(Document* doc) override;
    bool canCloseAll() override;
    void closeAllDocuments() override;
    const RecentFileList& recentFiles() const override { return recentFiles_; }
    RecentFileList& recentFiles() { return recentFiles_; }
    Notice& recentFilesChanged() override { return recentFilesChanged_; }

    /// Offers to save a modified document; false when the user cancels.
    bool saveModified(Document* doc);

    QSettings* settings() const override { return settings_.get(); }
    const std::vector<DocTemplate*>& docTemplates() const override { return templates_; }

    /// Shows an error to the user and writes it to standard error.
    void reportError(const QString& text) override;

    /// Where file names come from from now on: `prompt` (which must outlive
    /// its use), or the file dialog again when it is null.
    void setFileNamePrompt(FileNamePrompt* prompt) { fileNamePrompt_ = prompt; }

private:
    QString askFileName(bool save, const QString& suggestion);
    void addRecentFile(const QString& path);

    static Application* instance_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<QTemporaryDir> privateSettings_;  // where the settings live when their file is no file
    RecentFileList recentFiles_;
    Notice recentFilesChanged_;
    std::vector<DocTemplate*> templates_;
    MdiFrame* mainFrame_ = nullptr;
    QStringList arguments_;
    int startUpExitStatus_ = 1;
    std::unique_ptr<RecoveryCopies> recovery_;
    FileNamePrompt* fileNamePrompt_ = nullptr;
};

}  // namespace fw
