/*
 * Talks to the X server about its lock keys over one display connection, held from constructor to
 * destructor. The constructor resolves the indicator names to bit numbers once, and read() tests
 * those bits in a freshly fetched mask. Without a display connection_ stays null, so read() gives
 * nullopt and the setters false.
 */
#include "serverlockkeys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {
constexpr const char* kIndicatorNames[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
}

struct ServerLockKeys::Connection {
    Display* display = nullptr;
    // Bit numbers in the order of kIndicatorNames; -1 marks a name that was not found, which
    // read() reports as off.
    int index[3] = {-1, -1, -1};
};

ServerLockKeys::ServerLockKeys() {
    int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    Display* display = XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason);
    if (!display) return;
    connection_ = new Connection{display, {-1, -1, -1}};
    for (int i = 0; i < 3; ++i) {
        int index = -1;
        Bool on = False;
        const Atom name = XInternAtom(display, kIndicatorNames[i], False);
        if (XkbGetNamedIndicator(display, name, &index, &on, nullptr, nullptr)) connection_->index[i] = index;
    }
}

ServerLockKeys::~ServerLockKeys() {
    if (!connection_) return;
    XCloseDisplay(connection_->display);
    delete connection_;
}

std::optional<fw::LockKeyStates> ServerLockKeys::read() const {
    if (!connection_) return std::nullopt;
    unsigned int mask = 0;
    if (XkbGetIndicatorState(connection_->display, XkbUseCoreKbd, &mask) != Success) return std::nullopt;
    // With indexes {0, 1, 2}, a mask of 5 means Caps Lock and Scroll Lock on, Num Lock off.
    auto on = [&](int i) { return connection_->index[i] >= 0 && (mask & (1u << connection_->index[i])) != 0; };
    return fw::LockKeyStates{on(0), on(1), on(2)};
}

bool ServerLockKeys::setCapsLock(bool on) {
    if (!connection_) return false;
    const Bool sent = XkbLockModifiers(connection_->display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    // Xlib buffers requests, so this waits until the server has processed the change.
    XSync(connection_->display, False);
    return sent;
}

bool ServerLockKeys::set(fw::LockKeyStates states) {
    if (!connection_) return false;
    Display* display = connection_->display;
    const unsigned num = XkbKeysymToModifiers(display, XK_Num_Lock);
    const unsigned locked = (states.capsLock ? LockMask : 0) | (states.numLock ? num : 0);
    // Both modifiers are named as affected, so one missing from locked is unlocked. With no Num
    // Lock modifier, nothing is changed, Scroll Lock included.
    bool sent = num != 0 && XkbLockModifiers(display, XkbUseCoreKbd, LockMask | num, locked);
    const Atom scroll = XInternAtom(display, kIndicatorNames[2], False);
    sent = sent && XkbSetNamedIndicator(display, scroll, True, states.scrollLock ? True : False, False, nullptr);
    XSync(display, False);
    return sent;
}
