/*
 * Opens its own Xlib connection once, learns which mask bit belongs to each lock indicator, and
 * has read() ask the server for the current mask and decode it through those bits. When the
 * display cannot be opened, connection_ stays null and read() returns nothing.
 */
#include "lockkeys.h"

#include <X11/XKBlib.h>

namespace fw {

namespace {
// The names under which the keyboard extension knows the three indicators.
constexpr const char* kIndicatorNames[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
constexpr int kIndicatorCount = 3;
}  // namespace

struct LockKeyReader::Connection {
    Display* display = nullptr;
    int index[kIndicatorCount] = {-1, -1, -1};  // bit of each indicator in the state mask
};

LockKeyReader::LockKeyReader() {
    int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    Display* display = XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason);
    if (!display) return;
    connection_ = new Connection;
    connection_->display = display;
    for (int i = 0; i < kIndicatorCount; ++i) {
        int index = -1;
        Bool on = False;
        const Atom name = XInternAtom(display, kIndicatorNames[i], False);
        // Copied only on success, so an indicator the keyboard lacks stays at -1 and reads as off,
        // not as a failure.
        if (XkbGetNamedIndicator(display, name, &index, &on, nullptr, nullptr)) connection_->index[i] = index;
    }
}

LockKeyReader::~LockKeyReader() {
    if (!connection_) return;
    XCloseDisplay(connection_->display);
    delete connection_;
}

std::optional<LockKeyStates> LockKeyReader::read() const {
    if (!connection_) return std::nullopt;
    unsigned int mask = 0;
    if (XkbGetIndicatorState(connection_->display, XkbUseCoreKbd, &mask) != Success) return std::nullopt;
    // An index of 2 tests mask bit 0x4; -1 is ruled out before the shift.
    auto on = [&](int i) { return connection_->index[i] >= 0 && (mask & (1u << connection_->index[i])) != 0; };
    return LockKeyStates{on(0), on(1), on(2)};
}

}  // namespace fw
