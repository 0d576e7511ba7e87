/*
 * Takes a screenshot through an external client and searches it for a given picture by comparing
 * pixels. Both sides are brought to the same 32-bit format first, so that whole pixels can be
 * compared as numbers.
 */
#include "compositorscreen.h"

#include <QDir>
#include <algorithm>
#include <QProcess>
#include <QTemporaryDir>

namespace compositorscreen {

QImage grab() {
    QTemporaryDir dir;
    QProcess shooter;
    // The client leaves its file in the working directory, so an empty one of its own makes the
    // shot easy to find; it is deleted on return, after the image is loaded.
    shooter.setWorkingDirectory(dir.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    // Covers a client that did not start, one still running after 30 seconds and one that reported
    // failure.
    if (!shooter.waitForFinished(30000) || shooter.exitCode() != 0) return {};
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (shots.size() != 1) return {};
    return QImage(dir.filePath(shots.front())).convertToFormat(QImage::Format_RGB32);
}

std::optional<QPoint> find(const QImage& screen, const QImage& part) {
    const QImage a = screen.convertToFormat(QImage::Format_RGB32);
    const QImage b = part.convertToFormat(QImage::Format_RGB32);
    if (b.isNull() || b.width() > a.width() || b.height() > a.height()) return std::nullopt;
    // Anchor on the first row of the part that is not one colour, so that a
    // black band does not match everywhere.
    int anchor = 0;
    for (int y = 0; y < b.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        if (std::any_of(row, row + b.width(), [&](QRgb c) { return c != row[0]; })) {
            anchor = y;
            break;
        }
    }
    const auto rowMatches = [&](int ax, int ay, int by) {
        return std::equal(reinterpret_cast<const QRgb*>(b.constScanLine(by)),
                          reinterpret_cast<const QRgb*>(b.constScanLine(by)) + b.width(),
                          reinterpret_cast<const QRgb*>(a.constScanLine(ay)) + ax);
    };
    // y is the screen row tried for the anchor row. With a part 10 high, anchor 4 and a screen 100
    // high, it runs from 4 to 94, so top stays within 0 to 90 and rowMatches reads inside both
    // images.
    for (int y = anchor; y + b.height() - anchor <= a.height(); ++y)
        for (int x = 0; x + b.width() <= a.width(); ++x) {
            if (!rowMatches(x, y, anchor)) continue;
            const int top = y - anchor;
            bool all = true;
            for (int by = 0; by < b.height() && all; ++by) all = rowMatches(x, top + by, by);
            if (all) return QPoint(x, top);
        }
    return std::nullopt;
}

}  // namespace compositorscreen
