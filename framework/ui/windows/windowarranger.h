#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <optional>
#include <utility>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace fw {

/// Places the document windows of one workspace as desktop programs do: a
/// new window wholly inside, one title bar down and right of the last one;
/// Cascade in stacking order with the active window in front, every title
/// bar in sight (in columns when the workspace is small); Tile one above the
/// other; minimised windows in a row along the bottom, each keeping
/// its place until Arrange Icons closes the gaps, and never hidden behind a
/// normal window (unless one is maximised over the whole workspace).
class WindowArranger : public QObject {
    Q_OBJECT
public:
    explicit WindowArranger(QMdiArea& area);

    /// Sizes and places a window about to be shown for the first time; while
    /// the workspace is not on the screen yet, as soon as it is.
    void placeNewWindow(QMdiSubWindow& window);
    void cascade();
    /// One above the other, each the workspace's full width, the active one
    /// at the top (a grid when there are too many to stack), above the row
    /// of minimised windows.
    void tile();
    /// Lines up every minimised window along the bottom, without gaps.
    void arrangeIcons();

    /// The height of a window's title bar: the step of a cascade.
    static int titleBarHeight(const QMdiSubWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Icon {
        QPointer<QMdiSubWindow> window;
        int slot = 0;
    };

    void place(QMdiSubWindow& window);
    void stateChanged(QMdiSubWindow* window, Qt::WindowStates before, Qt::WindowStates now);
    /// Puts every minimised window at its slot, in front, once the events
    /// under way are done (the workspace lines them up in its own way first).
    void schedulePlaceIcons();
    void placeIcons();
    /// Drops the windows closed or no longer minimised.
    void forgetGoneIcons();
    /// The part of an area of the workspace's size above the minimised windows.
    QSize freeArea(QSize area);
    std::vector<QMdiSubWindow*> normalWindowsInStackingOrder() const;

    QMdiArea& area_;
    // The area and its viewport, where the windows lie, as the event filter
    // compares them (also while they are torn down).
    const QObject* areaObject_;
    const QObject* viewport_;
    std::optional<QPoint> last_;
    std::vector<QPointer<QMdiSubWindow>> pending_;
    std::vector<Icon> icons_;
    bool iconsScheduled_ = false;
};

}  // namespace fw
