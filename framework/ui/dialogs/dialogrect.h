#pragma once

#include <QRect>
#include <cstdint>

namespace fw {

/// A rectangle in a dialog's pixels: left, top, right, bottom with right and
/// bottom outside it, rows counted from the top.
struct DialogRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    /// Shrinks the rectangle by dx on the left and right and dy on the top and bottom.
    void deflate(std::int32_t dx, std::int32_t dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }
    QRect toQRect() const { return QRect(left, top, width(), height()); }
    static DialogRect fromQRect(const QRect& r) {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    friend bool operator==(const DialogRect&, const DialogRect&) = default;
};

}  // namespace fw
