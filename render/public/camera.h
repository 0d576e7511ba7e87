#pragma once

/// The part of a view's camera that a frame is drawn with: the translation
/// and the rotations about X, Y and Z, in degrees.
struct Camera {
    float transX = 0.0f, transY = 0.0f, transZ = 0.0f;
    float rotX = 0.0f, rotY = 0.0f, rotZ = 0.0f;
    friend bool operator==(const Camera&, const Camera&) = default;
};
