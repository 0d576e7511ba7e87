#pragma once

#include <cstdint>

#include "dialogs/sphereproperties.h"

class CSphere;

/// A sphere's colour as people read and set it: each component, 0 to 1 in
/// the sphere, is a whole number of 0 to 255 in the Properties dialog and in
/// what a screen reader hears of a pick. The one place that converts.
namespace spherecolour {

/// A component as a number of 0 to 255: times 255, truncated toward zero; a
/// value a file gave as NaN, an infinity or a huge number saturates (NaN to
/// 0) instead of being undefined.
std::int32_t ToByte(double component);
/// A number of 0 to 255 as the sphere's component: divided by 255.
double FromByte(std::int32_t byte);

/// The sphere's colour and radius as the Properties dialog takes them.
SphereProperties PropertiesOf(const CSphere& sphere);

}  // namespace spherecolour
