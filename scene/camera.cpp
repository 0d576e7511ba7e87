/*
 * Supplies a new scene's camera and turns a drag's pixel differences into placement values, with
 * step() doing the arithmetic for each.
 */
#include "camera.h"

namespace {

// One navigation step: the pixel difference times the speed, added in double
// precision and stored back as a 32-bit float.
float step(float value, std::int32_t pixels, float speed, double sign) {
    return static_cast<float>(static_cast<double>(value) + sign * static_cast<double>(pixels) * speed);
}

}  // namespace

Camera Camera::Default() {
    Camera c;
    c.transZ = -15.0f;
    c.transSpeed = 0.02f;
    c.rotSpeed = 1.0f / 3.0f;
    c.axisY = 1;
    return c;
}

// A placement field not copied here would drop out of SamePlacement, which compares the result
// with this camera.
Camera Camera::PlacedAs(const Camera& placed) const {
    Camera c = *this;
    c.transX = placed.transX;
    c.transY = placed.transY;
    c.transZ = placed.transZ;
    c.rotX = placed.rotX;
    c.rotY = placed.rotY;
    c.rotZ = placed.rotZ;
    return c;
}

void Camera::Rotate(std::int32_t dx, std::int32_t dy) {
    // Angles are not wrapped at 360; at the default speed, dx = 30 lowers the angle by about 10
    // degrees.
    if (axisY) rotY = step(rotY, dx, rotSpeed, -1.0);
    else rotZ = step(rotZ, dx, rotSpeed, -1.0);
    rotX = step(rotX, dy, rotSpeed, -1.0);
}

void Camera::Pan(std::int32_t dx, std::int32_t dy) {
    transX = step(transX, dx, transSpeed, -1.0);
    // The sign is opposite to X: at speed 0.02, 50 pixels each way lower transX by 1 and raise
    // transY by 1.
    transY = step(transY, dy, transSpeed, +1.0);
}

void Camera::Dolly(std::int32_t dy) { transZ = step(transZ, dy, transSpeed, +1.0); }
