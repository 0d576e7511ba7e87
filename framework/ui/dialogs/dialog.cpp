/*
 * Runs a modal dialog from a resource template: DoModal builds the controls, lets OnInitDialog
 * fill them, runs Qt's event loop and deletes the controls once it ends. OK and Cancel clicks, and
 * Qt's own accept and reject, lead to OnOK or OnCancel, which leave through EndDialog. UpdateData
 * carries values in either direction by passing a DataExchange to the virtual DoDataExchange.
 * Slider signals become OnHScroll calls. Painting and slider handling both raise quietDepth_, and
 * while it is above zero a failed UpdateData returns false without a message.
 */
#include "dialog.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QWindow>
#include <utility>

#include "dataexchange.h"
#include "dialogpaintcontext.h"
#include "messagebox.h"
#include "core/debug.h"
#include "core/resourcetypes.h"
#include "styles/windowstyles.h"
#include "ui/controls/controlfactory.h"
#include "ui/controls/controllabels.h"
#include "ui/controls/controlwidgets.h"
#include "ui/controls/dialogunits.h"

namespace fw {

const RuntimeClass Dialog::classRecord{"Dialog", RuntimeClass::kNotStored, nullptr, &Object::classRecord};

namespace {

// DoModal's result when no run took place; it lies outside the standard button ids, which go from
// 1 to 7.
constexpr int kNoDialog = -1;

// True only when all of the bits are set: style 0b01 does not have bits 0b11, so a style made of
// several bits is not mistaken for one of its parts.
bool has(std::uint32_t style, std::uint32_t bits) { return (style & bits) == bits; }

// Counts a stretch of painting or slider movement for as long as it lives.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

// CustomizeWindowHint turns off Qt's default decorations, so a title bar or close button appears
// only if the template's style asks for it.
Qt::WindowFlags windowFlagsOf(const DialogTemplate& dialogTemplate) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (has(dialogTemplate.style, ws::Caption)) flags |= Qt::WindowTitleHint;
    if (has(dialogTemplate.style, ws::SysMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

}  // namespace

Dialog::Dialog(int templateId, QWidget* parent) : QDialog(parent), templateId_(templateId) {}

Dialog::~Dialog() = default;

int Dialog::DoModal() {
    FW_ASSERT(!running_);
    // A second call during a run must stop before createWindow, which would add another set of
    // controls to the live dialog.
    if (running_ || !createWindow()) return kNoDialog;
    running_ = true;
    if (OnInitDialog()) focusFirstTabStop();
    placeOverOwner();
    const int result = exec();
    running_ = false;
    destroyWindow();
    return result;
}

// Goes straight to QDialog's done, not through accept or reject: those are overridden to call OnOK
// and OnCancel, which would come back here without end.
void Dialog::EndDialog(int result) { done(result); }

bool Dialog::createWindow() {
    const DialogTemplate* dialogTemplate = findDialog(templateId_);
    if (!dialogTemplate) return false;

    // The font comes first because the dialog units are measured from it, and the sizes below are
    // computed from those units.
    const QFont font = has(dialogTemplate->style, ds::SetFont) ? dialogFont(*dialogTemplate) : QApplication::font();
    setFont(font);
    const DialogBaseUnits units = DialogBaseUnits::of(font);
    setWindowFlags(windowFlagsOf(*dialogTemplate));
    setWindowTitle(QString::fromUtf8(dialogTemplate->caption ? dialogTemplate->caption : ""));
    // A modal frame without a sizing border: the template's size, fixed.
    setFixedSize(units.toPixelsX(dialogTemplate->cx), units.toPixelsY(dialogTemplate->cy));

    QWidget* previous = nullptr;
    QWidget* previousTabStop = nullptr;
    for (const DialogControl& control : dialogTemplate->controls) {
        QWidget* widget = createControl(control, this, units, previous);
        if (!widget) {
            // Controls made before the failure are deleted, so a later DoModal starts from an
            // empty list.
            destroyWindow();
            return false;
        }
        // The template's order is also the stacking order: the first control on top.
        widget->lower();
        if (widget->focusPolicy() & Qt::TabFocus) {
            // Links each tab stop to the one before it, so Tab follows the template's order and
            // passes over controls that take no Tab focus.
            if (previousTabStop) setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        }
        if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) connectSlider(slider);
        if (auto* button = qobject_cast<QPushButton*>(widget))
            connect(button, &QPushButton::clicked, this, [this, id = control.id] { buttonClicked(id); });
        controls_.push_back({control.id, widget});
        previous = widget;
    }
    // Naming waits until the loop is done, so that the whole set of controls is handed over in
    // template order.
    std::vector<QWidget*> widgets;
    for (const Control& control : controls_) widgets.push_back(control.widget);
    nameControlsByLabels(widgets);
    return true;
}

void Dialog::destroyWindow() {
    // The pointers are QPointers: a control already deleted elsewhere reads as null, and deleting
    // null does nothing.
    for (Control& control : controls_) delete control.widget.data();
    controls_.clear();
}

void Dialog::connectSlider(QAbstractSlider* slider) {
    // Every movement by the user comes as an action; the slider's position is
    // already the new one then. Positions set by the program (SetPos) are not
    // movements and are not reported.
    connect(slider, &QAbstractSlider::actionTriggered, this, [this, slider](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            return scrolled(ScrollCode::LineRight, slider);
        case QAbstractSlider::SliderSingleStepSub:
            return scrolled(ScrollCode::LineLeft, slider);
        case QAbstractSlider::SliderPageStepAdd:
            return scrolled(ScrollCode::PageRight, slider);
        case QAbstractSlider::SliderPageStepSub:
            return scrolled(ScrollCode::PageLeft, slider);
        case QAbstractSlider::SliderToMinimum:
            return scrolled(ScrollCode::Left, slider);
        case QAbstractSlider::SliderToMaximum:
            return scrolled(ScrollCode::Right, slider);
        case QAbstractSlider::SliderMove:
            // A drag of the thumb, or the wheel: a line in the direction it went.
            if (slider->isSliderDown()) return scrolled(ScrollCode::ThumbTrack, slider);
            // value() still holds the old position during actionTriggered, while sliderPosition()
            // is the new one. A wheel turn from 50 to 47 compares 47 < 50 and reports LineLeft.
            return scrolled(slider->sliderPosition() < slider->value() ? ScrollCode::LineLeft : ScrollCode::LineRight,
                            slider);
        default:
            return;
        }
    });
    connect(slider, &QAbstractSlider::sliderReleased, this, [this, slider] {
        scrolled(ScrollCode::ThumbPosition, slider);
        scrolled(ScrollCode::EndScroll, slider);
    });
    // A value set from outside (a screen reader's, say) is a movement to
    // where it now stands, as the end of a drag of the thumb there would be.
    if (auto* widget = qobject_cast<SliderWidget*>(slider)) {
        connect(widget, &SliderWidget::valueSetFromOutside, this, [this, slider] {
            scrolled(ScrollCode::ThumbPosition, slider);
            scrolled(ScrollCode::EndScroll, slider);
        });
    }
}

void Dialog::scrolled(ScrollCode code, QAbstractSlider* slider) {
    DepthGuard quiet(quietDepth_);
    // The slider learns the position before the handler runs, so it is already noted whatever
    // OnHScroll does.
    if (auto* widget = qobject_cast<SliderWidget*>(slider)) widget->noteReported(slider->sliderPosition());
    OnHScroll(code, slider->sliderPosition(), slider);
}

// Ids other than OK and Cancel do nothing here, so such a button leaves the dialog open.
void Dialog::buttonClicked(int id) {
    if (id == button::Ok)
        OnOK();
    else if (id == button::Cancel)
        OnCancel();
}

void Dialog::focusFirstTabStop() {
    for (const Control& control : controls_) {
        QWidget* widget = control.widget;
        // Tests isHidden rather than isVisible: the dialog is not shown yet, so isVisible would be
        // false for every control.
        if (widget && !widget->isHidden() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
            // The focus is shown from the start, as after a Tab: a keyboard
            // user sees where the keys go, however the dialog was opened.
            setAttribute(Qt::WA_KeyboardFocusChange);
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void Dialog::placeOverOwner() {
    // Without a parent the dialog belongs to the window that was active, and
    // Qt centres it over that one.
    if (parentWidget()) return;
    // An open modal dialog is preferred to the active window, so a nested dialog belongs to the
    // one that opened it.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner || owner == this) owner = QApplication::activeWindow();
    if (!owner || owner == this) return;
    // Called for its side effect: it creates the native window, without which windowHandle() would
    // be null before exec.
    winId();
    if (windowHandle() && owner->window()->windowHandle())
        windowHandle()->setTransientParent(owner->window()->windowHandle());
}

bool Dialog::UpdateData(bool saveAndValidate) {
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    if (!dx.failed()) return true;
    if (quietDepth_ == 0) {
        MessageBox(dx.report(), mb::IconWarning);
        if (QWidget* control = dx.failedControl()) {
            // Focus moves after the message box has closed, and selecting the text lets the user's
            // next typing replace the rejected entry.
            control->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
        }
    }
    return false;
}

QWidget* Dialog::GetDlgItem(int id) const {
    // -1 stands for no particular control, so it finds nothing even if a control carries it. For
    // other duplicate ids the first in template order wins.
    if (id == -1) return nullptr;
    for (const Control& control : controls_)
        if (control.id == id) return control.widget;
    return nullptr;
}

DialogRect Dialog::GetClientRect() const { return {0, 0, width(), height()}; }

// A top-level window is measured with its frame, a child control by its own area mapped to the
// screen; null gives a default rectangle.
DialogRect Dialog::GetWindowRect(const QWidget* widget) const {
    if (!widget) return {};
    if (widget->isWindow()) return DialogRect::fromQRect(widget->frameGeometry());
    return DialogRect::fromQRect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

DialogRect Dialog::ScreenToClient(const DialogRect& screen) const {
    // Only the top-left corner is mapped and the size is kept. With the client area at (100, 200)
    // on screen, a rectangle from (110, 220) to (160, 240) becomes (10, 20) to (60, 40).
    const QPoint origin = mapFromGlobal(QPoint(screen.left, screen.top));
    return {origin.x(), origin.y(), origin.x() + screen.width(), origin.y() + screen.height()};
}

QRect Dialog::paintRect() const { return paintEvent_ ? paintEvent_->rect() : QRect(); }

void Dialog::accept() { OnOK(); }

// QDialog calls this for Escape and the close box, so an overridden OnCancel sees those as well as
// the button.
void Dialog::reject() { OnCancel(); }

int Dialog::OnInitDialog() {
    UpdateData(false);
    return 1;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(button::Ok);
}

void Dialog::OnCancel() { EndDialog(button::Cancel); }

void Dialog::OnPaint() {}

int Dialog::OnEraseBkgnd(DialogPaintContext& dc) {
    if (!dc.isActive()) return 0;
    dc.painter().fillRect(dc.paintRect(), palette().brush(backgroundRole()));
    return 1;
}

void Dialog::OnHScroll(ScrollCode, int, QAbstractSlider*) {}

void Dialog::paintEvent(QPaintEvent* event) {
    DepthGuard quiet(quietDepth_);
    // The previous event is kept and put back at the end, so paintEvent_ is null again outside
    // painting and a nested paint does not lose the outer one.
    const QPaintEvent* outer = std::exchange(paintEvent_, event);
    {
        // The block ends the eraser's painter before OnPaint makes its own, since Qt allows one
        // active painter on a widget at a time.
        DialogPaintContext eraser(*this);
        OnEraseBkgnd(eraser);
    }
    OnPaint();
    paintEvent_ = outer;
}

}  // namespace fw
