/*
 * Tracks which of the three lock keys are on, either from X11 indicator notices or from the
 * modifiers that Wayland key events carry. The constructor picks the source by Qt's platform name
 * and installs the matching event filter on the application, so the application object must exist
 * first. Both sources end in setStates, which stores the result and decides whether changed() is
 * emitted.
 */
#include "lockkeymonitor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
// The extension's header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace fw {

namespace {
// The names under which the X keyboard extension knows the three indicators.
constexpr const char* kIndicatorNames[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
// Wayland sends modifiers as a mask of the keymap's modifier indices, which
// XKB keymaps fix for the real modifiers: Lock is 1 and Num Lock is Mod2, 4.
constexpr unsigned kWaylandCapsLockBit = 1u << 1;
constexpr unsigned kWaylandNumLockBit = 1u << 4;
}  // namespace

LockKeyMonitor::LockKeyMonitor() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) startX11();
    else if (platform == QLatin1String("wayland")) {
        wayland_ = true;
        qApp->installEventFilter(this);
    }
}

LockKeyMonitor::~LockKeyMonitor() {
    if (x11_) QCoreApplication::instance()->removeNativeEventFilter(this);
    if (wayland_ && qApp) qApp->removeEventFilter(this);
}

// Each early return leaves x11_ false, so no filter is installed, the destructor has none to
// remove and known() stays false.
void LockKeyMonitor::startX11() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present) return;
    // A client has to agree on a version with the X server before it uses the keyboard extension's
    // other requests.
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported) return;

    for (int i = 0; i < 3; ++i) {
        const char* name = kIndicatorNames[i];
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        // An indicator that cannot be looked up keeps its bit at -1 and so reads as off.
        if (!atom) continue;
        xcb_xkb_get_named_indicator_reply_t* named = xcb_xkb_get_named_indicator_reply(
            connection,
            xcb_xkb_get_named_indicator(connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS,
                                        XCB_XKB_ID_DFLT_XI_ID, atom->atom),
            nullptr);
        if (named && named->found) indicatorBit_[i] = named->ndx;
        std::free(named);
        std::free(atom);
    }
    // Adds the indicator notices to what Qt's connection already selects;
    // the other selections stay as Qt made them.
    const uint16_t notice = XCB_XKB_EVENT_TYPE_INDICATOR_STATE_NOTIFY;
    xcb_xkb_select_events(connection, XCB_XKB_ID_USE_CORE_KBD, notice, 0, notice, 0, 0, nullptr);
    xkbFirstEvent_ = xkb->first_event;
    x11_ = true;
    QCoreApplication::instance()->installNativeEventFilter(this);

    // Notices tell only of changes, so the present state is asked for once. The indicator bits
    // must be known by now to read the mask.
    xcb_xkb_get_indicator_state_reply_t* state = xcb_xkb_get_indicator_state_reply(
        connection, xcb_xkb_get_indicator_state(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr);
    if (state) setFromX11Indicators(state->state);
    std::free(state);
}

bool LockKeyMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by another client and is masked off. The
    // extension's events share one code, and xkbType then tells them apart.
    if ((event->response_type & 0x7f) != xkbFirstEvent_) return false;
    const auto* notice = static_cast<const xcb_xkb_indicator_state_notify_event_t*>(message);
    if (notice->xkbType == XCB_XKB_INDICATOR_STATE_NOTIFY) setFromX11Indicators(notice->state);
    return false;   // Qt reads the keyboard extension's other notices itself
}

// Installed on the application, this sees key events for every object, and the same key may pass
// more than once; setStates drops the repeats.
bool LockKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        setFromWaylandModifiers(*static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

void LockKeyMonitor::setFromX11Indicators(unsigned mask) {
    // The test for -1 must come first, as a shift by a negative count is undefined. With Num Lock
    // at bit 1, a mask of 2 turns on(1) true.
    auto on = [&](int i) { return indicatorBit_[i] >= 0 && (mask & (1u << indicatorBit_[i])) != 0; };
    setStates(LockKeyStates{on(0), on(1), on(2)});
}

void LockKeyMonitor::setFromWaylandModifiers(const QKeyEvent& event) {
    // Key events made inside the program carry no platform modifiers.
    if (!event.spontaneous()) return;
    setStates(fromWaylandModifiers(event.nativeModifiers()));
}

// A mask of 0x12 has bits 1 and 4 set, so both keys are on; 0x10 gives Num Lock alone.
LockKeyStates LockKeyMonitor::fromWaylandModifiers(unsigned mask) {
    return LockKeyStates{(mask & kWaylandCapsLockBit) != 0, (mask & kWaylandNumLockBit) != 0, false};
}

void LockKeyMonitor::setStates(LockKeyStates states) {
    // The first report counts as a change even when all keys are off, because known_ is still
    // false.
    const bool same = known_ && states.capsLock == states_.capsLock && states.numLock == states_.numLock &&
                      states.scrollLock == states_.scrollLock;
    states_ = states;
    known_ = true;
    if (!same) emit changed();
}

}  // namespace fw
