#pragma once

#include <cstdint>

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

}  // namespace sphereprojection
