#include "controlfactory.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <cstdint>

#include "controlwidgets.h"
#include "core/resourcetypes.h"
#include "styles/windowstyles.h"
#include "dialogunits.h"

namespace fw {

namespace {

// Style bits the templates do not carry today but that change how a control
// is read: the type fields of statics and buttons, alignment and disabling.
constexpr std::uint32_t kDisabled = 0x08000000;
constexpr std::uint32_t kExClientEdge = 0x00000200;
constexpr std::uint32_t kStaticTypeMask = 0x001F;
constexpr std::uint32_t kStaticCenter = 0x0001;
constexpr std::uint32_t kStaticRight = 0x0002;
constexpr std::uint32_t kButtonTypeMask = 0x000F;
constexpr std::uint32_t kEditCenter = 0x0001;
constexpr std::uint32_t kSliderBoth = 0x0008;

bool has(std::uint32_t style, std::uint32_t bits) { return (style & bits) == bits; }

// Without the no-prefix style "&" marks a mnemonic, which a label on its own
// cannot use: the marks go and "&&" stands for one ampersand.
QString staticText(const DialogControl& control) {
    QString text = QString::fromUtf8(control.text ? control.text : "");
    if (has(control.style, ss::NoPrefix)) return text;
    QString shown;
    const QChar mark = QLatin1Char('&');
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != mark) {
            shown += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == mark) {
            shown += mark;
            ++i;
        }
    }
    return shown;
}

QWidget* makeSlider(const DialogControl& control, QWidget* parent) {
    auto* slider = new SliderWidget(parent);
    if (has(control.style, tbs::NoTicks))
        slider->setTickPosition(QSlider::NoTicks);
    else if (has(control.style, kSliderBoth))
        slider->setTickPosition(QSlider::TicksBothSides);
    else
        slider->setTickPosition(has(control.style, tbs::Top) ? QSlider::TicksAbove : QSlider::TicksBelow);
    return slider;
}

QWidget* makeUpDown(const DialogControl& control, QWidget* parent, QWidget* previous) {
    auto* upDown = new UpDownWidget(parent);
    if (has(control.style, uds::AutoBuddy)) upDown->setBuddy(previous);
    upDown->setBuddyInteger(has(control.style, uds::SetBuddyInt));
    return upDown;
}

// A read-only field looks like one: drawn on the dialog's face, as its labels
// are, not on the white of a field to type into, and with no caret. Its text
// can still be selected and copied, and it keeps its place in the tab order.
void showReadOnly(QLineEdit* edit) {
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Base, palette.brush(group, QPalette::Window));
    edit->setPalette(palette);
}

QWidget* makeEdit(const DialogControl& control, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(has(control.style, ws::Border) || has(control.exStyle, kExClientEdge));
    if (has(control.style, es::ReadOnly)) showReadOnly(edit);
    if (has(control.style, es::Number))
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    const Qt::Alignment horizontal = has(control.style, es::Right)     ? Qt::AlignRight
                                     : has(control.style, kEditCenter) ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft;
    edit->setAlignment(horizontal | Qt::AlignVCenter);
    edit->setText(QString::fromUtf8(control.text ? control.text : ""));
    return edit;
}

QWidget* makeIcon(const DialogControl& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    // A missing image leaves an empty control.
    const int size = label->style()->pixelMetric(QStyle::PM_LargeIconSize);
    const QPixmap image = QIcon(QString::fromUtf8(control.text ? control.text : "")).pixmap(size, size);
    if (!image.isNull()) label->setPixmap(image);
    return label;
}

QWidget* makeFrame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    // An etched frame is Qt's sunken box; the extra edges of the template
    // (border, sunken, static edge) all draw into the same line.
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return frame;
}

QWidget* makeText(const DialogControl& control, QWidget* parent) {
    auto* label = new QLabel(staticText(control), parent);
    label->setTextFormat(Qt::PlainText);
    const std::uint32_t type = control.style & kStaticTypeMask;
    const Qt::Alignment horizontal = type == kStaticRight    ? Qt::AlignRight
                                     : type == kStaticCenter ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    label->setWordWrap(true);
    if (has(control.style, ss::Sunken)) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* makeStatic(const DialogControl& control, QWidget* parent) {
    switch (control.style & kStaticTypeMask) {
    case ss::Icon:
        return makeIcon(control, parent);
    case ss::EtchedFrame:
        return makeFrame(parent);
    default:
        return makeText(control, parent);
    }
}

QWidget* makeGroupBox(const DialogControl& control, QWidget* parent) {
    return new GroupBoxWidget(QString::fromUtf8(control.text ? control.text : ""), parent);
}

QWidget* makeButton(const DialogControl& control, QWidget* parent) {
    if ((control.style & kButtonTypeMask) == bs::GroupBox) return makeGroupBox(control, parent);
    auto* button = new QPushButton(QString::fromUtf8(control.text ? control.text : ""), parent);
    button->setDefault((control.style & kButtonTypeMask) == bs::DefPushButton);
    return button;
}

QWidget* makeWidget(const DialogControl& control, QWidget* parent, QWidget* previous) {
    switch (control.kind) {
    case ControlKind::Slider:
        return makeSlider(control, parent);
    case ControlKind::UpDown:
        return makeUpDown(control, parent, previous);
    case ControlKind::Edit:
        return makeEdit(control, parent);
    case ControlKind::Static:
        return makeStatic(control, parent);
    case ControlKind::Button:
        return makeButton(control, parent);
    case ControlKind::GroupBox:
        return makeGroupBox(control, parent);
    case ControlKind::Icon:
        return makeIcon(control, parent);
    }
    return nullptr;
}

// Statics, frames and group boxes only show something: clicks and focus go
// through them to what lies beneath.
bool isDecoration(const QWidget* widget) {
    return qobject_cast<const QFrame*>(widget) || qobject_cast<const GroupBoxWidget*>(widget);
}

}  // namespace

QWidget* createControl(const DialogControl& control, QWidget* parent, const DialogBaseUnits& units, QWidget* previous) {
    QWidget* widget = makeWidget(control, parent, previous);
    if (!widget) return nullptr;

    QRect geometry = units.toPixels(control.x, control.y, control.cx, control.cy);
    // An icon control takes the size of its image, where the template puts it.
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->pixmap().isNull())
        geometry.setSize(label->pixmap().deviceIndependentSize().toSize());
    widget->setGeometry(geometry);

    if (isDecoration(widget)) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->setFocusPolicy(Qt::NoFocus);
    } else {
        widget->setFocusPolicy(has(control.style, ws::TabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    widget->setEnabled(!has(control.style, kDisabled));
    widget->setVisible(has(control.style, ws::Visible));
    return widget;
}

}  // namespace fw
