#pragma once

#include <GL/glu.h>

#include "shape.h"

/// A sphere: centre, colour and radius, drawn as a GLU sphere in wire-frame.
class CSphere : public CShape {
    FW_DECLARE_CLASS(CSphere)
public:
    CSphere() = default;
    CSphere(double x, double y, double z, double red, double green, double blue, double radius);
    ~CSphere() override = default;

    void Serialize(fw::Archive& ar) override;
    void Draw() override;
    Rect GetRect() override { return m_rect; }

    double m_x = 0.0, m_y = 0.0, m_z = 0.0;
    GLUquadric* m_pQuadric = nullptr;   // the quadric of the draw in progress
    double m_red = 0.0, m_green = 0.0, m_blue = 0.0;
    double m_radius = 0.0;
};
