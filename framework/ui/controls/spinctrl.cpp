/*
 * Passes range and position to the up-down widget that attach() last accepted; with none attached,
 * the setters do nothing past their assertion and GetPos returns 0.
 */
#include "spinctrl.h"

#include "core/debug.h"

namespace fw {

bool SpinCtrl::attach(QWidget* control) {
    upDown_ = qobject_cast<UpDownWidget*>(control);
    return isAttached();
}

void SpinCtrl::SetRange(int lower, int upper) {
    FW_ASSERT(isAttached());
    if (upDown_) upDown_->setRange(lower, upper);
}

void SpinCtrl::SetPos(int position) {
    FW_ASSERT(isAttached());
    if (upDown_) upDown_->setPosition(position);
}

int SpinCtrl::GetPos() const { return upDown_ ? upDown_->position() : 0; }

}  // namespace fw
