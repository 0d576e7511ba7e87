#include "mdichild.h"

#include <QCloseEvent>
#include <QLayout>
#include <QPainter>

#include "appservices.h"
#include "documentview.h"
#include "view.h"
#include "core/document.h"
#include "ui/commands/windowmenuprompts.h"

namespace fw {

const RuntimeClass MdiChild::classRecord{"MdiChild", RuntimeClass::kNotStored, nullptr, &Object::classRecord};

MdiChild::MdiChild() {
    setAttribute(Qt::WA_DeleteOnClose);
    addWindowMenuPrompts(this);
}

MdiChild::~MdiChild() {
    // The view's window goes with the frame; let it release its GL context
    // (or whatever it holds) while the derived view still exists.
    if (view_) view_->notifyDestroy();
}

bool MdiChild::PreCreateWindow(std::uint32_t&) { return true; }

void MdiChild::setContent(DocTemplate& docTemplate, AppServices* services, Document* doc, DocumentView* view) {
    docTemplate_ = &docTemplate;
    services_ = services;
    document_ = doc;
    documentNotice_ = doc ? doc->stateChanged.listen([this] { emit documentStateChanged(); }) : Notice::Subscription();
    if (focusShown_) focusShown_->removeEventFilter(this);
    view_ = view;
    glView_ = dynamic_cast<View*>(view);
    setWidget(view ? &view->widget() : nullptr);
    // The focus ring follows the view's focus, which a view of plain widgets
    // may hand to one of them.
    focusShown_ = nullptr;
    if (view) {
        focusShown_ = view->widget().focusProxy() ? view->widget().focusProxy() : &view->widget();
        focusShown_->installEventFilter(this);
    }
    // A view whose window could not be made takes its frame with it, once
    // the event that made it has been handled.
    if (glView_) connect(glView_, &View::windowAbandoned, this, &QWidget::close, Qt::QueuedConnection);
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

bool MdiChild::eventFilter(QObject* watched, QEvent* event) {
    const bool focusMoved = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    if (watched && watched == focusShown_ && focusMoved) update();
    return QMdiSubWindow::eventFilter(watched, event);
}

void MdiChild::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    // A maximised window has no frame of its own: it keeps a band around
    // the view for the ring, so that the ring never covers the view.
    if (event->type() == QEvent::WindowStateChange && layout()) {
        const int band = isMaximized() ? kFocusRingWidth : 0;
        layout()->setContentsMargins(band, band, band, band);
    }
}

void MdiChild::paintEvent(QPaintEvent* event) {
    QMdiSubWindow::paintEvent(event);
    if (!view_ || isMinimized()) return;
    const QRect inner = view_->widget().geometry();
    const QRect outer = inner.adjusted(-kFocusRingWidth, -kFocusRingWidth, kFocusRingWidth, kFocusRingWidth);
    const bool focused = view_->widget().hasFocus();
    // Around a maximised view nothing else paints the band.
    if (!focused && !isMaximized()) return;
    QPainter painter(this);
    painter.setClipRegion(QRegion(outer).subtracted(QRegion(inner)));
    painter.fillRect(outer, palette().color(focused ? QPalette::Highlight : QPalette::Window));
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
    DocumentView* view = view_;
    view_ = nullptr;
    glView_ = nullptr;
    focusShown_ = nullptr;
    view->notifyDestroy();
    delete view;
}

}  // namespace fw
