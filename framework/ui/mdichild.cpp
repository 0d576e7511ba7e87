#include "mdichild.h"

#include <QCloseEvent>

#include "appservices.h"
#include "core/document.h"
#include "view.h"
#include "windowmenuprompts.h"

namespace fw {

const RuntimeClass MdiChild::classRecord{"MdiChild", RuntimeClass::kNotStored, nullptr, &Object::classRecord};

MdiChild::MdiChild() {
    setAttribute(Qt::WA_DeleteOnClose);
    addWindowMenuPrompts(this);
}

MdiChild::~MdiChild() {
    // The view's window goes with the frame; let it release its GL context
    // while the derived view still exists.
    if (view_) view_->notifyDestroy();
}

bool MdiChild::PreCreateWindow(std::uint32_t&) { return true; }

void MdiChild::setContent(DocTemplate& docTemplate, AppServices* services, Document* doc, View* view) {
    docTemplate_ = &docTemplate;
    services_ = services;
    document_ = doc;
    documentNotice_ = doc ? doc->stateChanged.listen([this] { emit documentStateChanged(); }) : Notice::Subscription();
    view_ = view;
    setWidget(view);
    // A view whose window could not be made takes its frame with it, once
    // the event that made it has been handled.
    if (view) connect(view, &View::windowAbandoned, this, &QWidget::close, Qt::QueuedConnection);
}

void MdiChild::updateTitle(int windowNumber) {
    if (!document_) return;
    caption_ = document_->GetTitle();
    if (windowNumber > 0) caption_ += QStringLiteral(":%1").arg(windowNumber);
    // The mark is written into the title itself rather than through Qt's
    // "[*]" placeholder: a screen reader reads a subwindow's name with the
    // placeholder removed, mark and all.
    const bool modified = document_->IsModified();
    setWindowTitle(modified ? caption_ + QLatin1Char('*') : caption_);
    setWindowModified(modified);
}

void MdiChild::closeEvent(QCloseEvent* event) {
    if (services_ && !services_->canCloseFrame(this)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    Document* doc = document_;
    endView();
    document_ = nullptr;
    if (services_) services_->frameClosed(doc);
}

void MdiChild::endView() {
    if (!view_) return;
    View* view = view_;
    view_ = nullptr;
    view->notifyDestroy();
    delete view;
}

}  // namespace fw
