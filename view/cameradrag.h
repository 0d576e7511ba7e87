#pragma once

#include <cstdint>

#include "scene/camera.h"

/// The camera arithmetic of a drag in a scene view, in one place for the
/// mouse and the keys: a mouse move and a camera key change the camera
/// through the same steps (the camera's own, scene/camera.h), so that both
/// leave the same values (and files).
namespace cameradrag {

/// What a drag does, chosen by the view's two button flags alone.
enum class Mode { None, Rotate, Pan, Dolly };

/// The pixel difference of one handled move: the last point minus the new one.
struct Difference {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

/// Both flags rotate, the left one alone pans, the right one alone dollies.
Mode ModeOf(std::int32_t leftDown, std::int32_t rightDown);

/// One handled move of a drag in `mode`: Rotate turns by dx and dy
/// (Camera::Rotate), Pan moves the scene in the view's plane, Dolly moves it
/// along the viewing axis by dy and ignores dx. Returns whether the mode
/// moves the camera (None does not).
bool Apply(Mode mode, Difference d, Camera& camera);

}  // namespace cameradrag
