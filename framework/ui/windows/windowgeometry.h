#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

/// Where document windows go inside the workspace, as plain geometry in the
/// workspace's own pixels (its top-left is 0, 0). `step` is the height of one
/// title bar: each cascaded window sits that far down and right of the last,
/// so every title bar above it stays in sight.
namespace fw::windowgeometry {

/// A new window of the wanted size (bounded by the area): one step down and
/// right of the last one placed, or at the top-left when there is none or the
/// window would not fit there.
QRect nextCascadeRect(QSize area, std::optional<QPoint> last, QSize wanted, int step);

/// A cascade of `count` windows, back to front: each one step down and
/// right of the one behind it, so that every title bar, name and buttons,
/// stays wholly in sight, all of one size, as large as lets every one fit
/// but no less high than `smallest`. When that many do not fit one step
/// apart, the cascade is split into columns side by side, each a cascade of
/// its own of as many windows as the others (the front ones in the last
/// column), whose windows step right less so as to keep three quarters of
/// the column's width.
/// Past what fits even so, the rows start again at the top.
std::vector<QRect> cascadeRects(int count, QSize area, int step, QSize smallest);

/// Tiles `count` windows, in the order given: one above the other, each the
/// area's full width, while each keeps at least `leastHeight`; past that a
/// grid of columns side by side, each column stacked the same way, the first
/// columns full and the last one holding the rest. Together they cover the
/// area, each pixel once.
std::vector<QRect> tileRects(int count, QSize area, int leastHeight);

/// The top-left of a minimised window's place: slot 0 at the bottom left, the
/// next ones to its right, a new row above once a row is full.
QPoint iconSlotPosition(int slot, QSize area, QSize icon);

/// How many rows of minimised windows the slots up to `highestSlot` take.
int iconRows(int highestSlot, QSize area, QSize icon);

/// The lowest slot number not taken.
int firstFreeSlot(const std::vector<int>& taken);

}  // namespace fw::windowgeometry
