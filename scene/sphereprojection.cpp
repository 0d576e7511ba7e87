#include "sphereprojection.h"

#include "int32math.h"

namespace sphereprojection {

namespace {
constexpr std::int32_t kHitHalfSize = 10;
}

bool ProjectAsGlu(double objX, double objY, double objZ, const Projection& p, double* winX, double* winY,
                  double* winZ) {
    const double* model = p.modelview;
    const double* proj = p.projection;
    const double in[4] = {objX, objY, objZ, 1.0};
    double eye[4];
    for (int i = 0; i < 4; ++i)
        eye[i] = in[0] * model[0 * 4 + i] + in[1] * model[1 * 4 + i] + in[2] * model[2 * 4 + i] +
                 in[3] * model[3 * 4 + i];
    double clip[4];
    for (int i = 0; i < 4; ++i)
        clip[i] = eye[0] * proj[0 * 4 + i] + eye[1] * proj[1 * 4 + i] + eye[2] * proj[2 * 4 + i] +
                  eye[3] * proj[3 * 4 + i];
    if (clip[3] == 0.0) return false;
    double x = clip[0] / clip[3];
    double y = clip[1] / clip[3];
    double z = clip[2] / clip[3];
    // To 0..1, then to the viewport.
    x = x * 0.5 + 0.5;
    y = y * 0.5 + 0.5;
    z = z * 0.5 + 0.5;
    *winX = x * p.viewport[2] + p.viewport[0];
    *winY = y * p.viewport[3] + p.viewport[1];
    *winZ = z;
    return true;
}

Rect HitRectAt(double winX, double winY) {
    const std::int32_t x = truncateToInt32(winX);
    const std::int32_t y = truncateToInt32(winY);
    return Rect{wrapSub(x, kHitHalfSize), wrapSub(y, kHitHalfSize), wrapAdd(x, kHitHalfSize),
                wrapAdd(y, kHitHalfSize)};
}

void ProjectCentre(double x, double y, double z, const Projection& p, WindowPlace& place, double& projWinY) {
    // The result is not examined: a failed projection leaves the old values.
    ProjectAsGlu(x, y, z, p, &place.winX, &projWinY, &place.winZ);
    const std::int32_t height = p.viewport[3];
    place.winY = static_cast<double>(wrapSub(wrapSub(height, truncateToInt32(projWinY)), 1));
    place.rect = HitRectAt(place.winX, place.winY);
}

}  // namespace sphereprojection
