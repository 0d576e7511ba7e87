#pragma once

#include <cstdint>

class CVeltraneDoc;

/// Fills an empty document with `count` spheres of the new scene's colour on
/// a square grid in the plane z = 0, centred on the origin and at most 10
/// units across, so that the whole grid lies within the default camera's
/// view. Spheres get the new scene's radius, smaller when the grid is dense
/// enough for them to touch.
void fillGrid(CVeltraneDoc& doc, std::uint32_t count);
