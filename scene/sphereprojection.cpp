/*
 * Turns a sphere's centre into a window position and a square hit rectangle around it.
 * ProjectCentre takes the point through ProjectAsGlu, flips its y, and gives the result to
 * HitRectAt. The caller carries projWinY from sphere to sphere, so the order of calls matters once
 * a projection fails.
 */
#include "sphereprojection.h"

#include "int32math.h"

namespace sphereprojection {

namespace {
constexpr std::int32_t kHitHalfSize = 10;
}

namespace {
struct Vec4 {
    double x, y, z, w;
};

// The matrix (column-major) times the vector, each row summed in GLU's order.
Vec4 times(const double* m, const Vec4& v) {
    auto row = [&](int i) { return v.x * m[i] + v.y * m[4 + i] + v.z * m[8 + i] + v.w * m[12 + i]; };
    return {row(0), row(1), row(2), row(3)};
}
}  // namespace

bool ProjectAsGlu(double objX, double objY, double objZ, const Projection& p, double* winX, double* winY,
                  double* winZ) {
    const Vec4 eye = times(p.modelview, {objX, objY, objZ, 1.0});
    const Vec4 clip = times(p.projection, eye);
    // Only an exact zero is refused, before any output is written; a negative w still gives a
    // position.
    if (clip.w == 0.0) return false;
    double x = clip.x / clip.w;
    double y = clip.y / clip.w;
    double z = clip.z / clip.w;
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

bool ProjectCentre(double x, double y, double z, const Projection& p, WindowPlace& place, double& projWinY) {
    // A failed projection leaves the old values, and goes on with them.
    const bool projected = ProjectAsGlu(x, y, z, p, &place.winX, &projWinY, &place.winZ);
    const std::int32_t height = p.viewport[3];
    // With height 600, a projWinY of 450.7 gives row 600 - 450 - 1 = 149, and the rectangle spans
    // 139 to 159. This runs after a failed projection too.
    place.winY = static_cast<double>(wrapSub(wrapSub(height, truncateToInt32(projWinY)), 1));
    place.rect = HitRectAt(place.winX, place.winY);
    return projected;
}

}  // namespace sphereprojection
