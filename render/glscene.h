#pragma once

// The GL steps of a scene view, shared by the window and by headless
// rendering so that both draw the same picture.

#include "scene/camera.h"

namespace glscene {

/// The fixed state of a new context: smooth shading, normalised normals,
/// black clear colour, wire-frame polygons, depth test.
void InitState();

/// Viewport and perspective (viewprojection) for a client area of cx by cy
/// pixels; the aspect is cx / cy, or cx alone when cy is 0. Leaves the modelview current.
void SetProjection(int cx, int cy);

/// Clears colour and depth to black and far.
void ClearFrame();

/// Multiplies the camera onto the modelview: the translation, then the
/// rotations about X, Y and Z (the camera's placement; its speeds and axis
/// draw nothing).
void ApplyCamera(const Camera& camera);

}  // namespace glscene
