#pragma once

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "uitestsupport.h"

/// The running application with the workspace's windows measured as the
/// user sees them: frames, title bars and their buttons, stacking order.
class WorkspaceApp : public ShellApp {
protected:
    static QMdiArea* area() { return frame()->mdiArea(); }
    /// The workspace: the area's viewport, in whose pixels the windows lie.
    static QRect workspace() { return area()->viewport()->rect(); }
    /// Bottom first, the one in front last.
    static std::vector<QMdiSubWindow*> stacking() {
        const auto list = area()->subWindowList(QMdiArea::StackingOrder);
        return {list.begin(), list.end()};
    }
    static int stackIndex(const QMdiSubWindow* w) {
        const auto s = stacking();
        return static_cast<int>(std::find(s.begin(), s.end(), w) - s.begin());
    }

    /// The style's description of a window's title bar.
    static QStyleOptionTitleBar titleBarOption(const QMdiSubWindow* w) {
        QStyleOptionTitleBar option;
        option.initFrom(w);
        option.titleBarFlags = w->windowFlags();
        option.titleBarState = static_cast<int>(w->windowState());
        option.subControls = QStyle::SC_All;
        option.rect = QRect(0, 0, w->width(), w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, w));
        return option;
    }
public:
    static int titleBarHeight(const QMdiSubWindow* w) { return titleBarOption(w).rect.height(); }
protected:
    /// A part of the title bar (the bar itself for SC_TitleBarLabel's
    /// neighbours: pass SC_None), in the workspace's pixels.
    static QRect titleBarPart(const QMdiSubWindow* w, QStyle::SubControl part) {
        const QStyleOptionTitleBar option = titleBarOption(w);
        const QRect local = part == QStyle::SC_None
                                ? option.rect
                                : w->style()->subControlRect(QStyle::CC_TitleBar, &option, part, w);
        return local.translated(w->pos());
    }
    static constexpr QStyle::SubControl kButtons[] = {QStyle::SC_TitleBarMinButton, QStyle::SC_TitleBarMaxButton,
                                                      QStyle::SC_TitleBarCloseButton};

    /// The frame, the title bar and its three buttons lie inside the workspace.
    static void expectWhollyInside(const QMdiSubWindow* w) {
        const QRect ws = workspace();
        EXPECT_TRUE(ws.contains(w->geometry())) << qPrintable(w->windowTitle()) << " frame at " << w->x() << ","
                                                << w->y() << " " << w->width() << "x" << w->height() << " in "
                                                << ws.width() << "x" << ws.height();
        EXPECT_TRUE(ws.contains(titleBarPart(w, QStyle::SC_None))) << qPrintable(w->windowTitle());
        for (QStyle::SubControl button : kButtons) {
            const QRect r = titleBarPart(w, button);
            EXPECT_FALSE(r.isEmpty()) << qPrintable(w->windowTitle()) << " button " << button;
            EXPECT_TRUE(ws.contains(r)) << qPrintable(w->windowTitle()) << " button " << button;
        }
    }
    /// No window further in front covers any of `r`.
    static bool uncovered(const QMdiSubWindow* w, const QRect& r) {
        const auto s = stacking();
        for (int i = stackIndex(w) + 1; i < static_cast<int>(s.size()); ++i)
            if (s[i]->isVisible() && s[i]->geometry().intersects(r)) return false;
        return true;
    }
    static std::vector<fw::MdiChild*> minimised() {
        std::vector<fw::MdiChild*> list;
        for (fw::MdiChild* c : children())
            if (c->isMinimized()) list.push_back(c);
        return list;
    }
    /// Every minimised window lies inside the workspace, in front of every
    /// window it touches, overlapping no other minimised window.
    static void expectIconsInSight() {
        const auto icons = minimised();
        for (fw::MdiChild* icon : icons) {
            EXPECT_TRUE(workspace().contains(icon->geometry())) << qPrintable(icon->windowTitle());
            EXPECT_TRUE(uncovered(icon, icon->geometry())) << qPrintable(icon->windowTitle()) << " is behind a window";
            for (fw::MdiChild* other : icons) {
                if (other == icon) continue;
                EXPECT_FALSE(icon->geometry().intersects(other->geometry()));
            }
        }
    }
    static void expectNoScrollBars() {
        EXPECT_FALSE(area()->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area()->verticalScrollBar()->isVisible());
    }

    /// Chooses a window command from the Window menu.
    void chooseWindowCommand(int id) {
        QMenu* window = popupTitled("&Window");
        ASSERT_NE(window, nullptr);
        choose(window, itemOf(window, id));
    }
    /// Chooses a window from the Window menu's list of windows.
    void chooseFromWindowList(const QMdiSubWindow* w) {
        QMenu* window = popupTitled("&Window");
        ASSERT_NE(window, nullptr);
        openPopup(window);
        const QString title = w->windowTitle();
        for (QAction* a : entries(window)) {
            if (a->text().endsWith(" " + title)) {
                QTest::mouseClick(window, Qt::LeftButton, {}, window->actionGeometry(a).center());
                settle();
                return;
            }
        }
        closePopups();
        FAIL() << "no entry for " << qPrintable(title);
    }
    /// A new document with Ctrl+N, the way the user makes one.
    void newDocumentByKey() {
        activate();
        QTest::keyClick(frame(), Qt::Key_N, Qt::ControlModifier);
        settle();
    }
};
