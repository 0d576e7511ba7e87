#pragma once

#include <QPointer>

#include "controlwidgets.h"

class QWidget;

namespace fw {

/// A handle on a dialog's slider control. It starts unattached; the data
/// exchange attaches it to the control of its id, and it lets go by itself
/// when the control goes away with the dialog window.
class SliderCtrl {
public:
    /// Attaches to a slider control; false (and unattached) for anything else.
    bool attach(QWidget* control);
    bool isAttached() const { return !slider_.isNull(); }
    SliderWidget* widget() const { return slider_; }

    /// The range of positions, both ends included. The redraw flag is
    /// accepted for the callers' sake: the control repaints when it needs to.
    void SetRange(int minimum, int maximum, bool redraw = false);
    int GetRangeMin() const;
    int GetRangeMax() const;
    /// A tick mark at one position (drawn only when the control shows ticks).
    void SetTic(int position);
    /// Tick marks every so many positions (drawn only when the control shows ticks).
    void SetTicFreq(int frequency);
    /// How far an arrow key moves the slider.
    void SetLineSize(int size);
    int GetLineSize() const;
    /// How far Page Up, Page Down and a click in the channel move the slider.
    void SetPageSize(int size);
    int GetPageSize() const;
    /// Moves the slider; a position outside the range goes to the nearer end.
    void SetPos(int position);
    /// Where the slider stands, also while a movement is being reported.
    int GetPos() const;

private:
    QPointer<SliderWidget> slider_;
};

}  // namespace fw
