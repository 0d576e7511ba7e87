/*
 * Runs a document program from its arguments to its exit status and answers its file commands.
 * Run() builds the Qt application, start() hands over to InitInstance(), and shutdown() takes
 * things down in order while Qt still lives. Opening, saving and closing pass through the
 * registered templates, mostly the first one, and the main frame's child windows, and opening or
 * saving also updates the recent files. Closing has two halves: saveModified() asks whether a
 * document may go, then frameClosed() deletes it once its last window is gone. Settings must exist
 * before the recent list can be kept between runs.
 */
#include "application.h"

#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "displaycheck.h"
#include "filenameprompt.h"
#include "core/commandids.h"
#include "core/document.h"
#include "core/resourcetypes.h"
#include "ui/desktop/recoverycopies.h"
#include "ui/dialogs/filedialogfit.h"
#include "ui/dialogs/messagebox.h"
#include "ui/documents/doctemplate.h"
#include "ui/documents/mdichild.h"
#include "ui/documents/view.h"
#include "ui/windows/mdiframe.h"

namespace fw {

Application* Application::instance_ = nullptr;

Application::Application() {
    // The object made last is the current one; the destructor clears the pointer only if it still
    // names that object.
    instance_ = this;
    commands.on(cmd::AppExit, &Application::OnAppExit);
    for (int id = cmd::FileMru1; id <= cmd::FileMruLast; ++id) {
        // The index is captured by value, one per command: the id two above FileMru1 gets index 2
        // and is enabled only when at least three files are listed.
        const int index = id - cmd::FileMru1;
        commands.on(id, [this, index] { OnFileMru(index); });
        commands.onUpdate(id, [this, index](CommandState& s) { s.enabled = index < recentFiles_.files().size(); });
    }
}

Application::~Application() {
    if (instance_ == this) instance_ = nullptr;
}

QString Application::appName() const {
    const char* name = findString(cmd::AppTitleString);
    return QString::fromUtf8(name ? name : "");
}

int Application::Run(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // Printing the version, the help or a usage error needs no display. The
    // rest may carry Qt's own options, which QApplication takes out before
    // InitInstance parses what is left.
    const CommandLineInfo::Action action = CommandLineInfo::parse(arguments).action;
    // Only these two actions need windows; the others run on a plain QCoreApplication, so they
    // work where no display answers.
    const bool windows = action == CommandLineInfo::FileNew || action == CommandLineInfo::FileOpen;
    QString noDisplay;
    if (windows && !displayAnswers(arguments, &noDisplay)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(appName().toLower()), qPrintable(noDisplay));
        return 1;
    }
    // Declared before the status and torn down on return, after shutdown(): widgets must be
    // deleted while the application object still exists. Qt keeps a reference to argc, which as a
    // parameter of Run() outlives it.
    std::unique_ptr<QCoreApplication> app =
        windows ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    int status = 1;
    if (start(QCoreApplication::arguments().mid(1))) {
        QCoreApplication::exec();
        if (recovery_) recovery_->finish();
        status = ExitInstance();
    } else {
        status = startUpExitStatus_;
    }
    // Runs after a refused start too, so it has to cope with a main frame, settings or recovery
    // that were never made.
    shutdown();
    return status;
}

bool Application::start(const QStringList& arguments) {
    QCoreApplication::setApplicationName(appName());
    arguments_ = arguments;
    // Set before InitInstance() and not after, so that a value stored during the start survives; a
    // start that returns false otherwise exits with 1.
    startUpExitStatus_ = 1;
    return InitInstance();
}

void Application::shutdown() {
    // Goes first, as it was built with a reference to this object and its documents may go with
    // the frame below.
    recovery_.reset();
    delete mainFrame_;
    // Detaches the templates from the deleted frame, so it has to come before they are deleted.
    setMainFrame(nullptr);
    for (DocTemplate* t : templates_) delete t;
    templates_.clear();
    // QSettings writes pending changes when destroyed, so it goes before the temporary folder that
    // may hold its file.
    settings_.reset();
    privateSettings_.reset();
}

void Application::SetRegistryKey(const QString& company) {
    QCoreApplication::setOrganizationName(company);
    settings_.reset();
    // Where Qt keeps the settings of this company and program. What is not a
    // regular file there (a link to /dev/null, so that nothing is kept; a
    // named pipe) Qt's save would replace, and its first read would wait on
    // a pipe: the settings then last only as long as the program, in a
    // private file of its own.
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
                         company + QLatin1Char('/') + appName() + QStringLiteral(".ini");
    struct stat named = {};
    // stat() follows links, so a link to a device is judged by the device. If nothing is there
    // yet, the call fails and the usual settings below are used.
    if (::stat(QFile::encodeName(file).constData(), &named) == 0 && !S_ISREG(named.st_mode)) {
        privateSettings_ =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + '/' + appName().toLower() + "-settings-XXXXXX");
        std::fprintf(stderr, "%s: %s is not a regular file: the settings are kept until the program ends.\n",
                     qPrintable(appName()), qPrintable(file));
        settings_ = std::make_unique<QSettings>(privateSettings_->filePath(QStringLiteral("settings.ini")),
                                                QSettings::IniFormat);
        return;
    }
    privateSettings_.reset();
    settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, company, appName());
}

// Replaces the list with one of the given capacity and fills it from the settings; without an
// earlier SetRegistryKey() the organization name already set in Qt is used.
void Application::LoadStdProfileSettings(int recentFileCount) {
    recentFiles_ = RecentFileList(recentFileCount);
    if (!settings_) SetRegistryKey(QCoreApplication::organizationName());
    recentFiles_.load(*settings_);
}

// Takes ownership: shutdown() deletes the template. The main frame may still be null here, since
// setMainFrame() attaches every template again.
void Application::AddDocTemplate(DocTemplate* docTemplate) {
    docTemplate->attach(*this, mainFrame_);
    templates_.push_back(docTemplate);
}

void Application::setMainFrame(MdiFrame* frame) {
    mainFrame_ = frame;
    for (DocTemplate* t : templates_) t->attach(*this, frame);
}

int Application::EnableRecovery() {
    recovery_ = std::make_unique<RecoveryCopies>(*this, RecoveryStore::defaultRoot(appName().toLower()));
    return recovery_->offerLeftOvers();
}

CommandLineInfo Application::ParseCommandLine() const { return CommandLineInfo::parse(arguments_); }

bool Application::ProcessShellCommand(const CommandLineInfo& info) {
    switch (info.action) {
    case CommandLineInfo::FileNew:
        if (templates_.empty()) return false;
        OnFileNew();
        // Success is read from the template's document list, because OnFileNew() returns nothing
        // and has already reported an error.
        return !templates_.front()->documents().empty();
    case CommandLineInfo::FileOpen:
        return OpenDocumentFile(info.fileName) != nullptr;
    default:
        return false;
    }
}

void Application::OnFileNew() {
    if (templates_.empty()) return;
    QString error;
    if (!templates_.front()->OpenDocumentFile(QString(), &error)) reportError(error);
}

void Application::OnFileOpen() {
    const QString path = askFileName(false, QString());
    if (!path.isEmpty()) OpenDocumentFile(path);
}

void Application::OnFileMru(int index) {
    if (index < 0 || index >= recentFiles_.files().size()) return;
    // A copy, since removing the entry or opening the file changes the list it came from.
    const QString path = recentFiles_.files()[index];
    if (!QFileInfo::exists(path)) {
        reportError(QStringLiteral("The file \"%1\" no longer exists; it has been removed from the recent files.")
                        .arg(QDir::toNativeSeparators(path)));
        recentFiles_.remove(path);
        if (settings_) recentFiles_.save(*settings_);
        recentFilesChanged_.notify();
        return;
    }
    OpenDocumentFile(path);
}

void Application::OnAppExit() {
    if (mainFrame_) mainFrame_->close();
}

// A file already open is not read again: its first window is brought forward and the same document
// returned. Otherwise a failure is reported here and gives null, so callers need not report it.
// Needs a main frame when the document is already open.
Document* Application::OpenDocumentFile(const QString& path) {
    if (templates_.empty()) return nullptr;
    DocTemplate* t = templates_.front();
    if (Document* open = t->findByPath(path)) {
        const auto frames = mainFrame_->childrenOf(open);
        if (!frames.empty()) mainFrame_->showChild(frames.front());
        return open;
    }
    QString error;
    Document* doc = t->OpenDocumentFile(path, &error);
    if (!doc) {
        reportError(error);
        return nullptr;
    }
    addRecentFile(doc->GetPathName());
    return doc;
}

bool Application::saveDocument(Document* doc, bool askForName) {
    if (!doc) return false;
    QString path = doc->GetPathName();
    if (askForName || path.isEmpty()) {
        QString suggestion = path.isEmpty() ? doc->GetTitle() : path;
        path = askFileName(true, suggestion);
        // A cancelled prompt counts as not saved, which also stops a close that was waiting for
        // this save.
        if (path.isEmpty()) return false;
    }
    // Another open document would stay unmodified and unlike its file, and
    // two documents would name one file.
    for (DocTemplate* t : templates_)
        if (Document* other = t->findByPath(path); other && other != doc) {
            reportError(QStringLiteral("The file \"%1\" is open in another window, which would no longer show what "
                                       "it holds.\nSave under another name, or close that window first.")
                            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
            return false;
        }
    if (!doc->OnSaveDocument(path)) {
        reportError(doc->LastError());
        return false;
    }
    // The new name is taken only after the write succeeded, so a failed Save As leaves the
    // document under its old one.
    doc->SetPathName(QFileInfo(path).absoluteFilePath());
    addRecentFile(doc->GetPathName());
    return true;
}

void Application::closeDocument(Document* doc) {
    if (!doc || !saveModified(doc)) return;
    // Already asked: the windows close without asking again.
    doc->SetModifiedFlag(false);
    for (MdiChild* frame : mainFrame_->childrenOf(doc)) frame->close();
}

void Application::openNewWindow(Document* doc) {
    if (templates_.empty() || !doc) return;
    DocTemplate* t = templates_.front();
    MdiChild* frame = t->CreateNewFrame(doc);
    if (!frame) {
        reportError(QStringLiteral("A new window could not be made."));
        return;
    }
    t->InitialUpdateFrame(frame);
}

// True means the document may be closed. Discard leaves the modified flag set, so whoever closes
// the windows afterwards clears it to avoid a second question.
bool Application::saveModified(Document* doc) {
    if (!doc->IsModified()) return true;
    QWidget* parent = mainFrame_ && mainFrame_->isVisible() ? mainFrame_ : nullptr;
    QMessageBox box(QMessageBox::Warning, appName(), QStringLiteral("Save changes to %1?").arg(doc->GetTitle()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    // Alt+S and Alt+D answer from the keyboard, as the recovery question's
    // buttons do; Escape is Cancel.
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
    fitCaption(box);
    switch (box.exec()) {
    case QMessageBox::Save:
        return saveDocument(doc, false);
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

bool Application::canCloseFrame(MdiChild* frame) {
    Document* doc = frame->document();
    // The closing frame still counts here: with two windows on a document the first closes without
    // a question, and the last one, with a count of 1, asks.
    if (!doc || mainFrame_->childrenOf(doc).size() > 1) return true;
    return saveModified(doc);
}

void Application::frameClosed(Document* doc) {
    if (!doc) return;
    // The closed window shows the document no more: the others, if any, are
    // numbered again at once, and the last one takes the document along.
    if (!mainFrame_->childrenOf(doc).empty()) {
        mainFrame_->updateTitles(doc);
        return;
    }
    // Recovery and the templates must let go of the document while the pointer is still valid; it
    // is deleted last. Each template is told, as none is recorded as the owner.
    if (recovery_) recovery_->forget(doc);
    for (DocTemplate* t : templates_) t->RemoveDocument(doc);
    doc->DeleteContents();
    delete doc;
}

bool Application::canCloseAll() {
    // Walks a copy of each list, because the question runs an event loop and a save may change
    // things meanwhile. The first refusal stops the round; documents saved before it stay saved.
    for (DocTemplate* t : templates_)
        for (Document* doc : std::vector<Document*>(t->documents()))
            if (!saveModified(doc)) return false;
    return true;
}

// Drops unsaved changes without asking, so canCloseAll() has to have agreed first.
void Application::closeAllDocuments() {
    for (DocTemplate* t : templates_)
        for (Document* doc : std::vector<Document*>(t->documents())) doc->SetModifiedFlag(false);
    for (MdiChild* frame : mainFrame_->children()) frame->close();
}

void Application::reportError(const QString& text) {
    // On a terminal the reason beneath a report follows it on the same line.
    const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "%s: %s\n", qPrintable(appName()), qPrintable(line));
    // Flushed before the message box, which waits for the user, so the text is out even while the
    // box is open.
    std::fflush(stderr);
    MessageBox(text, mb::IconError);
}

QString Application::askFileName(bool save, const QString& suggestion) {
    // An installed prompt replaces the dialog altogether; like the dialog, it answers with an
    // empty path for a cancel.
    if (fileNamePrompt_) return fileNamePrompt_->askFileName(save, suggestion);
    const QString filter = templates_.empty() ? QString() : templates_.front()->fileDialogFilter();
    const QString ext = templates_.empty() ? QString() : templates_.front()->GetDocString(DocTemplate::FilterExt);
    QFileDialog dialog(mainFrame_, save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    dialog.setNameFilter(filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt wants the suffix without its dot: ".txt" becomes "txt", added to a name typed without
    // one.
    if (ext.startsWith(QLatin1Char('.'))) dialog.setDefaultSuffix(ext.mid(1));
    if (!suggestion.isEmpty()) dialog.selectFile(suggestion);
    fitFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

void Application::addRecentFile(const QString& path) {
    recentFiles_.add(path);
    if (settings_) recentFiles_.save(*settings_);
    // Told last, so that listeners find the list already changed and stored.
    recentFilesChanged_.notify();
}

}  // namespace fw
