#pragma once

#include <cstddef>

#include "shape.h"

/// A sphere's saved values: its centre, its colour (0.0 to 1.0 each) and its
/// radius, in the order of the file and of the seven-value constructor.
struct SphereValues {
    double x = 0.0, y = 0.0, z = 0.0;
    double red = 0.0, green = 0.0, blue = 0.0;
    double radius = 0.0;
};

/// A sphere: centre, colour and radius, drawn as a GLU sphere in wire-frame
/// by the renderer.
///
/// Spheres are many: they are kept side by side in a pool of their own
/// (operator new), so that the snapshot of a scene walks memory in order.
/// Its values are read by everyone and written by its document alone
/// (CVeltraneDoc::AddSphere, SetSphere), which hands out const spheres.
class CSphere final : public CShape {
    FW_DECLARE_CLASS(CSphere)
public:
    CSphere() = default;
    CSphere(double x, double y, double z, double red, double green, double blue, double radius);
    explicit CSphere(const SphereValues& v) { setValues(v); }
    ~CSphere() override = default;

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    void Serialize(fw::Archive& ar) override;
    Rect GetRect() const override { return shownRect(); }
    /// The seven values, as the file holds them.
    SphereValues Values() const { return {m_x, m_y, m_z, m_red, m_green, m_blue, m_radius}; }
    /// The quadric of the frame on screen: the one the renderer's sphere
    /// geometry was made from; null before the first frame, or when GLU could
    /// make none.
    GLUquadric* m_pQuadric() const { return shownQuadric(); }

    double m_x = 0.0, m_y = 0.0, m_z = 0.0;
    double m_red = 0.0, m_green = 0.0, m_blue = 0.0;
    double m_radius = 0.0;

private:
    friend class CVeltraneDoc;
    void setValues(const SphereValues& v) {
        m_x = v.x, m_y = v.y, m_z = v.z;
        m_red = v.red, m_green = v.green, m_blue = v.blue;
        m_radius = v.radius;
    }
};
