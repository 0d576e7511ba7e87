#pragma once

#include <QString>

namespace fw {

class ArchiveError;

/// How a kind of file is named when one fails to load: what its files are
/// called, and whether a failure means the file is of another kind
/// altogether. A document is one; the file reader needs no more of it.
class FileKind {
public:
    /// What this kind's files are called in a report ("Notebook file", say).
    virtual QString FileKindName() const { return {}; }
    /// Whether a file that failed to load so is no file of this kind at all,
    /// rather than a damaged one: its report then says what it is not.
    virtual bool IsOtherKindOfFile(const ArchiveError& error) const;
    /// Why such a file is no file of this kind, in a user's words: a sentence
    /// without the names or numbers that only the file format knows.
    virtual QString OtherKindReason(const ArchiveError& error) const;

protected:
    ~FileKind() = default;
};

}  // namespace fw
