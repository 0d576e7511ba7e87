#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rect.h"

/// The viewport and the two matrices a frame was drawn with (column-major,
/// as GL keeps them): what every sphere of that frame is projected through.
struct Projection {
    std::int32_t viewport[4] = {0, 0, 0, 0};
    double modelview[16] = {};
    double projection[16] = {};
};

/// Where a sphere's centre lands in a frame: the window position (x from the
/// left, y flipped to rows from the top, depth) and the 20 by 20 pixel hit
/// rectangle around it.
struct WindowPlace {
    double winX = 0.0;
    double winY = 0.0;
    double winZ = 0.0;
    Rect rect;
};

/// A sphere's window position in a frame: x from the left, y in rows from
/// the top, depth.
struct WindowPosition {
    double winX = 0.0;
    double winY = 0.0;
    double winZ = 0.0;
};

/// Where the spheres of one frame landed, in list order: the projection they
/// went through, each one's window position and hit rectangle (the two
/// arrays of one length, the rectangles side by side for the pick), and the
/// window y the last projection that succeeded gave (for the next frame's
/// failed ones). Worked out with the frame, on whatever thread drew it, and
/// handed to the document whole.
struct FramePlaces {
    Projection projection;
    std::shared_ptr<const std::vector<WindowPosition>> positions;
    std::shared_ptr<const std::vector<Rect>> rects;
    double projWinY = 0.0;

    std::size_t count() const { return rects ? rects->size() : 0; }
};

namespace sphereprojection {

/// gluProject's own arithmetic: the same products and sums in the same
/// order, so every value is gluProject's to the bit (this file's unit is
/// built without fused multiply-adds). Nothing is written where gluProject
/// fails (a centre in the plane of the eye), and false is returned.
bool ProjectAsGlu(double objX, double objY, double objZ, const Projection& p, double* winX, double* winY,
                  double* winZ);

/// The hit rectangle of a sphere projected to (winX, winY): 20 by 20 pixels
/// around the point, each coordinate truncated toward zero.
Rect HitRectAt(double winX, double winY);

/// One sphere's projection step. `place` holds the sphere's last position on
/// entry: where the projection fails, its x and depth stay as they were and
/// its y is flipped from `projWinY`, the window y the last projection that
/// succeeded gave, as the drawing has always done. `projWinY` receives the
/// new unflipped window y. False where the projection failed: the place then
/// depends on the sphere's and the frame's past.
bool ProjectCentre(double x, double y, double z, const Projection& p, WindowPlace& place, double& projWinY);

/// The projection step of a run of `count` spheres whose centres are
/// `centres` (x, y, z side by side, `T` double or float): each one's
/// position and rectangle through ProjectCentre, `positions` holding on entry
/// the places a failed projection keeps. False when some centre could not be
/// projected.
template <class T>
bool ProjectRun(const T* centres, std::size_t stride, std::size_t count, const Projection& p,
                WindowPosition* positions, Rect* rects, double& projWinY) {
    bool all = true;
    WindowPlace place;
    for (std::size_t i = 0; i < count; ++i, centres += stride) {
        place.winX = positions[i].winX;
        place.winZ = positions[i].winZ;
        all = ProjectCentre(centres[0], centres[1], centres[2], p, place, projWinY) && all;
        positions[i] = {place.winX, place.winY, place.winZ};
        rects[i] = place.rect;
    }
    return all;
}

}  // namespace sphereprojection
