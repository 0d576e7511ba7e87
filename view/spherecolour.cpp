/*
 * Scales colour components between sphere and dialog by one factor; the radius passes unscaled.
 */
#include "spherecolour.h"

#include "scene/int32math.h"
#include "scene/sphere.h"

namespace spherecolour {

namespace {
constexpr double kFullComponent = 255.0;
}  // namespace

// Truncation drops the fraction: 0.5 gives 127, which FromByte turns into about 0.498.
std::int32_t ToByte(double component) { return truncateToInt32(component * kFullComponent); }

double FromByte(std::int32_t byte) { return byte / kFullComponent; }

SphereProperties PropertiesOf(const CSphere& sphere) {
    return {ToByte(sphere.m_red), ToByte(sphere.m_green), ToByte(sphere.m_blue), sphere.m_radius};
}

}  // namespace spherecolour
