#pragma once

#include <optional>

namespace fw {

/// Which lock keys are on, as the keyboard's indicators show them.
struct LockKeyStates {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

/// Reads the keyboard's real lock indicators from the X server (its keyboard
/// extension), over a connection of its own. Without an X display there is
/// nothing to read.
class LockKeyReader {
public:
    LockKeyReader();
    ~LockKeyReader();
    LockKeyReader(const LockKeyReader&) = delete;
    LockKeyReader& operator=(const LockKeyReader&) = delete;

    /// The current states; nothing when they cannot be read.
    std::optional<LockKeyStates> read() const;

private:
    struct Connection;
    Connection* connection_ = nullptr;
};

}  // namespace fw
