/*
 * Builds the status bar's panes from a list of ids and keeps their labels up to date. Create
 * attaches the bar to the frame, SetIndicators makes the labels and the lock key monitor, and the
 * monitor's changed() signal then drives updateIndicators. Messages go to a separate pane that the
 * indicator updates leave alone.
 */
#include "statusbar.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>

#include "controlbarstyles.h"
#include "core/commandids.h"
#include "core/resourcetypes.h"
#include "lockkeymonitor.h"
#include "styles/windowstyles.h"

namespace fw {

namespace {
// Room around an indicator's text inside its sunken frame, in pixels.
constexpr int kPanePadding = 8;

QString idleText() {
    const char* text = findString(cmd::IdleMessageString);
    return QString::fromUtf8(text ? text : "");
}
}  // namespace

StatusBar::StatusBar() = default;

// Defined here because deleting the monitor through its unique_ptr needs the complete type, which
// the header only declares.
StatusBar::~StatusBar() = default;

bool StatusBar::Create(QMainWindow* frame, std::uint32_t style, int id) {
    if (!frame) return false;
    setParent(frame);
    setProperty(ControlBarIdProperty, id);
    setObjectName(QStringLiteral("StatusBar%1").arg(id));
    setSizeGripEnabled(true);
    frame->setStatusBar(this);
    setVisible(style & ws::Visible);
    return true;
}

bool StatusBar::SetIndicators(std::span<const int> ids) {
    // The new panes are gathered apart, so a missing string returns false with the old panes still
    // in place.
    std::vector<Pane> panes;
    for (int id : ids) {
        Pane pane{id, QString(), nullptr};
        if (id != 0) {
            const char* text = findString(id);
            if (!text) return false;
            pane.text = QString::fromUtf8(text);
        }
        panes.push_back(pane);
    }
    for (Pane& old : panes_) delete old.label;
    panes_ = std::move(panes);
    // The old message label has just been deleted, so the pointer is cleared before the loop picks
    // a new one.
    messagePane_ = nullptr;
    for (Pane& pane : panes_) {
        pane.label = new QLabel(this);
        if (pane.id == 0) {
            // The first pane with id 0 takes the messages; a further one would keep the idle text.
            if (!messagePane_) messagePane_ = pane.label;
            pane.label->setText(idleText());
            addWidget(pane.label, 1);
        } else {
            pane.label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            pane.label->setAlignment(Qt::AlignCenter);
            // The width comes from the full text, so the pane keeps its size while blank: a text
            // 30 pixels wide gives 46.
            pane.label->setFixedWidth(pane.label->fontMetrics().horizontalAdvance(pane.text) + 2 * kPanePadding);
            addPermanentWidget(pane.label);
        }
    }
    if (!lockKeys_) {
        lockKeys_ = std::make_unique<LockKeyMonitor>();
        connect(lockKeys_.get(), &LockKeyMonitor::changed, this, &StatusBar::updateIndicators);
    }
    // The monitor may have read its first state in its constructor, before the signal was
    // connected, so the panes are filled here.
    updateIndicators();
    return true;
}

QString StatusBar::paneText(int index) const { return panes_[index].label->text(); }

void StatusBar::SetMessageText(const QString& text) {
    if (messagePane_) messagePane_->setText(text.isEmpty() ? idleText() : text);
}

void StatusBar::updateIndicators() {
    // What the platform has not told reads as off: the panes say nothing
    // rather than something wrong.
    const LockKeyStates states = lockKeys_ ? lockKeys_->states() : LockKeyStates{};
    for (Pane& pane : panes_) {
        bool on = false;
        switch (pane.id) {
        case cmd::IndicatorCaps:
            on = states.capsLock;
            break;
        case cmd::IndicatorNum:
            on = states.numLock;
            break;
        case cmd::IndicatorScrl:
            on = states.scrollLock;
            break;
        default:
            // Goes on to the next pane, leaving the message pane and panes with other ids
            // untouched.
            continue;
        }
        const QString shown = on ? pane.text : QString();
        if (pane.label->text() != shown) pane.label->setText(shown);
    }
}

}  // namespace fw
