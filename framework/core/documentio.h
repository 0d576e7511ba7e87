#pragma once

#include <QString>
#include <functional>

namespace fw {

class Document;

/// Reads a document from a file through a loading archive and its Serialize.
/// Returns false with a message a user can act on when the file cannot be read;
/// the caller empties the document then, as it may hold part of the file.
bool loadDocumentFile(Document& doc, const QString& path, QString* error);

/// Writes a document through a storing archive into a temporary file that
/// replaces the old one only once it is complete.
bool saveDocumentFile(Document& doc, const QString& path, QString* error);

/// The steps of a save at which it can fail, as a full disk or a vanished
/// folder would make it.
enum class SaveStep { Open, Write, Commit };

/// Asked before each step of a save (before each chunk written, for Write,
/// with the offset the chunk starts at): an empty result lets the step run,
/// any other text makes it fail with that reason. Tests use it to make saves
/// fail part way.
using SaveFaultHook = std::function<QString(SaveStep step, qint64 offset)>;

/// saveDocumentFile, asking `faults` before each step.
bool saveDocumentFile(Document& doc, const QString& path, QString* error, const SaveFaultHook& faults);

}  // namespace fw
