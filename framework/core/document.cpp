#include "document.h"

#include <QFileInfo>

#include "archive.h"
#include "documentio.h"

namespace fw {

const RuntimeClass Document::classRecord{"Document", RuntimeClass::kNotStored, nullptr, &Object::classRecord};

bool Document::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool Document::IsOtherKindOfFile(const ArchiveError&) const { return false; }

QString Document::OtherKindReason(const ArchiveError& error) const {
    return QStringLiteral("Nothing in it can be read as one from byte %1 on.").arg(error.offset());
}

bool Document::OnOpenDocument(const QString& path) {
    QString error;
    DeleteContents();
    if (!loadDocumentFile(*this, path, &error)) {
        DeleteContents();
        setLastError(error);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool Document::OnSaveDocument(const QString& path) {
    QString error;
    if (!saveDocumentFile(*this, path, &error)) {
        setLastError(error);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void Document::SetModifiedFlag(bool modified) {
    if (modified) ++changeCount_;
    if (modified_ == modified) return;
    modified_ = modified;
    stateChanged.notify();
}

void Document::SetPathName(const QString& path) {
    path_ = path;
    SetTitle(QFileInfo(path).fileName());
}

void Document::SetTitle(const QString& title) {
    title_ = title;
    stateChanged.notify();
}

}  // namespace fw
