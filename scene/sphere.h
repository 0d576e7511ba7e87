#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>

#include "int32math.h"
#include "shape.h"

/// A sphere: centre, colour and radius, drawn as a GLU sphere in wire-frame.
///
/// Spheres are many: they are kept side by side in a pool of their own
/// (operator new), so that drawing and picking walk memory in order, and the
/// sphere geometry is made once per GL context rather than once per draw.
class CSphere final : public CShape {
    FW_DECLARE_CLASS(CSphere)
public:
    CSphere() = default;
    CSphere(double x, double y, double z, double red, double green, double blue, double radius);
    ~CSphere() override = default;

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    void Serialize(fw::Archive& ar) override;
    void Draw() override;
    /// Draw() with the unit sphere list of the current context already at
    /// hand (spheremesh::UnitSphereList()), as a paint of many spheres has.
    void Draw(GLuint sphereList);
    Rect GetRect() override { return m_rect; }
    /// The hit rectangle of a sphere projected to (winX, winY): 20 by 20
    /// pixels around the point, each coordinate truncated toward zero.
    static Rect HitRectAt(double winX, double winY) {
        const std::int32_t x = truncateToInt32(winX);
        const std::int32_t y = truncateToInt32(winY);
        return Rect{wrapSub(x, kHitHalfSize), wrapSub(y, kHitHalfSize), wrapAdd(x, kHitHalfSize),
                    wrapAdd(y, kHitHalfSize)};
    }

    double m_x = 0.0, m_y = 0.0, m_z = 0.0;
    GLUquadric* m_pQuadric = nullptr;   // the quadric the sphere is drawn with: the shared
                                        // one its geometry was made from; null before the
                                        // first draw, or when GLU could make none
    double m_red = 0.0, m_green = 0.0, m_blue = 0.0;
    double m_radius = 0.0;

private:
    static constexpr std::int32_t kHitHalfSize = 10;
};
