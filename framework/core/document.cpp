#include "document.h"

#include <QFileInfo>

#include "debug.h"
#include "documentio.h"

namespace fw {

const RuntimeClass Document::classRecord{"Document", RuntimeClass::kNotStored, nullptr, &Object::classRecord};

Document::~Document() {
    // A view still attached would go on reading the document, its renderer
    // drawing from it: every window of a document ends its view first.
    FW_ASSERT(viewCount_ == 0);
}

bool Document::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const QString& path) {
    QString error;
    DeleteContents();
    if (!loadDocumentFile(*this, *this, path, &error)) {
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
    // Counted before the early return, so a second edit raises changeCount() from 1 to 2 without
    // another notice.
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
