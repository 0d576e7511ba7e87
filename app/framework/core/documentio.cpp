#include "documentio.h"

#include "document.h"

namespace fw {

// The archive and the file handling come with the scene-file work.
bool loadDocumentFile(Document&, const QString& path, QString* error) {
    *error = QStringLiteral("Cannot open \"%1\": reading files is not available yet.").arg(path);
    return false;
}

bool saveDocumentFile(Document&, const QString& path, QString* error) {
    *error = QStringLiteral("Cannot save \"%1\": writing files is not available yet.").arg(path);
    return false;
}

}  // namespace fw
