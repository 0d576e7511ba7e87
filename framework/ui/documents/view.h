#pragma once

#include <QOpenGLWidget>
#include <QRegion>
#include <cstdint>

#include "documentview.h"

namespace fw {

/// A point in the view's client area, in device pixels (the pixels of the GL
/// viewport), rows from the top.
struct ClientPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// The button and key flags a view's mouse handlers receive: the buttons
/// held and the modifier keys down while the event happened.
namespace mouseflags {
inline constexpr unsigned LeftButton = 0x0001;
inline constexpr unsigned RightButton = 0x0002;
inline constexpr unsigned ShiftKey = 0x0004;
inline constexpr unsigned ControlKey = 0x0008;
inline constexpr unsigned MiddleButton = 0x0010;
}  // namespace mouseflags

/// A document's GL view: a GL widget whose Qt events arrive as handlers
/// (OnCreate when its context exists, OnSize, OnPaint, the mouse). Each view
/// owns its own GL context for its whole life.
class View : public QOpenGLWidget, public DocumentView {
    Q_OBJECT
public:
    static const RuntimeClass classRecord;
    const RuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    View();
    ~View() override;

    QWidget& widget() override { return *this; }

    /// The framework's initial update: OnInitialUpdate, after which the view paints.
    void initialUpdate() override;
    /// Told when its frame becomes or stops being the active document window;
    /// a view of another kind comes as null.
    virtual void OnActivateView(bool activate, View* activated, View* deactivated);
    void activationChanged(bool activate, DocumentView* activated, DocumentView* deactivated) override;

    /// Requests a repaint (the erase flag is accepted for the callers' sake:
    /// the GL clear paints the whole client area).
    void Invalidate(bool erase = true);
    /// Paints now, before returning.
    void UpdateWindow();
    void SetCapture();
    void ReleaseCapture();

    bool contextCreated() const { return contextCreated_; }
    /// True while a mouse button pressed in the view is held: a drag may be
    /// under way. Every mouse event brings it up to date.
    bool mouseButtonHeld() const { return heldButtons_ != Qt::NoButton; }
    /// During OnPaint: whether this paint is one the view has a reason of
    /// its own for (it was invalidated or resized, it was shown, or a part of
    /// it that was covered on screen is uncovered), rather than a redraw Qt
    /// makes of an unchanged picture (its frame restyled on activation, a
    /// window raised that was not covered, a move). Such a redraw shows the
    /// same picture and changes nothing else.
    bool paintIsOwed() const { return paintOwed_; }
    /// Asks for a paint when a part of the view that another window covered
    /// at its last paint lies uncovered now (Qt shows it again from the
    /// view's last picture without a paint).
    void checkUncovered();
    /// A GL widget has no size of its own; cascading uses this one.
    QSize sizeHint() const override { return kPreferredSize; }

signals:
    /// OnCreate abandoned the window.
    void windowAbandoned();

protected:
    // Handlers in the view's own terms; points in device pixels.
    /// Runs once the window's GL context exists, as the window is made: -1
    /// abandons the window (windowAbandoned, and its frame closes), any other
    /// result goes on.
    virtual int OnCreate() { return 0; }
    virtual void OnSize(int type, int cx, int cy) { (void)type, (void)cx, (void)cy; }
    virtual void OnPaint() {}
    virtual void OnLButtonDown(unsigned flags, ClientPoint point) { (void)flags, (void)point; }
    virtual void OnLButtonUp(unsigned flags, ClientPoint point) { (void)flags, (void)point; }
    virtual void OnLButtonDblClk(unsigned flags, ClientPoint point) { (void)flags, (void)point; }
    virtual void OnRButtonDown(unsigned flags, ClientPoint point) { (void)flags, (void)point; }
    virtual void OnRButtonUp(unsigned flags, ClientPoint point) { (void)flags, (void)point; }
    virtual void OnRButtonDblClk(unsigned flags, ClientPoint point) { (void)flags, (void)point; }
    virtual void OnMouseMove(unsigned flags, ClientPoint point) { (void)flags, (void)point; }
    /// A key pressed while the view has the focus; false passes it on.
    virtual bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) { return (void)key, (void)modifiers, false; }

    // Qt's side.
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// The part of the view that no window above it covers, in its own coordinates.
    QRegion uncoveredRegion() const;

    ClientPoint toDevice(const QPointF& p) const;
    static unsigned flagsOf(const QMouseEvent* event);

    bool contextCreated_ = false;
    bool creationFailed_ = false;   // OnCreate abandoned the window: black, and no size reaches it
    bool initialUpdateDone_ = false;
    Qt::MouseButtons heldButtons_ = Qt::NoButton;
    bool owed_ = true;          // a reason to paint came since the last paint
    bool paintOwed_ = false;    // the paint under way had one
    QRegion lastUncovered_;     // what the last paint found uncovered
};

}  // namespace fw
