/*
 * Lays spheres out row by row from the top left, deriving columns, spacing and radius from the
 * count before adding the first one.
 */
#include "scenegrid.h"

#include <algorithm>
#include <cmath>

#include "scene/veltranedoc.h"

namespace {
constexpr double kMaxSide = 10.0;          // fits the default view, 15 units away with a 45 degree field
constexpr double kLooseSpacing = 2.5;      // sphere centres in small grids
constexpr double kRadiusPerSpacing = 0.4;  // keeps neighbours apart
}  // namespace

void fillGrid(CVeltraneDoc& doc, std::uint32_t count) {
    if (count == 0) return;
    const auto columns = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    // Rounds up to count a partly filled last row: 10 spheres give 4 columns and (10 + 3) / 4 = 3
    // rows.
    const std::uint32_t rows = (count + columns - 1) / columns;
    // Five columns still get 10 / 4 = 2.5; 26 spheres need six, narrowing it to 10 / 5 = 2. A
    // single column would divide by zero.
    const double spacing = columns > 1 ? std::min(kLooseSpacing, kMaxSide / (columns - 1)) : kLooseSpacing;
    const double radius = std::min(doc.m_defRadius, kRadiusPerSpacing * spacing);
    const double left = -0.5 * (columns - 1) * spacing;
    const double top = 0.5 * (rows - 1) * spacing;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t column = i % columns;
        const std::uint32_t row = i / columns;
        const double x = left + column * spacing;
        const double y = top - row * spacing;
        doc.AddSphere({x, y, 0.0, doc.m_defRed, doc.m_defGreen, doc.m_defBlue, radius});
    }
}
