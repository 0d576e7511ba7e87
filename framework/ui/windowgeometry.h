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

/// A cascade of `count` windows, back to front, all of one size: as large as
/// lets every one fit one step from the one behind, but no smaller than
/// `smallest`. When even that does not fit, the cascade goes on in a new
/// column from the top, to the right of the last one, so that a part of every
/// title bar stays in sight.
std::vector<QRect> cascadeRects(int count, QSize area, int step, QSize smallest);

/// The top-left of a minimised window's place: slot 0 at the bottom left, the
/// next ones to its right, a new row above once a row is full.
QPoint iconSlotPosition(int slot, QSize area, QSize icon);

/// How many rows of minimised windows the slots up to `highestSlot` take.
int iconRows(int highestSlot, QSize area, QSize icon);

/// The lowest slot number not taken.
int firstFreeSlot(const std::vector<int>& taken);

}  // namespace fw::windowgeometry
