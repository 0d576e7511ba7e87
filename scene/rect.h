#pragma once

#include <cstdint>

/// A point in window pixels, rows counted from the top.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// A rectangle in window pixels, rows counted from the top. A point is inside
/// when left <= x < right and top <= y < bottom.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool contains(Point p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};
