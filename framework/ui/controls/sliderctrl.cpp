#include "sliderctrl.h"

#include "core/debug.h"

namespace fw {

bool SliderCtrl::attach(QWidget* control) {
    slider_ = qobject_cast<SliderWidget*>(control);
    return isAttached();
}

void SliderCtrl::SetRange(int minimum, int maximum, bool) {
    FW_ASSERT(isAttached());
    if (slider_) slider_->setRangeQuietly(minimum, maximum);
}

int SliderCtrl::GetRangeMin() const { return slider_ ? slider_->minimum() : 0; }
int SliderCtrl::GetRangeMax() const { return slider_ ? slider_->maximum() : 0; }

void SliderCtrl::SetTic(int position) {
    FW_ASSERT(isAttached());
    if (slider_) slider_->addTic(position);
}

void SliderCtrl::SetTicFreq(int frequency) {
    FW_ASSERT(isAttached());
    if (slider_) slider_->setTickInterval(frequency);
}

void SliderCtrl::SetLineSize(int size) {
    FW_ASSERT(isAttached());
    if (slider_) slider_->setSingleStep(size);
}

int SliderCtrl::GetLineSize() const { return slider_ ? slider_->singleStep() : 0; }

void SliderCtrl::SetPageSize(int size) {
    FW_ASSERT(isAttached());
    if (slider_) slider_->setPageStep(size);
}

int SliderCtrl::GetPageSize() const { return slider_ ? slider_->pageStep() : 0; }

void SliderCtrl::SetPos(int position) {
    FW_ASSERT(isAttached());
    // QSlider clamps to its range by itself.
    if (slider_) slider_->setValueQuietly(position);
}

int SliderCtrl::GetPos() const {
    // The slider position runs ahead of the value while a movement is being
    // reported; the position is where the user put the thumb.
    return slider_ ? slider_->sliderPosition() : 0;
}

}  // namespace fw
