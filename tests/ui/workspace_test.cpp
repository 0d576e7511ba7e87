#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <set>

#include "filenameanswers.h"
#include "workspacetestsupport.h"

namespace {

// Each new window sits one title bar down and right of the one before, or
// at the top-left when it would not fit there.
void expectNextCascadePosition(const QMdiSubWindow* before, const QMdiSubWindow* now, const QRect& workspace) {
    const int step = WorkspaceApp::titleBarHeight(before);
    const QRect next(before->pos() + QPoint(step, step), now->size());
    if (workspace.contains(next))
        EXPECT_EQ(now->pos(), next.topLeft()) << qPrintable(now->windowTitle());
    else
        EXPECT_EQ(now->pos(), QPoint(0, 0)) << qPrintable(now->windowTitle()) << " should wrap to the top-left";
}

}  // namespace

TEST_F(WorkspaceApp, TheFirstWindowOpensInsideTheWorkspaceOfANewMainWindow) {
    // As the program starts, before any resize by the test.
    ASSERT_TRUE(theApp.start({}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
    settle();
    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(children().front()->pos(), QPoint(0, 0));
    EXPECT_EQ(children().front()->size(), workspace().size() * 3 / 4) << "three quarters of the workspace";
    expectWhollyInside(children().front());
    expectNoScrollBars();
}

TEST_F(WorkspaceApp, TenNewWindowsInASmallMainWindowOpenWhollyInsideItAtTheNextCascadePosition) {
    // Two scene files: one to open, one already in the recent files.
    QTemporaryDir dir;
    const QString opened = dir.filePath("opened.vlt");
    const QString recent = dir.filePath("recent.vlt");
    for (const QString& path : {opened, recent}) {
        CVeltraneDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_TRUE(doc.OnSaveDocument(path));
        doc.DeleteContents();
    }
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Local AppWizard-Generated Applications", "Veltrane");
    settings.remove("Recent File List");
    settings.setValue("Recent File List/File1", recent);
    settings.sync();
    start();
    frame()->resize(640, 480);
    settle();
    closeAllWindows();

    int wraps = 0;
    // New by key and by menu, New Window, Open and Recent: every way a window opens.
    for (int i = 0; i < 10; ++i) {
        const auto before = children();
        if (i == 4) {
            guitest::answerFileNames(theApp, [&opened](bool, const QString&) { return opened; });
            QMenu* file = popupTitled("&File");
            choose(file, itemOf(file, ID_FILE_OPEN));
            guitest::answerFileNames(theApp, nullptr);
        } else if (i == 7) {
            // The file opened before is first in the list now.
            QMenu* file = popupTitled("&File");
            QAction* item = itemOf(file, ID_FILE_MRU_FILE1 + 1);
            ASSERT_NE(item, nullptr);
            ASSERT_TRUE(item->text().endsWith("recent.vlt"));
            choose(file, item);
        } else if (i % 3 == 2) {
            chooseWindowCommand(ID_WINDOW_NEW);
        } else if (i % 3 == 1) {
            QMenu* file = popupTitled("&File");
            choose(file, itemOf(file, ID_FILE_NEW));
        } else {
            newDocumentByKey();
        }
        const auto after = children();
        ASSERT_EQ(after.size(), before.size() + 1) << "step " << i;
        fw::MdiChild* added = after.back();
        EXPECT_EQ(frame()->activeChild(), added);
        EXPECT_EQ(added->size(), workspace().size() * 3 / 4) << "three quarters of the workspace";
        if (before.empty()) {
            EXPECT_EQ(added->pos(), QPoint(0, 0)) << "the first window in an empty workspace starts at the top-left";
        } else {
            expectNextCascadePosition(before.back(), added, workspace());
            if (added->pos() == QPoint(0, 0)) ++wraps;
        }
        for (fw::MdiChild* c : after) expectWhollyInside(c);
        expectNoScrollBars();
    }
    EXPECT_EQ(children().size(), 10u);
    EXPECT_GE(wraps, 1) << "ten windows in a small main window wrap to the top-left at least once";

    // With every window minimised, the next one starts again at the top-left.
    for (fw::MdiChild* c : children()) c->showMinimized();
    settle();
    newDocumentByKey();
    ASSERT_EQ(children().size(), 11u);
    EXPECT_EQ(children().back()->pos(), QPoint(0, 0));
    EXPECT_FALSE(children().back()->geometry().intersects(children().front()->geometry()))
        << "nor does it cover the minimised windows";
}

// With every other window minimised, a new one starts at the top-left.
TEST_F(WorkspaceApp, ANewWindowAmongMinimisedOnesStartsAtTheTopLeft) {
    start();
    newDocumentByKey();
    ASSERT_EQ(children().size(), 2u);
    const int step = titleBarHeight(children().back());
    ASSERT_EQ(children().back()->pos(), QPoint(step, step));
    for (fw::MdiChild* c : children()) c->showMinimized();
    settle();
    newDocumentByKey();
    ASSERT_EQ(children().size(), 3u);
    EXPECT_EQ(children().back()->pos(), QPoint(0, 0));
    newDocumentByKey();
    EXPECT_EQ(children().back()->pos(), QPoint(step, step)) << "and the next one steps on from there";
}

// A window shown again while the main window is hidden keeps the place the
// user gave it.
TEST_F(WorkspaceApp, AWindowShownAgainKeepsItsPlace) {
    QTemporaryDir dir;
    const QString file = dir.filePath("scene.vlt");
    start();
    guitest::answerFileNames(theApp, [&file](bool, const QString&) { return file; });
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
    guitest::answerFileNames(theApp, nullptr);
    fw::MdiChild* w = children().front();
    w->move(37, 41);
    frame()->hide();
    settle();
    ASSERT_EQ(theApp.OpenDocumentFile(file), w->document()) << "the open document's window is shown";
    frame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));
    settle();
    EXPECT_EQ(w->pos(), QPoint(37, 41));
}

// Cascade with each of four windows active in turn, the others stacked as
// the activations before left them.
TEST_F(WorkspaceApp, CascadeKeepsEveryTitleBarInSightAndTheStackingOrderWithTheActiveWindowInFront) {
    start();
    for (int i = 0; i < 3; ++i) newDocumentByKey();
    const auto list = children();
    ASSERT_EQ(list.size(), 4u);
    for (int active : {1, 3, 0, 2}) {
        SCOPED_TRACE(active);
        chooseFromWindowList(list[active]);
        ASSERT_EQ(frame()->activeChild(), list[active]);
        // Once, the active window is sent behind the others: it still ends in front.
        if (active == 0) list[active]->lower();
        auto order = stacking();
        std::erase(order, list[active]);
        order.push_back(list[active]);

        chooseWindowCommand(ID_WINDOW_CASCADE);
        EXPECT_EQ(frame()->activeChild(), list[active]);
        ASSERT_EQ(stacking(), order) << "the stacking order is kept, the active window in front";
        const int step = titleBarHeight(list[0]);
        for (std::size_t i = 0; i < order.size(); ++i) {
            auto* w = static_cast<fw::MdiChild*>(order[i]);
            EXPECT_EQ(w->pos(), QPoint(step, step) * static_cast<int>(i)) << qPrintable(w->windowTitle());
            EXPECT_EQ(w->size(), order.front()->size());
            expectWhollyInside(w);
            // The whole title bar, buttons and all, is in sight.
            EXPECT_TRUE(uncovered(w, titleBarPart(w, QStyle::SC_None))) << qPrintable(w->windowTitle());
        }
        EXPECT_GE(static_cast<fw::MdiChild*>(order.back())->view()->width(), 300) << "cascaded windows keep a useful size";
        expectNoScrollBars();
    }

    // A maximised window takes its place in the cascade like the others.
    list[2]->showMaximized();
    settle();
    ASSERT_EQ(frame()->activeChild(), list[2]);
    chooseWindowCommand(ID_WINDOW_CASCADE);
    for (fw::MdiChild* w : list) EXPECT_FALSE(w->isMaximized());
    EXPECT_EQ(list[2]->pos(), QPoint(3, 3) * titleBarHeight(list[2]));
    expectWhollyInside(list[2]);
}

// More windows than fit one title bar apart in a small main window: the
// cascade goes on in columns side by side, and every title bar, its name
// whole and not cut short, stays in sight.
TEST_F(WorkspaceApp, CascadeInASmallMainWindowKeepsEveryTitleBarAndItsNameInSight) {
    // Whether five to ten fit one title bar apart at 520 x 420 depends on
    // the height of a title bar in the fonts at hand; twelve never do. Each
    // count on the way stays at least half the workspace high.
    const struct {
        QSize frame;
        int windows;
        bool needsColumns;
    } cases[] = {{{520, 420}, 5, false},  {{520, 420}, 6, false},  {{520, 420}, 7, false},
                 {{520, 420}, 8, false},  {{520, 420}, 9, false},  {{520, 420}, 10, false},
                 {{520, 420}, 12, true}, {{640, 480}, 14, true}};
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        frame()->resize(c.frame);
        settle();
        while (static_cast<int>(children().size()) < c.windows) frame()->routeCommand(ID_WINDOW_NEW);
        settle();
        chooseWindowCommand(ID_WINDOW_CASCADE);
        const QRect ws = workspace();
        const int step = titleBarHeight(children().front());
        if (c.needsColumns) {
            ASSERT_LT(ws.height() / 2, (c.windows - 1) * step) << "the case needs more windows than fit in one column";
        }
        const auto order = stacking();
        ASSERT_EQ(order.size(), static_cast<std::size_t>(c.windows));
        for (QMdiSubWindow* w : order) {
            expectWhollyInside(w);
            EXPECT_TRUE(uncovered(w, titleBarPart(w, QStyle::SC_None))) << qPrintable(w->windowTitle());
            // The name is drawn whole inside the label's part of the bar.
            const QRect label = titleBarPart(w, QStyle::SC_TitleBarLabel);
            const QString name = w->windowTitle();
            EXPECT_LE(w->fontMetrics().horizontalAdvance(name), label.width()) << qPrintable(name);
            EXPECT_GE(w->height(), ws.height() / 2) << qPrintable(name);
            EXPECT_GE(w->width(), ws.width() / 4) << qPrintable(name);
            EXPECT_EQ(w->size(), order.front()->size());
        }
        EXPECT_EQ(order.back(), frame()->activeChild());
        expectNoScrollBars();
    }
}

// Tile stacks the windows one above the other, each the workspace's full
// width, the active one at the top; when each would be too low to use, a
// grid of columns, each stacked the same way. Either way they cover the
// workspace without overlapping.
TEST_F(WorkspaceApp, TileStacksTheWindowsFullWidthAndMakesAGridOnlyWhenTooManyToStack) {
    start();
    const struct {
        int windows;
        int columns;
    } cases[] = {{2, 1}, {3, 1}, {7, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        while (static_cast<int>(children().size()) < c.windows) newDocumentByKey();
        fw::MdiChild* active = children()[1];
        chooseFromWindowList(active);
        ASSERT_EQ(frame()->activeChild(), active);
        // Once, from a maximised window: it takes its tile like the others.
        if (c.windows == 3) {
            active->showMaximized();
            settle();
        }
        chooseWindowCommand(ID_WINDOW_TILE_HORZ);
        EXPECT_FALSE(active->isMaximized());
        const QRect ws = workspace();
        const auto list = children();
        std::set<int> lefts;
        long covered = 0;
        for (fw::MdiChild* w : list) {
            EXPECT_TRUE(ws.contains(w->geometry())) << qPrintable(w->windowTitle());
            lefts.insert(w->x());
            covered += long(w->width()) * w->height();
            for (fw::MdiChild* other : list) {
                if (other == w) continue;
                EXPECT_FALSE(w->geometry().intersects(other->geometry()));
            }
        }
        EXPECT_EQ(covered, long(ws.width()) * ws.height()) << "the windows fill the workspace";
        EXPECT_EQ(static_cast<int>(lefts.size()), c.columns);
        EXPECT_EQ(active->pos(), QPoint(0, 0)) << "the active window at the top";
        EXPECT_EQ(frame()->activeChild(), active);
        if (c.columns == 1) {
            for (fw::MdiChild* w : list) {
                EXPECT_EQ(w->x(), 0);
                EXPECT_EQ(w->width(), ws.width()) << "stacked, full width";
                EXPECT_NEAR(w->height(), ws.height() / c.windows, 1);
            }
        } else {
            // Each stacked window would be lower than four title bars.
            EXPECT_LT(ws.height() / c.windows, 4 * titleBarHeight(list.front()));
            for (fw::MdiChild* w : list) EXPECT_NEAR(w->width(), ws.width() / c.columns, 1);
        }
        expectNoScrollBars();
    }

    // As many as stay four title bars high each are still stacked; one more
    // makes a grid.
    const int most = workspace().height() / (4 * titleBarHeight(children().front()));
    ASSERT_GT(most, 3);
    for (int windows : {most, most + 1}) {
        while (static_cast<int>(children().size()) > windows) {
            children().back()->close();
            settle();
        }
        while (static_cast<int>(children().size()) < windows) newDocumentByKey();
        chooseWindowCommand(ID_WINDOW_TILE_HORZ);
        std::set<int> lefts;
        for (fw::MdiChild* w : children()) lefts.insert(w->x());
        EXPECT_EQ(lefts.size(), windows == most ? 1u : 2u) << windows << " windows";
    }
}

namespace {

struct IconCase {
    int minimised;
    int arrangement;  // ID_WINDOW_TILE_HORZ or ID_WINDOW_CASCADE
};

class MinimisedWindows : public WorkspaceApp, public ::testing::WithParamInterface<IconCase> {
protected:
    // Where the n-th minimised window goes: along the bottom, left to right,
    // a new row above once a row is full.
    static QPoint slot(int n, const QMdiSubWindow* icon) {
        const int perRow = std::max(1, workspace().width() / icon->width());
        return {(n % perRow) * icon->width(), workspace().height() - (n / perRow + 1) * icon->height()};
    }
};

}  // namespace

TEST_P(MinimisedWindows, LineUpAlongTheBottomStayInSightAndKeepTheirPlacesUntilArrangeIcons) {
    const IconCase c = GetParam();
    start();
    for (int i = 0; i < 5; ++i) newDocumentByKey();
    const auto list = children();
    ASSERT_EQ(list.size(), 6u);
    chooseWindowCommand(c.arrangement);

    // Minimised in this order (by the window itself: Qt's title bar buttons
    // miss QTest's clicks now and then, and are Qt's own).
    const int order[] = {1, 4, 3, 0, 5};
    std::vector<fw::MdiChild*> icons;
    for (int n = 0; n < c.minimised; ++n) {
        fw::MdiChild* w = list[order[n]];
        ASSERT_TRUE(uncovered(w, titleBarPart(w, QStyle::SC_TitleBarMinButton))) << "its button is in sight";
        w->showMinimized();
        settle();
        ASSERT_TRUE(w->isMinimized()) << n;
        icons.push_back(w);
        for (int k = 0; k <= n; ++k) EXPECT_EQ(icons[k]->pos(), slot(k, icons[k])) << "window " << k << " after " << n;
        expectIconsInSight();
    }

    // Tile or Cascade again: the minimised windows stay in their row, in front.
    chooseWindowCommand(c.arrangement);
    for (int k = 0; k < c.minimised; ++k) EXPECT_EQ(icons[k]->pos(), slot(k, icons[k])) << k;
    expectIconsInSight();
    for (fw::MdiChild* w : children()) {
        if (w->isMinimized()) continue;
        EXPECT_TRUE(workspace().contains(w->geometry()));
        for (fw::MdiChild* icon : icons)
            EXPECT_FALSE(w->geometry().intersects(icon->geometry())) << "the row of minimised windows stays free";
    }

    // Restoring one from the window list leaves the others where they are.
    fw::MdiChild* restored = icons[c.minimised / 2];
    std::vector<QRect> places;
    for (fw::MdiChild* icon : icons) places.push_back(icon->geometry());
    chooseFromWindowList(restored);
    EXPECT_FALSE(restored->isMinimized());
    EXPECT_EQ(frame()->activeChild(), restored);
    for (int k = 0; k < c.minimised; ++k) {
        if (icons[k] == restored) continue;
        EXPECT_EQ(icons[k]->geometry(), places[k]) << k;
    }
    expectIconsInSight();

    // The next window minimised takes the place set free; so does the one
    // after a minimised window is closed.
    std::map<QMdiSubWindow*, int> placeOf;
    for (int k = 0; k < c.minimised; ++k) placeOf[icons[k]] = k;
    const int freed = placeOf[restored];
    placeOf.erase(restored);
    fw::MdiChild* next = nullptr;
    for (fw::MdiChild* w : children())
        if (!w->isMinimized() && w != frame()->activeChild()) next = w;
    if (!next) next = restored;
    next->showMinimized();
    settle();
    placeOf[next] = freed;
    EXPECT_EQ(next->pos(), slot(freed, next)) << "the place set free";
    fw::MdiChild* closed = icons[0];
    placeOf.erase(closed);
    closed->close();
    settle();
    fw::MdiChild* another = nullptr;
    for (fw::MdiChild* w : children())
        if (!w->isMinimized()) another = w;
    ASSERT_NE(another, nullptr);
    another->showMinimized();
    settle();
    placeOf[another] = 0;
    EXPECT_EQ(another->pos(), slot(0, another)) << "the place of the closed one";
    expectIconsInSight();

    // A larger main window: every minimised window keeps its place along the new bottom.
    frame()->resize(frame()->width() + 120, frame()->height() + 60);
    settle();
    for (const auto& [w, n] : placeOf) EXPECT_EQ(w->pos(), slot(n, w)) << qPrintable(w->windowTitle());
    expectIconsInSight();

    // Arrange Icons closes the gaps, keeping the order.
    std::vector<std::pair<int, QMdiSubWindow*>> byPlace;
    for (const auto& [w, n] : placeOf) byPlace.emplace_back(n, w);
    std::sort(byPlace.begin(), byPlace.end());
    chooseWindowCommand(ID_WINDOW_ARRANGE);
    for (int k = 0; k < static_cast<int>(byPlace.size()); ++k)
        EXPECT_EQ(byPlace[k].second->pos(), slot(k, byPlace[k].second)) << k;
    expectIconsInSight();
    EXPECT_EQ(minimised().size(), byPlace.size());

    // Closing the first minimised window, then Arrange Icons: the others move
    // up, no gap, as soon as the command has run.
    byPlace.front().second->close();
    settle();
    ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_ARRANGE));
    for (int k = 1; k < static_cast<int>(byPlace.size()); ++k)
        EXPECT_EQ(byPlace[k].second->pos(), slot(k - 1, byPlace[k].second)) << k;

    // Another closed, then a new window and a smaller main window: the rest stay in sight.
    if (byPlace.size() > 2) {
        byPlace[1].second->close();
        settle();
    }
    newDocumentByKey();
    expectWhollyInside(children().back());
    for (fw::MdiChild* icon : minimised())
        EXPECT_FALSE(children().back()->geometry().intersects(icon->geometry())) << "the new window leaves them free";
    // Windows keep their places in a smaller main window; the minimised ones stay in front.
    frame()->resize(frame()->width() - 100, frame()->height() - 50);
    settle();
    expectIconsInSight();

    // A maximised window covers the minimised ones, and keeps them covered
    // through what places them again (another window minimised, the main
    // window resized); restored, it lets them come back in front.
    fw::MdiChild* big = nullptr;
    for (fw::MdiChild* w : children())
        if (!w->isMinimized()) big = w;
    ASSERT_NE(big, nullptr);
    big->showMaximized();
    settle();
    const auto behind = [&] {
        for (fw::MdiChild* icon : minimised())
            if (stackIndex(icon) > stackIndex(big)) return false;
        return true;
    };
    EXPECT_TRUE(guitest::becomes(behind, true)) << "just maximised";
    frame()->resize(frame()->width() + 60, frame()->height() + 40);
    const auto alongTheNewBottom = [&] {
        for (fw::MdiChild* icon : minimised())
            if (icon->geometry().bottom() == workspace().bottom()) return true;
        return false;
    };
    EXPECT_TRUE(guitest::becomes(alongTheNewBottom, true)) << "placed again";
    EXPECT_TRUE(behind()) << "after the main window was resized";
    big->showNormal();
    EXPECT_TRUE(guitest::becomes([&] { return minimised().empty() || !behind(); }, true)) << "in front again";
    expectIconsInSight();
}

// The workspace shows scroll bars only as needed: a window reaching past its
// right edge brings one, and the viewport gets shorter while the workspace
// keeps its size. The minimised windows go up with the viewport's bottom.
// A minimised window moved by hand stays where it was put, whatever else
// the viewport sees, until something places the minimised windows again.
TEST_F(WorkspaceApp, MinimisedWindowsFollowTheViewportsBottomAndStayWhereTheyArePut) {
    start();
    for (int i = 0; i < 4; ++i) newDocumentByKey();
    chooseWindowCommand(ID_WINDOW_CASCADE);
    const auto list = children();
    ASSERT_EQ(list.size(), 5u);
    for (int n : {1, 4, 3}) {
        list[n]->showMinimized();
        ASSERT_TRUE(guitest::becomes([&] { return list[n]->isMinimized(); }, true));
    }
    // Each in the place it took, in the order minimised, along the bottom
    // (the workspace's own arrangement would order them otherwise).
    const fw::MdiChild* const inPlaceOrder[] = {list[1], list[4], list[3]};
    const auto inTheirPlaces = [&] {
        for (int k = 0; k < 3; ++k) {
            const QMdiSubWindow* icon = inPlaceOrder[k];
            if (icon->pos() != QPoint(k * icon->width(), workspace().height() - icon->height())) return false;
        }
        return true;
    };
    fw::MdiChild* first = list[1];
    ASSERT_TRUE(guitest::becomes(inTheirPlaces, true));
    const QSize areaSize = area()->size();
    const int tall = workspace().height();
    list[0]->move(workspace().width() - list[0]->width() / 2, list[0]->y());
    ASSERT_TRUE(guitest::becomes([&] { return workspace().height() < tall; }, true)) << "a scroll bar came";
    EXPECT_EQ(area()->size(), areaSize);
    EXPECT_TRUE(guitest::becomes(inTheirPlaces, true)) << "along the viewport's new bottom";

    // Put by hand; then the pointer crosses the viewport and it paints.
    const QPoint put(10, 10);
    first->move(put);
    QTest::mouseMove(area()->viewport(), QPoint(workspace().width() / 2, 5));
    area()->viewport()->update();
    // Whatever the viewport's events asked for runs before this comes.
    bool later = false;
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { later = true; }); });
    ASSERT_TRUE(guitest::waitUntil([&] { return later; }));
    EXPECT_EQ(first->pos(), put);

    // A minimised window closed: the others keep their places when the
    // viewport's size changes again.
    QPointer<fw::MdiChild> closed = list[4];
    closed->close();
    ASSERT_TRUE(guitest::becomes([&] { return closed.isNull(); }, true));
    const QMdiSubWindow* third = list[3];
    frame()->resize(frame()->size() + QSize(40, 40));
    EXPECT_TRUE(guitest::becomes(
        [&] { return third->pos() == QPoint(2 * third->width(), workspace().height() - third->height()); }, true));
}

INSTANTIATE_TEST_SUITE_P(Workspace, MinimisedWindows,
                         ::testing::Values(IconCase{2, ID_WINDOW_TILE_HORZ}, IconCase{3, ID_WINDOW_TILE_HORZ},
                                           IconCase{5, ID_WINDOW_TILE_HORZ}, IconCase{2, ID_WINDOW_CASCADE},
                                           IconCase{3, ID_WINDOW_CASCADE}, IconCase{5, ID_WINDOW_CASCADE}),
                         [](const auto& info) {
                             return std::to_string(info.param.minimised) +
                                    (info.param.arrangement == ID_WINDOW_CASCADE ? "AfterCascade" : "AfterTile");
                         });
