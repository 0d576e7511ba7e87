/*
 * Builds the status bar's panes from a list of string ids and keeps them current. Create ties the
 * bar to its frame; SetIndicators then makes a label for each id, a stretching one for messages
 * where the id is 0 and a fixed-width indicator otherwise. Once it has first succeeded, a timer
 * and an application-wide event filter both lead to updateIndicators, which shows or blanks the
 * lock key texts.
 */
#include "statusbar.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "controlbarstyles.h"
#include "core/commandids.h"
#include "core/resourcetypes.h"
#include "lockkeys.h"
#include "mdiframe.h"

namespace fw {

namespace {
// How often the lock keys are read besides after each key event: often
// enough that a change made elsewhere shows at once to the eye.
constexpr int kLockKeyPollMs = 250;
// Room around an indicator's text inside its sunken frame, in pixels.
constexpr int kPanePadding = 8;

QString idleText() {
    const char* text = findString(cmd::IdleMessageString);
    return QString::fromUtf8(text ? text : "");
}
}  // namespace

StatusBar::StatusBar() = default;

StatusBar::~StatusBar() {
    if (qApp) qApp->removeEventFilter(this);
}

bool StatusBar::Create(MdiFrame* frame, std::uint32_t style, int id) {
    if (!frame) return false;
    setParent(frame);
    // MdiFrame::controlBar finds the bar by this property.
    setProperty(ControlBarIdProperty, id);
    setObjectName(QStringLiteral("StatusBar%1").arg(id));
    setSizeGripEnabled(true);
    frame->setStatusBar(this);
    setVisible(style & ws::Visible);
    return true;
}

bool StatusBar::SetIndicators(std::span<const int> ids) {
    // Built aside, so that an id without a string returns false with the old panes still in place.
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
    messagePane_ = nullptr;
    for (Pane& pane : panes_) {
        pane.label = new QLabel(this);
        if (pane.id == 0) {
            // The first pane with id 0 takes the messages; a further one keeps the idle text.
            if (!messagePane_) messagePane_ = pane.label;
            pane.label->setText(idleText());
            addWidget(pane.label, 1);
        } else {
            pane.label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            pane.label->setAlignment(Qt::AlignCenter);
            // Sized for the full text, so blanking it moves no neighbour: a text 30 pixels wide
            // gets 30 + 2 * 8 = 46.
            pane.label->setFixedWidth(pane.label->fontMetrics().horizontalAdvance(pane.text) + 2 * kPanePadding);
            addPermanentWidget(pane.label);
        }
    }
    // Done once only: a second connect would run updateIndicators twice for each tick.
    if (!lockKeys_) {
        lockKeys_ = std::make_unique<LockKeyReader>();
        connect(&poll_, &QTimer::timeout, this, &StatusBar::updateIndicators);
        poll_.start(kLockKeyPollMs);
        qApp->installEventFilter(this);
    }
    updateIndicators();
    return true;
}

QString StatusBar::paneText(int index) const { return panes_[index].label->text(); }

void StatusBar::SetMessageText(const QString& text) {
    // Before SetIndicators has made a message pane, the text is dropped.
    if (messagePane_) messagePane_->setText(text.isEmpty() ? idleText() : text);
}

void StatusBar::updateIndicators() {
    // States that cannot be read count as off, which blanks the indicators.
    const LockKeyStates states = lockKeys_ ? lockKeys_->read().value_or(LockKeyStates{}) : LockKeyStates{};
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
            // Leaves the message pane's text alone; an indicator with no case here stays empty.
            continue;
        }
        const QString shown = on ? pane.text : QString();
        if (pane.label->text() != shown) pane.label->setText(shown);
    }
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    // A lock key changes its indicator as it is pressed: read them again once
    // the key event has been handled.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        QTimer::singleShot(0, this, &StatusBar::updateIndicators);
    // The base class filters nothing out, so the key still reaches its widget.
    return QStatusBar::eventFilter(watched, event);
}

}  // namespace fw
