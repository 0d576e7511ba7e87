#pragma once

class QMainWindow;

namespace fw {

class CommandActions;

/// What a toolbar needs of the frame it is made in: the window it docks in
/// (where its prompts go while it floats) and the actions its buttons carry.
class ToolBarHost {
public:
    virtual QMainWindow* barWindow() = 0;
    /// The actions of the menus, keys and toolbar buttons.
    virtual CommandActions* commandActions() const = 0;

protected:
    ~ToolBarHost() = default;
};

}  // namespace fw
