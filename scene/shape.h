#pragma once

#include "core/object.h"
#include "hitfields.h"
#include "projectioncapture.h"
#include "rect.h"

/// The base of every drawable, pickable scene object: its selection flag, its
/// hit rectangle and what its last projection captured.
class CShape : public fw::Object {
public:
    CShape() = default;
    ~CShape() override = default;

    void Serialize(fw::Archive& ar) override = 0;
    /// Draws the shape into the current GL context.
    virtual void Draw() = 0;
    /// The hit rectangle of the last draw, in window pixels.
    virtual Rect GetRect() = 0;

    // What the last projection captured. The viewport and the matrices are
    // shared by every shape drawn in one paint, so the shape keeps a reference
    // to that paint's copy rather than its own.
    const GLdouble* m_modelview() const { return capture().modelview; }
    const GLdouble* m_projection() const { return capture().projection; }
    const GLint* m_viewport() const { return capture().viewport; }
    void setCapture(const ProjectionCapture* capture) { m_capture = capture; }

    SelectionFlag m_bSelected;   // 0 or 1
    HitRect m_rect;              // empty until the first draw
    double m_winX = 0.0;
    double m_winY = 0.0;
    double m_winZ = 0.0;

private:
    const ProjectionCapture& capture() const {
        static const ProjectionCapture kNone;
        return m_capture ? *m_capture : kNone;
    }
    const ProjectionCapture* m_capture = nullptr;
};
