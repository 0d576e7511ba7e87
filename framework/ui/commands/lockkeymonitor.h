#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <optional>

class QKeyEvent;

namespace fw {

/// Which lock keys are on.
struct LockKeyStates {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

/// Follows the keyboard's lock keys as the platform reports them. On X11 it
/// listens for the keyboard extension's indicator notices on Qt's own
/// connection to the server, so a change shows at once wherever it was made.
/// On Wayland the compositor tells a client its locked modifiers with each
/// key event it sends, so Caps Lock and Num Lock are known from the first key
/// the program receives; Scroll Lock is no modifier there and stays unknown.
/// Elsewhere nothing is known.
class LockKeyMonitor : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    LockKeyMonitor();
    ~LockKeyMonitor() override;

    /// The state of each key as far as it is known; a key that is not known
    /// reads as off.
    LockKeyStates states() const { return states_; }
    /// Whether the platform has told anything yet.
    bool known() const { return known_; }

    /// The lock keys in the modifier mask that a Wayland compositor sends.
    static LockKeyStates fromWaylandModifiers(unsigned mask);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startX11();
    void setStates(LockKeyStates states);
    void setFromX11Indicators(unsigned mask);
    void setFromWaylandModifiers(const QKeyEvent& event);

    LockKeyStates states_;
    bool known_ = false;
    bool x11_ = false;
    bool wayland_ = false;
    int xkbFirstEvent_ = -1;
    int indicatorBit_[3] = {-1, -1, -1};   // caps, num, scroll: bit in the X server's indicator mask
};

}  // namespace fw
