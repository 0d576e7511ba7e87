#pragma once

#include <optional>

#include "ui/commands/lockkeymonitor.h"

/// The X server's own lock-key state, read and set over a connection of the
/// test's own: what the keyboard shows, independent of what the program
/// believes, and a way to change it with no key event reaching the program.
class ServerLockKeys {
public:
    ServerLockKeys();
    ~ServerLockKeys();
    ServerLockKeys(const ServerLockKeys&) = delete;
    ServerLockKeys& operator=(const ServerLockKeys&) = delete;

    std::optional<fw::LockKeyStates> read() const;
    /// Locks or unlocks Caps Lock in the server, as another program could.
    bool setCapsLock(bool on);
    /// Sets the server's lock keys, as another program could: Caps Lock and
    /// Num Lock through their modifiers, Scroll Lock (no modifier in the
    /// server's keymap) through its indicator.
    bool set(fw::LockKeyStates states);

private:
    struct Connection;
    Connection* connection_ = nullptr;
};
