/*
 * Picks a drag's mode from the button flags and turns one pixel difference into a single camera
 * call.
 */
#include "cameradrag.h"

namespace cameradrag {

Mode ModeOf(std::int32_t leftDown, std::int32_t rightDown) {
    // Tested first, because either single-flag test below would also match both.
    if (leftDown && rightDown) return Mode::Rotate;
    if (leftDown) return Mode::Pan;
    if (rightDown) return Mode::Dolly;
    return Mode::None;
}

bool Apply(Mode mode, Difference d, Camera& camera) {
    switch (mode) {
    case Mode::Rotate:
        camera.Rotate(d.dx, d.dy);
        return true;
    case Mode::Pan:
        camera.Pan(d.dx, d.dy);
        return true;
    case Mode::Dolly:
        camera.Dolly(d.dy);
        return true;
    case Mode::None:
        break;
    }
    return false;
}

}  // namespace cameradrag
