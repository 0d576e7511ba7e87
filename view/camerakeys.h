#pragma once

#include <Qt>
#include <cstdint>

#include "cameradrag.h"

/// The camera from the keyboard: each key is one step of a mouse drag of a
/// fixed number of pixels, carried out by the mouse's own arithmetic
/// (cameradrag), so that keys and mouse give the same camera. The keys are
/// ones the menus, the accelerators and the picking keys leave free:
/// Ctrl with an arrow pans (a left drag that way), Page Up and Page Down
/// dolly (a right drag up or down), Shift with an arrow rotates (a drag with
/// both buttons that way), and A switches the axis of a sideways rotation
/// between Y and Z (a right double-click).
namespace camerakeys {

/// The length of the drag one key press stands for, in device pixels.
inline constexpr std::int32_t kStepPixels = 15;

/// What a key asks of the camera.
struct Action {
    enum class Kind { None, Drag, ToggleAxis };
    Kind kind = Kind::None;
    cameradrag::Mode mode = cameradrag::Mode::None;
    /// The way the mouse would move, in pixels (x to the right, y down).
    std::int32_t mouseX = 0, mouseY = 0;
};

/// The action of a key with its modifiers (the keypad's mark aside); Kind::None
/// for every key that is not the camera's.
Action ActionForKey(int key, Qt::KeyboardModifiers modifiers);

/// Carries out a key's action on the camera; false, with nothing changed,
/// for a key that is not the camera's.
bool Press(int key, Qt::KeyboardModifiers modifiers, Camera& camera);

}  // namespace camerakeys
