#pragma once

#include <QString>
#include <cstdint>

#include "commandtarget.h"
#include "notice.h"
#include "object.h"

namespace fw {

class ArchiveError;

/// The base of every document: its modified flag, file path and title, and
/// the hooks the framework calls to fill, empty, load and store it.
class Document : public Object, public CommandTarget {
public:
    static const RuntimeClass classRecord;
    const RuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    ~Document() override = default;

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

    /// What this document's files are called in a report ("Notebook file", say).
    virtual QString FileKindName() const { return {}; }
    /// Whether a file that failed to load so is no file of this kind at all,
    /// rather than a damaged one: its report then says what it is not.
    virtual bool IsOtherKindOfFile(const ArchiveError& error) const;
    /// Why such a file is no file of this kind, in a user's words: a sentence
    /// without the names or numbers that only the file format knows.
    virtual QString OtherKindReason(const ArchiveError& error) const;

    /// Told whenever the title or the modified flag changes (window captions).
    Notice stateChanged;

protected:
    void setLastError(const QString& text) { lastError_ = text; }

private:
    bool modified_ = false;
    std::uint64_t changeCount_ = 0;
    QString path_;
    QString title_;
    QString lastError_;
};

}  // namespace fw
