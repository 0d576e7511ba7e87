#include "windowgeometry.h"

#include <algorithm>

namespace fw::windowgeometry {

namespace {
// The least width of a cascaded window in a column, as a share of the column.
constexpr int kColumnShare = 3;
constexpr int kColumnShareOf = 4;

// How many positions one step (more than none) apart fit along a length,
// when each window takes `extent` of it (at least one).
int positionsAlong(int length, int extent, int step) { return std::max(0, length - extent) / step + 1; }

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
    rects.reserve(static_cast<std::size_t>(count));
    if (step <= 0) {
        // No title bars to keep in sight: every window the whole area.
        rects.assign(static_cast<std::size_t>(count), QRect(QPoint(0, 0), area));
        return rects;
    }
    const QSize least = smallest.boundedTo(area);
    // Rows one step apart that keep the windows high enough; columns enough
    // for the rest, but none narrower than half the smallest width.
    const int rowsFit = positionsAlong(area.height(), least.height(), step);
    const int columnsFit = std::max(1, area.width() / std::max(1, least.width() / 2));
    const int wanted = std::min((count + rowsFit - 1) / rowsFit, columnsFit);
    const int perColumn = (count + wanted - 1) / wanted;
    const int columns = (count + perColumn - 1) / perColumn;
    // Past that even title bars alone do not fit: the rows start again.
    const int rows = std::min(perColumn, positionsAlong(area.height(), step, step));
    const int columnWidth = area.width() / columns;
    // Across, a step of at most a title bar, less where the windows would
    // otherwise be narrower than the smallest width (three quarters of a
    // column's width when split into columns, so that the names fit).
    const int narrowest = columns == 1 ? least.width() : columnWidth * kColumnShare / kColumnShareOf;
    const int across = rows > 1 ? std::clamp((columnWidth - narrowest) / (rows - 1), 0, step) : 0;
    const QSize size(columnWidth - (rows - 1) * across, area.height() - (rows - 1) * step);
    for (int i = 0; i < count; ++i) {
        const int column = i / perColumn;
        const int row = (i % perColumn) % rows;
        rects.emplace_back(QPoint(column * columnWidth + row * across, row * step), size);
    }
    return rects;
}

std::vector<QRect> tileRects(int count, QSize area, int leastHeight) {
    std::vector<QRect> rects;
    if (count <= 0) return rects;
    rects.reserve(static_cast<std::size_t>(count));
    const int rowsFit = std::max(1, area.height() / std::max(1, leastHeight));
    const int wanted = std::min((count + rowsFit - 1) / rowsFit, std::max(1, area.width()));
    const int perColumn = (count + wanted - 1) / wanted;
    const int columns = (count + perColumn - 1) / perColumn;
    // Splits a length into `parts` pieces that differ by one pixel at most.
    const auto edge = [](int length, int parts, int k) { return length * k / parts; };
    for (int column = 0; column < columns; ++column) {
        const int first = column * perColumn;
        const int inColumn = std::min(perColumn, count - first);
        const int left = edge(area.width(), columns, column);
        const int right = edge(area.width(), columns, column + 1);
        for (int k = 0; k < inColumn; ++k) {
            const int top = edge(area.height(), inColumn, k);
            const int bottom = edge(area.height(), inColumn, k + 1);
            rects.emplace_back(left, top, right - left, bottom - top);
        }
    }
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
