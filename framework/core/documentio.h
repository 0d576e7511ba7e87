#pragma once

#include <QString>

#include "safesavefile.h"

namespace fw {

class FileKind;
class Object;

/// Reads a document (or any stored object) from a file through a loading
/// archive and its Serialize; `kind` names the file in a report. Returns false
/// with a message a user can act on when the file cannot be read; the caller
/// empties the document then, as it may hold part of the file.
bool loadDocumentFile(Object& doc, const FileKind& kind, const QString& path, QString* error);

/// Writes a document through a storing archive into a temporary file that
/// replaces the old one only once it is complete. A failure leaves the old
/// file as it was and says why in the system's own words.
bool saveDocumentFile(Object& doc, const QString& path, QString* error);

/// saveDocumentFile through the given system calls, which a test replaces to
/// make a save fail part way as a full disk or a broken device would.
/// A new file gets `newFileMode` (less the umask) from its first byte on.
bool saveDocumentFile(Object& doc, const QString& path, QString* error, const SaveCalls& calls,
                      mode_t newFileMode = SafeSaveFile::kAnyNewFile);

}  // namespace fw
