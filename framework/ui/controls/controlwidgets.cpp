#include "controlwidgets.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <algorithm>

namespace fw {

namespace {

// Dialog sliders page on a left click in the channel and jump only on a
// middle click, the same under every desktop style.
class ChannelPagingStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Slider_PageSetButtons) return Qt::LeftButton;
        if (hint == SH_Slider_AbsoluteSetButtons) return Qt::MiddleButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One style for every slider, owned by the application object.
QStyle* channelPagingStyle() {
    static QPointer<ChannelPagingStyle> style;
    if (!style) {
        style = new ChannelPagingStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

SliderWidget::SliderWidget(QWidget* parent) : QSlider(Qt::Horizontal, parent) { setStyle(channelPagingStyle()); }

void SliderWidget::addTic(int position) {
    tics_.push_back(position);
    update();
}

void SliderWidget::setValueQuietly(int value) {
    ++quiet_;
    setValue(value);
    --quiet_;
    reported_ = this->value();
}

void SliderWidget::setRangeQuietly(int minimum, int maximum) {
    ++quiet_;
    setRange(minimum, maximum);
    --quiet_;
    reported_ = value();
}

void SliderWidget::sliderChange(SliderChange change) {
    QSlider::sliderChange(change);
    // A movement of the user's is told, from its action, before the value
    // follows the position: by then the value is the one told.
    if (change != SliderValueChange || quiet_ > 0 || value() == reported_) return;
    reported_ = value();
    emit valueSetFromOutside();
}

void SliderWidget::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    if (hasFocus()) drawFocus();
    if (tickPosition() == NoTicks || tics_.empty()) return;

    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int handleLength = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
    const int tickLength = std::max(1, style()->pixelMetric(QStyle::PM_SliderTickmarkOffset, &option, this));
    const int span = std::max(0, groove.width() - handleLength);

    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (int tic : tics_) {
        if (tic < minimum() || tic > maximum()) continue;
        const int x = groove.left() + handleLength / 2 +
                      QStyle::sliderPositionFromValue(minimum(), maximum(), tic, span, option.upsideDown);
        if (tickPosition() & TicksAbove) painter.drawLine(x, 0, x, tickLength - 1);
        if (tickPosition() & TicksBelow) painter.drawLine(x, height() - tickLength, x, height() - 1);
    }
}

void SliderWidget::drawFocus() {
    // Some styles (Fusion among them) draw no focus on a slider at all: the
    // keys would move a slider that nothing marks. The style's own focus
    // frame goes round the whole control.
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    option.backgroundColor = palette().color(QPalette::Window);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

GroupBoxWidget::GroupBoxWidget(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {}

void GroupBoxWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // The frame's top line runs through the middle of the title.
    const int top = title_.isEmpty() ? 0 : metrics.height() / 2;
    qDrawShadeRect(&painter, rect().adjusted(0, top, 0, 0), palette(), true, 1, 0);
    if (title_.isEmpty()) return;
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    const QRect titleRect(metrics.averageCharWidth(), 0,
                          metrics.horizontalAdvance(QString(title_).remove(QLatin1Char('&'))) + 2 * gap,
                          metrics.height());
    painter.fillRect(titleRect, palette().brush(backgroundRole()));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(titleRect, Qt::AlignCenter | Qt::TextShowMnemonic, title_);
}

UpDownWidget::UpDownWidget(QWidget* parent) : QWidget(parent) {
    upButton_ = new QToolButton(this);
    downButton_ = new QToolButton(this);
    upButton_->setArrowType(Qt::UpArrow);
    downButton_->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {upButton_, downButton_}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(upButton_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(downButton_, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDownWidget::setRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    position_ = clamped(position_);
}

void UpDownWidget::setPosition(int position) {
    const int newPosition = clamped(position);
    const bool changed = newPosition != position_;
    position_ = newPosition;
    writeBuddy();
    if (changed) emit positionChanged(position_);
}

void UpDownWidget::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    upButton_->setGeometry(0, 0, width(), half);
    downButton_->setGeometry(0, half, width(), height() - half);
}

void UpDownWidget::step(int direction) {
    // The up arrow moves toward the upper end, also when that is the smaller number.
    setPosition(position_ + (upper_ >= lower_ ? direction : -direction));
}

int UpDownWidget::clamped(int position) const {
    return std::clamp(position, std::min(lower_, upper_), std::max(lower_, upper_));
}

void UpDownWidget::writeBuddy() {
    if (!buddyInteger_ || !buddy_) return;
    // Only a new number is written: every paint of a dialog sets the position
    // again, and each write would be heard by a screen reader as a change.
    const QString text = QString::number(position_);
    if (auto* edit = qobject_cast<QLineEdit*>(buddy_.data())) {
        if (edit->text() != text) edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(buddy_.data())) {
        if (label->text() != text) label->setText(text);
    }
}

}  // namespace fw
