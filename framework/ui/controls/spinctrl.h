#pragma once

#include <QPointer>

#include "controlwidgets.h"

class QWidget;

namespace fw {

/// A handle on a dialog's up-down control; attached by the data exchange,
/// let go by itself when the control goes away with the dialog window.
class SpinCtrl {
public:
    /// Attaches to an up-down control; false (and unattached) for anything else.
    bool attach(QWidget* control);
    bool isAttached() const { return !upDown_.isNull(); }
    UpDownWidget* widget() const { return upDown_; }

    void SetRange(int lower, int upper);
    /// Sets the position (clamped to the range); with the integer buddy style
    /// the buddy edit shows it as a decimal number.
    void SetPos(int position);
    int GetPos() const;

private:
    QPointer<UpDownWidget> upDown_;
};

}  // namespace fw
