#pragma once

#include <QString>

namespace fw {

class Document;

/// Reads a document from a file through a loading archive and its Serialize.
/// Returns false with a message a user can act on when the file cannot be read.
bool loadDocumentFile(Document& doc, const QString& path, QString* error);

/// Writes a document through a storing archive into a temporary file that
/// replaces the old one only once it is complete.
bool saveDocumentFile(Document& doc, const QString& path, QString* error);

}  // namespace fw
