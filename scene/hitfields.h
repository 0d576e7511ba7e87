#pragma once

#include <cstdint>

#include "rect.h"

// A shape's hit rectangle and selection flag are plain values that the view
// and the tests read and may set. A paint copies every rectangle into one
// compact array that the pick walks instead of the shapes; these two types
// count the writes made outside a paint or a pick, so that a pick sees when
// that copy (or its list of set flags) may no longer hold and walks the
// shapes themselves. Writing a rectangle's single fields (m_rect.left = ...)
// is not counted: set a whole rectangle.
namespace hitfields {

/// Writes to rectangles, and flags set, outside a paint or a pick so far.
/// One thread uses the scene, as everything else in it.
inline std::uint64_t outsideWrites = 0;

}  // namespace hitfields

/// A hit rectangle: a Rect whose assignment is counted.
class HitRect : public Rect {
public:
    HitRect() = default;
    HitRect(const HitRect&) = default;
    HitRect& operator=(const HitRect& r) { return *this = static_cast<const Rect&>(r); }
    HitRect& operator=(const Rect& r) {
        Rect::operator=(r);
        ++hitfields::outsideWrites;
        return *this;
    }
    /// The paint's own write, which keeps the compact copy in step.
    void setByPaint(const Rect& r) { Rect::operator=(r); }
};

/// A selection flag, 0 or 1: an int whose setting is counted (clearing one
/// needs no count: a pick clears every flag it passes anyway).
class SelectionFlag {
public:
    SelectionFlag() = default;
    SelectionFlag(const SelectionFlag&) = default;
    SelectionFlag& operator=(const SelectionFlag& f) { return *this = f.value_; }
    SelectionFlag& operator=(std::int32_t v) {
        if (v != 0) ++hitfields::outsideWrites;
        value_ = v;
        return *this;
    }
    operator std::int32_t() const { return value_; }
    /// The pick's own write, which keeps its list of set flags in step.
    void setByPick(std::int32_t v) { value_ = v; }

private:
    std::int32_t value_ = 0;
};
