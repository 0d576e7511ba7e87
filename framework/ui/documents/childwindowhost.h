#pragma once

namespace fw {

class MdiChild;

/// Where a document template puts the windows it makes: the main frame.
/// The template needs no more of the frame than these two steps.
class ChildWindowHost {
public:
    /// Takes in a new document window; its caption follows its document.
    virtual void addChild(MdiChild* child) = 0;
    virtual void showChild(MdiChild* child) = 0;

protected:
    ~ChildWindowHost() = default;
};

}  // namespace fw
