#pragma once

namespace fw {

/// Shows the wait cursor for its lifetime; the cursor shown before comes back.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace fw
