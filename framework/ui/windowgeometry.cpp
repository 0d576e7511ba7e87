#include "windowgeometry.h"

#include <algorithm>

namespace fw::windowgeometry {

namespace {
// How many positions one step apart fit along a length, when each window
// takes `extent` of it (at least one).
int positionsAlong(int length, int extent, int step) {
    if (step <= 0) return 1;
    return std::max(0, length - extent) / step + 1;
}

int iconsPerRow(QSize area, QSize icon) { return icon.width() > 0 ? std::max(1, area.width() / icon.width()) : 1; }
}  // namespace

QRect nextCascadeRect(QSize area, std::optional<QPoint> last, QSize wanted, int step) {
    const QSize size = wanted.boundedTo(area);
    const QRect next(last ? *last + QPoint(step, step) : QPoint(0, 0), size);
    return QRect(QPoint(0, 0), area).contains(next) ? next : QRect(QPoint(0, 0), size);
}

std::vector<QRect> cascadeRects(int count, QSize area, int step, QSize smallest) {
    std::vector<QRect> rects;
    if (count <= 0) return rects;
    const QSize least = smallest.boundedTo(area);
    // Down: every window one step lower, or as many as fit before starting
    // again at the top; across the same, the columns going on to the right.
    const int rows = std::min(count, positionsAlong(area.height(), least.height(), step));
    const int columns = std::min(count, positionsAlong(area.width(), least.width(), step));
    const QSize size(area.width() - (columns - 1) * step, area.height() - (rows - 1) * step);
    rects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) rects.emplace_back(QPoint((i % columns) * step, (i % rows) * step), size);
    return rects;
}

QPoint iconSlotPosition(int slot, QSize area, QSize icon) {
    const int perRow = iconsPerRow(area, icon);
    const int row = slot / perRow;
    const int y = area.height() - (row + 1) * icon.height();
    return {(slot % perRow) * icon.width(), std::max(0, y)};
}

int iconRows(int highestSlot, QSize area, QSize icon) {
    if (highestSlot < 0) return 0;
    return highestSlot / iconsPerRow(area, icon) + 1;
}

int firstFreeSlot(const std::vector<int>& taken) {
    int slot = 0;
    while (std::find(taken.begin(), taken.end(), slot) != taken.end()) ++slot;
    return slot;
}

}  // namespace fw::windowgeometry
