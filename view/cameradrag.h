#pragma once

#include <cstdint>

/// The camera arithmetic of a drag in a scene view, in one place for the
/// mouse and the keys: a mouse move and a camera key change the camera
/// through the same steps, so that both leave the same values (and files).
namespace cameradrag {

/// What a drag does, chosen by the view's two button flags alone.
enum class Mode { None, Rotate, Pan, Dolly };

/// The camera values a drag changes, and its speeds: the view's own members.
struct Camera {
    float& rotX;
    float& rotY;
    float& rotZ;
    std::int32_t& axisY;
    float& transX;
    float& transY;
    float& transZ;
    float transSpeed;   // scene units per pixel
    float rotSpeed;     // degrees per pixel
};

/// The pixel difference of one handled move: the last point minus the new one.
struct Difference {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

/// Both flags rotate, the left one alone pans, the right one alone dollies.
Mode ModeOf(std::int32_t leftDown, std::int32_t rightDown);

/// One handled move of a drag in `mode`. Rotate turns about Y (about Z when
/// axisY is 0) by dx and about X by dy; pan moves the scene in the view's
/// plane; dolly moves it along the viewing axis by dy and ignores dx. Each
/// value is the difference times the speed, added in double precision and
/// stored as a 32-bit float. Returns whether the mode moves the camera
/// (None does not).
bool Apply(Mode mode, Difference d, Camera camera);

/// What a right double-click does: the horizontal part of a rotation turns
/// about the other axis, Y or Z.
void ToggleAxis(std::int32_t& axisY);

}  // namespace cameradrag
