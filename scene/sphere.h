#pragma once

#include <cstddef>

#include "shape.h"

// GLU's quadric, named here only: the scene draws nothing itself.
struct GLUquadric;

/// A sphere: centre, colour and radius, drawn as a GLU sphere in wire-frame
/// by the renderer.
///
/// Spheres are many: they are kept side by side in a pool of their own
/// (operator new), so that picking and the frame's projection walk memory in
/// order.
class CSphere final : public CShape {
    FW_DECLARE_CLASS(CSphere)
public:
    CSphere() = default;
    CSphere(double x, double y, double z, double red, double green, double blue, double radius);
    ~CSphere() override = default;

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    void Serialize(fw::Archive& ar) override;
    Rect GetRect() const override { return m_rect; }

    double m_x = 0.0, m_y = 0.0, m_z = 0.0;
    GLUquadric* m_pQuadric = nullptr;   // the quadric of the frame on screen: the one the
                                        // renderer's sphere geometry was made from; null
                                        // before the first frame, or when GLU could make none
    double m_red = 0.0, m_green = 0.0, m_blue = 0.0;
    double m_radius = 0.0;
};
