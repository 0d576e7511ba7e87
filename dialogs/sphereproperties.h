#pragma once

#include <cstdint>

/// One sphere's properties as the Properties dialog takes and gives them:
/// the colour as three components of 0 to 255, and the radius.
struct SphereProperties {
    std::int32_t red = 0;
    std::int32_t green = 255;
    std::int32_t blue = 0;
    double radius = 1.0;
    friend bool operator==(const SphereProperties&, const SphereProperties&) = default;
};
