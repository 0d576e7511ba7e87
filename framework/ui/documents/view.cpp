#include "view.h"

#include <GL/gl.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <cmath>

namespace fw {

const RuntimeClass View::classRecord{"View", RuntimeClass::kNotStored, nullptr, &DocumentView::classRecord};

View::View() {
    // Moves reach the view with no button down too: a drag whose release was
    // lost goes on, as the drag state alone decides.
    setMouseTracking(true);
    // Reached by Tab as by a click: a keyboard user works in it too.
    setFocusPolicy(Qt::StrongFocus);
}

View::~View() = default;

void View::OnActivateView(bool, View*, View*) {}

void View::activationChanged(bool activate, DocumentView* activated, DocumentView* deactivated) {
    OnActivateView(activate, dynamic_cast<View*>(activated), dynamic_cast<View*>(deactivated));
}

void View::Invalidate(bool) {
    owed_ = true;
    update();
}

void View::UpdateWindow() {
    owed_ = true;
    repaint();
}

void View::SetCapture() {
    // A Wayland compositor keeps sending a surface the pointer while one of
    // its buttons is held, which is what capture is for; a client cannot
    // grab the pointer itself there.
    if (isVisible() && QGuiApplication::platformName() != QLatin1String("wayland")) grabMouse();
}

void View::ReleaseCapture() {
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

void View::initializeGL() {
    // A window abandoned once stays so, whatever context Qt makes it later.
    if (creationFailed_) return;
    contextCreated_ = true;
    if (OnCreate() == -1) {
        creationFailed_ = true;
        emit windowAbandoned();
    }
}

void View::resizeGL(int w, int h) {
    // Qt hands logical pixels; the viewport and the hit rectangles use device pixels.
    if (creationFailed_) return;
    owed_ = true;
    const qreal ratio = devicePixelRatioF();
    OnSize(0, static_cast<int>(std::lround(w * ratio)), static_cast<int>(std::lround(h * ratio)));
}

void View::paintGL() {
    // Qt may paint a GL widget as soon as it meets a visible window, before
    // the view's initial update: such a paint would hand the view's unset
    // state to the document. Until then the view shows black, as does one
    // whose creation failed.
    if (!initialUpdateDone_ || creationFailed_) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // Qt repaints a GL widget whenever anything about its window is redrawn;
    // only some of those paints are the view's own.
    const QRegion uncovered = uncoveredRegion();
    paintOwed_ = owed_ || !(uncovered - lastUncovered_).isEmpty();
    owed_ = false;
    lastUncovered_ = uncovered;
    OnPaint();
    paintOwed_ = false;
}

void View::showEvent(QShowEvent* event) {
    // Shown anew, a minimised window restored among them: every pixel is new on screen.
    owed_ = true;
    QOpenGLWidget::showEvent(event);
}

void View::checkUncovered() {
    if (!isVisible() || !initialUpdateDone_) return;
    // Covered parts are forgotten as they go under, so that they count as
    // new once they come out again.
    const QRegion now = uncoveredRegion();
    if (!(now - lastUncovered_).isEmpty()) Invalidate(true);
    lastUncovered_ = now;
}

QRegion View::uncoveredRegion() const {
    // Windows later among their parent's children lie above the earlier ones.
    QRegion region(rect());
    const QWidget* widget = this;
    QPoint offset;   // of `widget` in this view's coordinates
    while (const QWidget* parent = widget->parentWidget()) {
        offset -= widget->pos();
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(widget)) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings[i]);
            if (above && above->isVisible() && !above->isWindow()) region -= above->geometry().translated(offset);
        }
        region &= parent->rect().translated(offset);
        if (parent->isWindow()) break;
        widget = parent;
    }
    return region;
}

void View::initialUpdate() {
    DocumentView::initialUpdate();
    initialUpdateDone_ = true;
}

ClientPoint View::toDevice(const QPointF& p) const {
    const qreal ratio = devicePixelRatioF();
    return ClientPoint{static_cast<std::int32_t>(std::floor(p.x() * ratio)),
                       static_cast<std::int32_t>(std::floor(p.y() * ratio))};
}

unsigned View::flagsOf(const QMouseEvent* event) {
    unsigned flags = 0;
    const Qt::MouseButtons b = event->buttons();
    if (b & Qt::LeftButton) flags |= mouseflags::LeftButton;
    if (b & Qt::RightButton) flags |= mouseflags::RightButton;
    if (b & Qt::MiddleButton) flags |= mouseflags::MiddleButton;
    if (event->modifiers() & Qt::ShiftModifier) flags |= mouseflags::ShiftKey;
    if (event->modifiers() & Qt::ControlModifier) flags |= mouseflags::ControlKey;
    return flags;
}

void View::mousePressEvent(QMouseEvent* event) {
    heldButtons_ = event->buttons();
    const ClientPoint p = toDevice(event->position());
    if (event->button() == Qt::LeftButton) OnLButtonDown(flagsOf(event), p);
    else if (event->button() == Qt::RightButton) OnRButtonDown(flagsOf(event), p);
    event->accept();
}

void View::mouseReleaseEvent(QMouseEvent* event) {
    heldButtons_ = event->buttons();
    const ClientPoint p = toDevice(event->position());
    if (event->button() == Qt::LeftButton) OnLButtonUp(flagsOf(event), p);
    else if (event->button() == Qt::RightButton) OnRButtonUp(flagsOf(event), p);
    event->accept();
}

void View::mouseDoubleClickEvent(QMouseEvent* event) {
    heldButtons_ = event->buttons();
    // The second press of a double-click arrives as a double-click, not a press.
    const ClientPoint p = toDevice(event->position());
    if (event->button() == Qt::LeftButton) OnLButtonDblClk(flagsOf(event), p);
    else if (event->button() == Qt::RightButton) OnRButtonDblClk(flagsOf(event), p);
    event->accept();
}

void View::mouseMoveEvent(QMouseEvent* event) {
    heldButtons_ = event->buttons();
    OnMouseMove(flagsOf(event), toDevice(event->position()));
    event->accept();
}

void View::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown(event->key(), event->modifiers())) event->accept();
    else QOpenGLWidget::keyPressEvent(event);
}

}  // namespace fw
