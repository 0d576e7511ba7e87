#include "cameradrag.h"

namespace cameradrag {

namespace {

// One navigation step: the pixel difference times the speed, added in double
// precision and stored back as a 32-bit float.
float step(float value, std::int32_t pixels, float speed, double sign) {
    return static_cast<float>(static_cast<double>(value) + sign * static_cast<double>(pixels) * speed);
}

}  // namespace

Mode ModeOf(std::int32_t leftDown, std::int32_t rightDown) {
    if (leftDown && rightDown) return Mode::Rotate;
    if (leftDown) return Mode::Pan;
    if (rightDown) return Mode::Dolly;
    return Mode::None;
}

bool Apply(Mode mode, Difference d, Camera c) {
    switch (mode) {
    case Mode::Rotate:
        if (c.axisY) c.rotY = step(c.rotY, d.dx, c.rotSpeed, -1.0);
        else c.rotZ = step(c.rotZ, d.dx, c.rotSpeed, -1.0);
        c.rotX = step(c.rotX, d.dy, c.rotSpeed, -1.0);
        return true;
    case Mode::Pan:
        c.transX = step(c.transX, d.dx, c.transSpeed, -1.0);
        c.transY = step(c.transY, d.dy, c.transSpeed, +1.0);
        return true;
    case Mode::Dolly:
        c.transZ = step(c.transZ, d.dy, c.transSpeed, +1.0);
        return true;
    case Mode::None:
        break;
    }
    return false;
}

void ToggleAxis(std::int32_t& axisY) { axisY = axisY == 0 ? 1 : 0; }

}  // namespace cameradrag
