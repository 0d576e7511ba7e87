/*
 * Keeps a document informed of the views that show it: switching documents tells the old one
 * before the new.
 */
#include "documentview.h"

namespace fw {

const RuntimeClass DocumentView::classRecord{"DocumentView", RuntimeClass::kNotStored, nullptr,
                                             &Object::classRecord};

DocumentView::~DocumentView() { attachDocument(nullptr); }

void DocumentView::attachDocument(Document* doc) {
    if (document_) document_->viewDetached();
    document_ = doc;
    if (document_) document_->viewAttached();
}

void DocumentView::activationChanged(bool, DocumentView*, DocumentView*) {}

bool DocumentView::PreCreateWindow(std::uint32_t&) { return true; }

void DocumentView::notifyDestroy() {
    // A second call does nothing; as document_ is null by then, the destructor does not report the
    // view detached again.
    if (destroyed_) return;
    destroyed_ = true;
    OnDestroy();
    attachDocument(nullptr);
}

}  // namespace fw
