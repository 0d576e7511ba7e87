#pragma once

#include <QString>

namespace fw {

class CommandTarget;
class Document;
class MdiChild;
class Notice;
class RecentFileList;

/// What the windows ask of the application: the file commands they pass
/// on, the closing of documents and the recent files. The application
/// hands itself over as this when it makes its frame and templates, so
/// that they need neither the application class nor a global to reach it.
class AppServices {
public:
    /// The last target on the command route.
    virtual CommandTarget& commandTarget() = 0;

    /// Opens a file, or shows its window when it is open already; reports
    /// a failure to the user and returns null.
    virtual Document* OpenDocumentFile(const QString& path) = 0;
    /// Save (or Save As, or Save without a file yet); false when not saved.
    virtual bool saveDocument(Document* doc, bool askForName) = 0;
    /// Closes every window of the document, offering to save it first.
    virtual void closeDocument(Document* doc) = 0;
    virtual void openNewWindow(Document* doc) = 0;

    /// Whether a window may close: the last one of a modified document
    /// offers to save it first.
    virtual bool canCloseFrame(MdiChild* frame) = 0;
    /// After a window of `doc` closed, its view gone and the window no
    /// longer showing the document: the last one takes the document along.
    virtual void frameClosed(Document* doc) = 0;
    /// Offers to save every modified document; false when the user cancels.
    virtual bool canCloseAll() = 0;
    virtual void closeAllDocuments() = 0;

    virtual const RecentFileList& recentFiles() const = 0;
    /// Told when the recent-file list changes.
    virtual Notice& recentFilesChanged() = 0;

protected:
    ~AppServices() = default;
};

}  // namespace fw
