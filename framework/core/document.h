#pragma once

#include <QString>
#include <cstdint>

#include "commandtarget.h"
#include "filekind.h"
#include "notice.h"
#include "object.h"

namespace fw {

/// The base of every document: its modified flag, file path and title, and
/// the hooks the framework calls to fill, empty, load and store it, and how
/// its kind of file is named in a report (FileKind).
class Document : public Object, public CommandTarget, public FileKind {
public:
    static const RuntimeClass classRecord;
    const RuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    /// A document outlives every view of it: none is attached any more.
    ~Document() override;

    /// Called when a new document is made; the base empties the document.
    virtual bool OnNewDocument();
    /// Empties the document, then loads it from the file. On failure the
    /// document is emptied again and LastError() says why.
    virtual bool OnOpenDocument(const QString& path);
    /// Stores the document; the old file is replaced only once the new one
    /// is complete. On failure LastError() says why.
    virtual bool OnSaveDocument(const QString& path);
    /// Removes everything the document holds.
    virtual void DeleteContents() {}

    virtual void SetModifiedFlag(bool modified = true);
    bool IsModified() const { return modified_; }
    /// Counts the times the document was marked changed, including changes to
    /// a document already modified: what changed since a given moment.
    std::uint64_t changeCount() const { return changeCount_; }

    const QString& GetPathName() const { return path_; }
    /// Sets the file path and takes the title from its file name.
    void SetPathName(const QString& path);
    const QString& GetTitle() const { return title_; }
    void SetTitle(const QString& title);

    const QString& LastError() const { return lastError_; }

    /// Told whenever the title or the modified flag changes (window captions).
    Notice stateChanged;

    /// How many views show the document; each view counts itself in and out
    /// as it is attached and detached (View::attachDocument).
    int viewCount() const { return viewCount_; }
    void viewAttached() { ++viewCount_; }
    void viewDetached() { --viewCount_; }

protected:
    void setLastError(const QString& text) { lastError_ = text; }

private:
    bool modified_ = false;
    int viewCount_ = 0;
    std::uint64_t changeCount_ = 0;
    QString path_;
    QString title_;
    QString lastError_;
};

}  // namespace fw
