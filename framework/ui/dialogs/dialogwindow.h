#pragma once

#include <QRect>

class QWidget;

namespace fw {

/// What the helpers of a dialog's handlers see of it: its controls by id
/// (the data exchange) and its paint event (the paint context). The dialog
/// is the one such window.
class DialogWindow {
public:
    /// The control of an id, or null (also for -1 and before the run).
    virtual QWidget* GetDlgItem(int id) const = 0;
    /// Inside the dialog's paint event, and the part being painted.
    virtual bool isPainting() const = 0;
    virtual QRect paintRect() const = 0;
    /// The window a paint context paints into.
    virtual QWidget* paintTarget() = 0;

protected:
    ~DialogWindow() = default;
};

}  // namespace fw
