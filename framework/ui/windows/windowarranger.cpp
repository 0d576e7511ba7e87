#include "windowarranger.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <algorithm>

#include "windowgeometry.h"

namespace fw {

namespace {
// A new document window takes three quarters of the free workspace, as
// desktop programs open theirs.
constexpr int kNewWindowShare = 3;
constexpr int kNewWindowShareOf = 4;
// Cascaded windows shrink to let every one fit, down to half the workspace.
constexpr int kSmallestCascadeShareOf = 2;
// Tiled windows stack one above the other while each keeps this many title
// bars' height: a title bar and a view that still shows something.
constexpr int kLeastTileHeightInTitleBars = 4;
// Marks a window that has had its first place, so that showing it again
// (the main window being hidden) does not move it.
const char* const kPlacedProperty = "fw_windowPlaced";

bool hasMaximised(const QMdiArea& area) {
    const auto list = area.subWindowList();
    return std::any_of(list.begin(), list.end(), [](const QMdiSubWindow* w) { return w->isVisible() && w->isMaximized(); });
}
}  // namespace

WindowArranger::WindowArranger(QMdiArea& area) : QObject(&area), area_(area), areaObject_(&area), viewport_(area.viewport()) {
    area_.installEventFilter(this);
    area_.viewport()->installEventFilter(this);
    // Activating a window raises it; the minimised ones come back in front.
    connect(&area_, &QMdiArea::subWindowActivated, this, [this] { schedulePlaceIcons(); });
}

int WindowArranger::titleBarHeight(const QMdiSubWindow& window) {
    QStyleOptionTitleBar option;
    option.initFrom(&window);
    option.titleBarFlags = window.windowFlags();
    option.titleBarState = static_cast<int>(window.windowState());
    const int fromStyle = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window);
    // The window keeps its title bar as its top margin, where the style adds to it.
    return std::max(fromStyle, window.contentsMargins().top());
}

void WindowArranger::placeNewWindow(QMdiSubWindow& window) {
    if (window.property(kPlacedProperty).toBool()) return;
    window.setProperty(kPlacedProperty, true);
    connect(&window, &QMdiSubWindow::windowStateChanged, this,
            [this, w = &window](Qt::WindowStates before, Qt::WindowStates now) { stateChanged(w, before, now); });
    if (area_.isVisible())
        place(window);
    else
        pending_.emplace_back(&window);
}

void WindowArranger::place(QMdiSubWindow& window) {
    const auto list = area_.subWindowList();
    const bool alone = std::none_of(list.begin(), list.end(), [&window](const QMdiSubWindow* w) {
        return w != &window && w->isVisible() && !w->isMinimized();
    });
    if (alone) last_.reset();
    const QSize area = freeArea(area_.viewport()->size());
    const QRect rect = windowgeometry::nextCascadeRect(area, last_, area * kNewWindowShare / kNewWindowShareOf,
                                                       titleBarHeight(window));
    window.setGeometry(rect);
    last_ = rect.topLeft();
}

void WindowArranger::cascade() {
    const std::vector<QMdiSubWindow*> windows = normalWindowsInStackingOrder();
    if (!windows.empty()) {
        for (QMdiSubWindow* w : windows)
            if (w->isMaximized()) w->showNormal();
        // Once arranged the windows need no scroll bars: the whole area is theirs.
        const QSize area = freeArea(area_.maximumViewportSize());
        const auto rects = windowgeometry::cascadeRects(static_cast<int>(windows.size()), area,
                                                        titleBarHeight(*windows.front()), area / kSmallestCascadeShareOf);
        // Back to front: raising each in turn keeps the order they had.
        for (std::size_t i = 0; i < windows.size(); ++i) {
            windows[i]->setGeometry(rects[i]);
            windows[i]->raise();
        }
        last_ = rects.back().topLeft();
    }
}

void WindowArranger::tile() {
    std::vector<QMdiSubWindow*> windows = normalWindowsInStackingOrder();
    if (windows.empty()) return;
    for (QMdiSubWindow* w : windows)
        if (w->isMaximized()) w->showNormal();
    // The active window first, at the top, then the others from front to back.
    std::reverse(windows.begin(), windows.end());
    // The row of minimised windows stays free, as it does after Cascade.
    const QSize area = freeArea(area_.maximumViewportSize());
    const auto rects = windowgeometry::tileRects(static_cast<int>(windows.size()), area,
                                                 kLeastTileHeightInTitleBars * titleBarHeight(*windows.front()));
    for (std::size_t i = 0; i < windows.size(); ++i) windows[i]->setGeometry(rects[i]);
}

void WindowArranger::arrangeIcons() {
    forgetGoneIcons();
    std::sort(icons_.begin(), icons_.end(), [](const Icon& a, const Icon& b) { return a.slot < b.slot; });
    int slot = 0;
    for (Icon& icon : icons_) icon.slot = slot++;
    placeIcons();
}

void WindowArranger::stateChanged(QMdiSubWindow* window, Qt::WindowStates before, Qt::WindowStates now) {
    const bool was = before.testFlag(Qt::WindowMinimized);
    const bool is = now.testFlag(Qt::WindowMinimized);
    if (was == is) {
        // A window maximised or restored covers the minimised ones or lets
        // them come back in front.
        if (before.testFlag(Qt::WindowMaximized) != now.testFlag(Qt::WindowMaximized)) schedulePlaceIcons();
        return;
    }
    std::erase_if(icons_, [window](const Icon& icon) { return icon.window == window; });
    forgetGoneIcons();
    if (is) {
        std::vector<int> taken;
        for (const Icon& icon : icons_) taken.push_back(icon.slot);
        icons_.push_back({window, windowgeometry::firstFreeSlot(taken)});
    }
    // The workspace lines up its minimised windows its own way on the change.
    schedulePlaceIcons();
}

void WindowArranger::forgetGoneIcons() {
    std::erase_if(icons_, [](const Icon& icon) { return !icon.window || !icon.window->isMinimized(); });
}

void WindowArranger::schedulePlaceIcons() {
    if (iconsScheduled_) return;
    iconsScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        iconsScheduled_ = false;
        placeIcons();
    });
}

void WindowArranger::placeIcons() {
    forgetGoneIcons();
    // A maximised window fills the workspace: it covers the minimised ones.
    const bool inFront = !hasMaximised(area_);
    const QSize area = area_.viewport()->size();
    for (const Icon& icon : icons_) {
        icon.window->move(windowgeometry::iconSlotPosition(icon.slot, area, icon.window->size()));
        if (inFront) icon.window->raise();
    }
}

QSize WindowArranger::freeArea(QSize area) {
    forgetGoneIcons();
    if (icons_.empty()) return area;
    int highest = icons_.front().slot;
    for (const Icon& icon : icons_) highest = std::max(highest, icon.slot);
    const QSize icon = icons_.front().window->size();
    const int reserved = windowgeometry::iconRows(highest, area, icon) * icon.height();
    return {area.width(), std::max(1, area.height() - reserved)};
}

std::vector<QMdiSubWindow*> WindowArranger::normalWindowsInStackingOrder() const {
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area_.subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized()) windows.push_back(w);
    // The active window goes in front, wherever it stood.
    if (QMdiSubWindow* active = area_.activeSubWindow()) {
        const auto it = std::find(windows.begin(), windows.end(), active);
        if (it != windows.end()) std::rotate(it, it + 1, windows.end());
    }
    return windows;
}

bool WindowArranger::eventFilter(QObject* watched, QEvent* event) {
    // Events come while the workspace is torn down too: only pointers are compared here.
    if (watched == areaObject_ && event->type() == QEvent::Show) {
        // Before the workspace places them its own way.
        const auto pending = std::exchange(pending_, {});
        for (const QPointer<QMdiSubWindow>& w : pending)
            if (w) place(*w);
    } else if (watched == viewport_ && event->type() == QEvent::Resize) {
        schedulePlaceIcons();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace fw
