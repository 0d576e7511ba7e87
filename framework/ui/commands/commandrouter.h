#pragma once

#include "core/commandtarget.h"

namespace fw {

/// The command route as the actions see it: whether a command is enabled
/// (and checked) now, and running it. The main frame is the one route.
class CommandRouter {
public:
    /// Runs the command on the first target of the route that answers it;
    /// false when none does.
    virtual bool routeCommand(int id) = 0;
    /// The state of a command: enabled only while some target answers it.
    virtual CommandState commandState(int id) = 0;

protected:
    ~CommandRouter() = default;
};

}  // namespace fw
