#pragma once

#include <cstdint>

/// A view's camera, as a scene file saves it and a frame is drawn with: the
/// six placements (the translation, then the rotations about X, Y and Z in
/// degrees), the speeds of a drag and the axis a sideways rotation turns
/// about. One value travels between the document, the views, the frames and
/// the tool; only its own steps (a drag's, below) change it in place.
struct Camera {
    float transX = 0.0f, transY = 0.0f, transZ = 0.0f;
    float rotX = 0.0f, rotY = 0.0f, rotZ = 0.0f;
    float transSpeed = 0.0f;   // scene units per pixel
    float rotSpeed = 0.0f;     // degrees per pixel
    std::int32_t axisY = 0;    // 1: a sideways rotation turns about Y, 0: about Z

    /// The camera of a new scene.
    static Camera Default();
    /// This camera's speeds and axis with the placement of `placed`: what a
    /// frame drawn with `placed` shows, seen from this view.
    Camera PlacedAs(const Camera& placed) const;
    /// Whether the six placements alone are equal (as floats compare): a
    /// frame of one shows the other.
    bool SamePlacement(const Camera& other) const { return PlacedAs(other) == *this; }

    // A drag's steps: each value is the pixel difference times the speed,
    // added in double precision and stored as a 32-bit float.
    /// Turns about Y (about Z when axisY is 0) by dx and about X by dy.
    void Rotate(std::int32_t dx, std::int32_t dy);
    /// Moves the scene in the view's plane.
    void Pan(std::int32_t dx, std::int32_t dy);
    /// Moves the scene along the viewing axis.
    void Dolly(std::int32_t dy);
    /// The horizontal part of a rotation turns about the other axis, Y or Z.
    void ToggleAxis() { axisY = axisY == 0 ? 1 : 0; }

    friend bool operator==(const Camera&, const Camera&) = default;
};

/// The perspective of every view, frame and export: gluPerspective's field
/// of view (degrees, vertical), near and far planes.
namespace viewprojection {
inline constexpr double kFieldOfView = 45.0;
inline constexpr double kNearPlane = 0.1;
inline constexpr double kFarPlane = 170.0;
}  // namespace viewprojection
