#pragma once

#include <cstddef>
#include <cstdint>

#include "core/object.h"
#include "rect.h"
#include "sphereprojection.h"

class CVeltraneDoc;
// GLU's quadric, named here only: the scene draws nothing itself.
struct GLUquadric;

/// What the frame on screen gave the shapes of one document: their places in
/// list order and the quadric they were drawn with. The document holds it;
/// each shape reads its own entry by its position in the list.
struct ShownFrame {
    FramePlaces places;
    GLUquadric* quadric = nullptr;
};

/// The base of every pickable scene object: its selection flag, its position
/// in its document's list, and what the frame on screen gave it (its window
/// position and hit rectangle, read from the frame's arrays by that position).
///
/// Everything here is written by the document that owns the shape
/// (CVeltraneDoc: the pick, SetSelected, SetHitRect and the frames it is
/// shown), which keeps the copies a pick walks in step with it.
class CShape : public fw::Object {
public:
    CShape() = default;
    ~CShape() override = default;

    void Serialize(fw::Archive& ar) override = 0;
    /// The hit rectangle of the last frame, in window pixels.
    virtual Rect GetRect() const = 0;

    /// 1 while the shape is the selected one, 0 otherwise.
    std::int32_t IsSelected() const { return m_bSelected; }
    /// Its position in its document's list, from the head.
    std::size_t Index() const { return m_index; }

    // What the last projection captured. The viewport and the matrices are
    // shared by every shape of one frame: each reads its frame's.
    const double* m_modelview() const { return shownProjection().modelview; }
    const double* m_projection() const { return shownProjection().projection; }
    const std::int32_t* m_viewport() const { return shownProjection().viewport; }
    // Its window position in that frame; 0.0 before its first.
    double m_winX() const { return shownPosition().winX; }
    double m_winY() const { return shownPosition().winY; }
    double m_winZ() const { return shownPosition().winZ; }

protected:
    /// The frame on screen placed it (it was in the list that frame drew).
    bool placed() const { return m_shown && m_index < m_shown->places.count(); }
    Rect shownRect() const { return placed() ? (*m_shown->places.rects)[m_index] : Rect{}; }
    GLUquadric* shownQuadric() const { return placed() ? m_shown->quadric : nullptr; }

private:
    friend class CVeltraneDoc;
    const Projection& shownProjection() const {
        static const Projection kNone;
        return placed() ? m_shown->places.projection : kNone;
    }
    WindowPosition shownPosition() const { return placed() ? (*m_shown->places.positions)[m_index] : WindowPosition{}; }

    std::int32_t m_bSelected = 0;
    std::uint32_t m_index = 0;
    const ShownFrame* m_shown = nullptr;   // its document's
};
