#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>
#include <QStyle>
#include <QToolTip>
#include <span>
#include <vector>

#include "core/resourcetypes.h"
#include "resources/resources.h"
#include "serverlockkeys.h"
#include "ui/commands/childwindowstyles.h"
#include "ui/commands/controlbarstyles.h"
#include "ui/commands/toolbar.h"
#include "uitestsupport.h"

namespace {

class Bars : public ShellApp {};

TEST_F(Bars, ToolbarIsDockedAtTheTopWithItsButtonsInOrder) {
    startFresh();
    QToolBar* bar = toolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame()->toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(bar->geometry().top(), menuBar()->geometry().bottom());
    EXPECT_LT(bar->geometry().bottom(), frame()->mdiArea()->geometry().top());
    EXPECT_TRUE(bar->isMovable());
    EXPECT_TRUE(bar->isFloatable());
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);

    // The buttons of the toolbar's table (which tests/resources/tables_test.cpp
    // checks against its list), in order.
    const fw::ToolBarResource* resource = fw::findToolBar(IDR_MAINFRAME);
    ASSERT_NE(resource, nullptr);
    const std::span<const int> expected = resource->commands;
    const auto actions = bar->actions();
    ASSERT_EQ(actions.size(), std::size(expected));
    int previousRight = -1;
    for (int i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actions[i]->isSeparator(), expected[i] == 0);
        EXPECT_EQ(fw::CommandActions::commandOf(actions[i]), expected[i]);
        // Left to right in that order, buttons flat with their 16 x 15 image.
        QWidget* widget = bar->widgetForAction(actions[i]);
        ASSERT_NE(widget, nullptr);
        EXPECT_GT(widget->geometry().left(), previousRight);
        previousRight = widget->geometry().right();
        if (expected[i] != 0) {
            auto* b = qobject_cast<QToolButton*>(widget);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->autoRaise());
            EXPECT_FALSE(actions[i]->icon().isNull());
        }
    }
    EXPECT_EQ(bar->iconSize(), QSize(TOOLBAR_BUTTON_WIDTH, TOOLBAR_BUTTON_HEIGHT));
}

/// Runs xdotool with real pointer events while this process keeps handling its own.
void xdotool(const QStringList& args) {
    QProcess tool;
    tool.start("xdotool", args);
    ASSERT_TRUE(tool.waitForStarted());
    ASSERT_TRUE(guitest::waitUntil([&] { return tool.state() == QProcess::NotRunning; }));
    ASSERT_EQ(tool.exitCode(), 0);
}

/// Whether the main window has opened a gap for the toolbar along `edge`:
/// the document area gives room there that it had before the drag.
bool gapOpenAt(Qt::ToolBarArea edge, QRect before, QRect now) {
    switch (edge) {
    case Qt::TopToolBarArea: return now.top() > before.top();
    case Qt::BottomToolBarArea: return now.bottom() < before.bottom();
    case Qt::LeftToolBarArea: return now.left() > before.left();
    case Qt::RightToolBarArea: return now.right() < before.right();
    default: return false;
    }
}

/// Drags the toolbar by its gripper to a point of the main window, with the
/// real pointer, in steps as a hand would. The button goes up once the frame
/// shows it is ready to take the bar at `dock` (a gap opened at that edge),
/// or, for no area, once the bar floats under the pointer.
void dragToolBarTo(QToolBar* bar, QPoint target, Qt::ToolBarArea dock) {
    auto* window = qobject_cast<QMainWindow*>(bar->parentWidget());
    ASSERT_NE(window, nullptr);
    QWidget* documents = window->centralWidget();
    const QRect before = documents->geometry();
    // The gripper stands at the start of the bar, inside its frame.
    const int grip = bar->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, bar) +
                     bar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, bar) / 2;
    const QPoint start = bar->mapToGlobal(bar->orientation() == Qt::Horizontal ? QPoint(grip, bar->height() / 2)
                                                                               : QPoint(bar->width() / 2, grip));
    const QPoint end = window->mapToGlobal(target);
    auto at = [](QPoint p) { return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())}; };
    xdotool(at(start));
    xdotool({"mousedown", "1"});
    const int steps = 20;
    for (int i = 1; i <= steps; ++i) xdotool(at(start + (end - start) * i / steps));
    xdotool(at(end + QPoint(1, 1)));
    if (dock == Qt::NoToolBarArea) {
        EXPECT_TRUE(guitest::waitUntil([&] { return bar->isWindow() && bar->geometry().contains(end); }))
            << "the bar floats under the pointer";
    } else {
        EXPECT_TRUE(guitest::waitUntil([&] { return gapOpenAt(dock, before, documents->geometry()); }))
            << "the frame opens a gap for the bar";
    }
    xdotool({"mouseup", "1"});
}

TEST_F(Bars, ToolbarDocksOnEveryEdgeAndFloatsWhenDraggedByItsGripper) {
    startFresh();
    QToolBar* bar = toolBar();
    const QRect area = frame()->mdiArea()->geometry();
    const struct {
        const char* edge;
        QPoint target;
        Qt::ToolBarArea dock;
    } drags[] = {
        {"bottom", QPoint(area.center().x(), area.bottom() - 2), Qt::BottomToolBarArea},
        {"left", QPoint(area.left() + 2, area.center().y()), Qt::LeftToolBarArea},
        {"right", QPoint(area.right() - 2, area.center().y()), Qt::RightToolBarArea},
        {"top", QPoint(area.center().x(), area.top() + 2), Qt::TopToolBarArea},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.edge);
        dragToolBarTo(bar, d.target, d.dock);
        // The frame slides the bar into place.
        EXPECT_TRUE(guitest::waitUntil([&] { return !bar->isFloating() && frame()->toolBarArea(bar) == d.dock; }));
        EXPECT_TRUE(bar->isVisible());
    }
    dragToolBarTo(bar, area.center(), Qt::NoToolBarArea);
    EXPECT_TRUE(guitest::waitUntil([&] { return bar->isFloating(); }));
    EXPECT_TRUE(bar->isVisible());
    // Floating, its buttons' prompts still reach the main window's status bar.
    QToolButton* newButton = button(ID_FILE_NEW);
    QTest::mouseMove(newButton, newButton->rect().center());
    EXPECT_TRUE(guitest::becomes(messagePane, QStringLiteral("Create a new document")));
}

TEST_F(Bars, AFloatingToolbarReshapedByItsEdgeWrapsItsButtonsIntoRows) {
    startFresh();
    QToolBar* bar = toolBar();
    dragToolBarTo(bar, frame()->mdiArea()->geometry().center(), Qt::NoToolBarArea);
    ASSERT_TRUE(guitest::waitUntil([&] { return bar->isFloating(); }));
    std::vector<QWidget*> buttons;
    for (QAction* a : bar->actions())
        if (!a->isSeparator()) buttons.push_back(bar->widgetForAction(a));
    // Rows of buttons in their order, every button whole inside the bar.
    auto rowsOf = [&] {
        int rows = 1;
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_TRUE(buttons[i]->isVisible()) << i;
            EXPECT_TRUE(bar->rect().contains(buttons[i]->geometry())) << i;
            if (i == 0) continue;
            const QRect a = buttons[i - 1]->geometry(), b = buttons[i]->geometry();
            EXPECT_FALSE(a.intersects(b)) << i;
            if (b.top() == a.top()) EXPECT_GT(b.left(), a.right()) << i;
            else {
                EXPECT_GT(b.top(), a.bottom()) << i;
                ++rows;
            }
        }
        return rows;
    };
    ASSERT_EQ(rowsOf(), 1);
    const QSize wide = bar->size();

    // The real pointer takes the right edge and drags it to half the width.
    auto dragEdge = [&](int dx) {
        const QPoint from = bar->mapToGlobal(QPoint(bar->width() - 2, bar->height() / 2));
        auto at = [](QPoint p) { return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y())}; };
        xdotool(at(from));
        xdotool({"mousedown", "1"});
        for (int i = 1; i <= 10; ++i) xdotool(at(from + QPoint(dx * i / 10, 0)));
        xdotool({"mouseup", "1"});
    };
    dragEdge(-wide.width() / 2);
    EXPECT_TRUE(guitest::waitUntil([&] { return bar->width() < wide.width() * 2 / 3; }));
    settle();
    EXPECT_GE(rowsOf(), 2);
    EXPECT_GT(bar->height(), wide.height());
    EXPECT_TRUE(bar->isFloating());

    // At every width, down to one button a row: no row starts with a
    // separator (it has nothing before it to divide from).
    std::vector<QWidget*> separators;
    for (QAction* a : bar->actions())
        if (a->isSeparator()) separators.push_back(bar->widgetForAction(a));
    ASSERT_FALSE(separators.empty());
    const QSize reshaped = bar->size();
    for (int width = buttons.front()->width(); width <= wide.width(); width += 3) {
        bar->resize(width, bar->height());  // what a drag of the edge does
        for (QWidget* s : separators) {
            if (!s->isVisible()) continue;
            const bool afterAButton = std::any_of(buttons.begin(), buttons.end(), [&](QWidget* b) {
                return b->isVisible() && b->geometry().top() == s->geometry().top() &&
                       b->geometry().right() < s->geometry().left();
            });
            EXPECT_TRUE(afterAButton) << "a row starts with a separator at width " << width;
        }
    }
    bar->resize(reshaped);
    settle();

    // Wide again, one row again.
    dragEdge(wide.width());
    EXPECT_TRUE(guitest::waitUntil([&] { return bar->width() >= wide.width(); }));
    settle();
    EXPECT_EQ(rowsOf(), 1);
    EXPECT_EQ(bar->height(), wide.height());
}

TEST_F(Bars, ButtonImagesAreCutFromTheStripWithTheButtonFaceSeeThrough) {
    startFresh();
    const QImage strip(veltrane_resources::ToolBarBitmapPath);
    ASSERT_EQ(strip.size(), QSize(96, 15));
    // The images follow the table's buttons, separators taking none.
    std::vector<int> buttons;
    for (int command : fw::findToolBar(IDR_MAINFRAME)->commands)
        if (command != ID_SEPARATOR) buttons.push_back(command);
    ASSERT_EQ(static_cast<int>(buttons.size()) * 16, strip.width());
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        SCOPED_TRACE(i);
        const QImage image =
            buttonAction(buttons[i])->icon().pixmap(QSize(16, 15)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(16, 15));
        int drawn = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb source = strip.pixel(i * 16 + x, y);
                if (source == qRgb(192, 192, 192)) {
                    EXPECT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
                } else {
                    EXPECT_EQ(image.pixel(x, y), source) << x << "," << y;
                    ++drawn;
                }
            }
        EXPECT_GT(drawn, 0);
    }
}

TEST_F(Bars, ButtonsAreEnabledWhileTheirCommandIsAnsweredAndPrintNever) {
    struct State {
        int id;
        bool withDocument;
        bool withoutDocument;
    };
    const State states[] = {
        {ID_FILE_NEW, true, true},         {ID_FILE_OPEN, true, true},    {ID_FILE_SAVE, true, false},
        {ID_EDIT_PROPERTIES, true, false}, {ID_FILE_PRINT, false, false}, {ID_APP_ABOUT, true, true},
    };
    startFresh();
    for (const State& s : states) EXPECT_EQ(button(s.id)->isEnabled(), s.withDocument) << s.id;
    closeAllWindows();
    for (const State& s : states) EXPECT_EQ(button(s.id)->isEnabled(), s.withoutDocument) << s.id;
    frame()->routeCommand(ID_FILE_NEW);
    settle();
    for (const State& s : states) EXPECT_EQ(button(s.id)->isEnabled(), s.withDocument) << s.id;
}

TEST_F(Bars, HoveringAButtonShowsItsPromptAndTooltip) {
    startFresh();
    activate();   // tooltips come up in the active window only
    EXPECT_EQ(messagePane(), "Ready");

    QToolButton* newButton = button(ID_FILE_NEW);
    QTest::mouseMove(newButton, newButton->rect().center());
    EXPECT_TRUE(guitest::becomes(messagePane, QStringLiteral("Create a new document")));
    EXPECT_EQ(newButton->toolTip(), "New");
    // The tooltip really comes up after the usual rest of the mouse.
    EXPECT_TRUE(guitest::becomes(QToolTip::text, QStringLiteral("New")));

    QToolButton* properties = button(ID_EDIT_PROPERTIES);
    QTest::mouseMove(properties, properties->rect().center());
    EXPECT_TRUE(guitest::becomes(messagePane, QStringLiteral("Change Sphere Properties")));
    // Its string has no tooltip part, so it has none.
    EXPECT_TRUE(properties->toolTip().isEmpty());
    EXPECT_TRUE(guitest::waitUntil([] { return !QToolTip::isVisible(); }));

    QTest::mouseMove(frame()->mdiArea(), frame()->mdiArea()->rect().center());
    EXPECT_TRUE(guitest::becomes(messagePane, QStringLiteral("Ready")));
}

TEST_F(Bars, HoveringAMenuItemShowsItsPrompt) {
    startFresh();
    QMenu* file = popupTitled("&File");
    openPopup(file);
    QTest::mouseMove(file, file->actionGeometry(itemOf(file, ID_FILE_OPEN)).center());
    EXPECT_TRUE(guitest::becomes(messagePane, QStringLiteral("Open an existing document")));
    closePopups();
    EXPECT_TRUE(guitest::becomes(messagePane, QStringLiteral("Ready")));
}

TEST_F(Bars, HoveringTheItemsOfADocumentWindowsOwnMenuShowsTheirPrompts) {
    startFresh();
    fw::MdiChild* child = children().front();
    // Restore is offered only to a maximised window, maximise and size only
    // to a normal one: hover what each state offers.
    const struct {
        bool maximised;
        std::vector<std::pair<int, const char*>> items;   // item index among the non-separators, prompt
    } states[] = {
        {false, {{1, "Change the window position"}, {2, "Change the window size"},
                 {3, "Reduce the window to an icon"}, {4, "Enlarge the window to full size"},
                 {6, "Close the active window and prompts to save the documents"},
                 {7, "Switch to the next document window"}, {8, "Switch to the previous document window"}}},
        {true, {{0, "Restore the window to normal size"}, {3, "Reduce the window to an icon"}}},
    };
    for (const auto& state : states) {
        if (state.maximised) child->showMaximized();
        else child->showNormal();
        settle();
        QMenu* menu = child->systemMenu();
        ASSERT_NE(menu, nullptr);
        std::vector<QAction*> items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items.push_back(a);
        ASSERT_GE(items.size(), 9u);
        menu->popup(child->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        for (const auto& [index, prompt] : state.items) {
            SCOPED_TRACE(prompt);
            ASSERT_TRUE(items[index]->isEnabled());
            QTest::mouseMove(menu, menu->actionGeometry(items[index]).center());
            EXPECT_TRUE(guitest::becomes(messagePane, QString::fromUtf8(prompt)));
        }
        menu->close();
        EXPECT_TRUE(guitest::becomes(messagePane, QStringLiteral("Ready")));
    }
}

TEST_F(Bars, StatusBarHasTheMessagePaneAndThreeIndicatorsSizedFromTheirStrings) {
    startFresh();
    fw::StatusBar* bar = statusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_GE(bar->geometry().top(), frame()->mdiArea()->geometry().bottom());
    ASSERT_EQ(bar->paneCount(), 4);
    const int ids[] = {0, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bar->paneId(i), ids[i]);
    // The message pane stretches; the indicators stand right of it, in order,
    // each wide enough for its text.
    QLabel* message = bar->paneWidget(0);
    EXPECT_GT(message->width(), bar->width() / 2);
    int left = message->geometry().right();
    for (int i = 1; i < 4; ++i) {
        QLabel* pane = bar->paneWidget(i);
        EXPECT_GT(pane->geometry().left(), left);
        left = pane->geometry().right();
        EXPECT_GE(pane->contentsRect().width(), pane->fontMetrics().horizontalAdvance(fw::findString(ids[i])));
    }
}

/// Presses a key in the X server, as the keyboard would.
void pressInServer(const char* keysym) {
    QProcess xdotool;
    xdotool.start("xdotool", {"key", keysym});
    ASSERT_TRUE(xdotool.waitForFinished(guitest::kPatienceMs));
    ASSERT_EQ(xdotool.exitCode(), 0);
}

TEST_F(Bars, CapsLockPaneShowsCapExactlyWhileTheKeyIsOn) {
    startFresh();
    ServerLockKeys reader;
    ASSERT_TRUE(reader.read().has_value()) << "the keyboard's indicators cannot be read";
    if (reader.read()->capsLock) pressInServer("Caps_Lock");
    ASSERT_FALSE(reader.read()->capsLock);
    auto capsPane = [] { return statusBar()->paneText(1); };
    EXPECT_TRUE(guitest::becomes(capsPane, QString()));

    pressInServer("Caps_Lock");
    EXPECT_TRUE(reader.read()->capsLock);
    EXPECT_TRUE(guitest::becomes(capsPane, QStringLiteral("CAP")));

    pressInServer("Caps_Lock");
    EXPECT_FALSE(reader.read()->capsLock);
    EXPECT_TRUE(guitest::becomes(capsPane, QString()));
}

TEST_F(Bars, NumLockPaneFollowsItsKeyToo) {
    startFresh();
    ServerLockKeys reader;
    ASSERT_TRUE(reader.read().has_value());
    const bool wasOn = reader.read()->numLock;
    pressInServer("Num_Lock");
    ASSERT_NE(reader.read()->numLock, wasOn);
    auto numPane = [] { return statusBar()->paneText(2); };
    EXPECT_TRUE(guitest::becomes(numPane, wasOn ? QString() : QStringLiteral("NUM")));
    pressInServer("Num_Lock");
    EXPECT_TRUE(guitest::becomes(numPane, wasOn ? QStringLiteral("NUM") : QString()));
}

TEST_F(Bars, LockKeyPanesFollowTheServerWhenNoKeyReachesTheProgram) {
    startFresh();
    ServerLockKeys server;
    ASSERT_TRUE(server.read().has_value());
    auto capsPane = [] { return statusBar()->paneText(1); };
    ASSERT_TRUE(server.setCapsLock(false));
    EXPECT_TRUE(guitest::becomes(capsPane, QString()));
    // Another program locks Caps Lock: no key event comes to this one.
    ASSERT_TRUE(server.setCapsLock(true));
    ASSERT_TRUE(server.read()->capsLock);
    EXPECT_TRUE(guitest::becomes(capsPane, QStringLiteral("CAP")));
    ASSERT_TRUE(server.setCapsLock(false));
    EXPECT_TRUE(guitest::becomes(capsPane, QString()));
}

// Each pane shows its own key and no other: one key on at a time, all on,
// all off, set in the server.
TEST_F(Bars, EachLockKeyPaneShowsItsOwnKeyOnly) {
    startFresh();
    ServerLockKeys server;
    ASSERT_TRUE(server.read().has_value());
    const struct {
        const char* name;
        fw::LockKeyStates states;
        QStringList panes;  // Caps, Num, Scroll
    } cases[] = {
        {"Caps Lock alone", {true, false, false}, {"CAP", "", ""}},
        {"Num Lock alone", {false, true, false}, {"", "NUM", ""}},
        {"Scroll Lock alone", {false, false, true}, {"", "", "SCRL"}},
        {"all three", {true, true, true}, {"CAP", "NUM", "SCRL"}},
        {"none", {false, false, false}, {"", "", ""}},
    };
    const auto panes = [] { return QStringList{statusBar()->paneText(1), statusBar()->paneText(2), statusBar()->paneText(3)}; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server.set(c.states));
        const std::optional<fw::LockKeyStates> now = server.read();
        ASSERT_TRUE(now.has_value());
        ASSERT_EQ(now->capsLock, c.states.capsLock);
        ASSERT_EQ(now->numLock, c.states.numLock);
        ASSERT_EQ(now->scrollLock, c.states.scrollLock);
        EXPECT_TRUE(guitest::becomes(panes, c.panes));
    }
}

// A toolbar is its frame's child from its making on: before it docks, it is
// never a window of its own.
TEST_F(Bars, AToolbarIsItsFramesChildFromItsMaking) {
    startFresh();
    fw::ToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame(), fw::tbstyle::Flat, fw::childws::Child | fw::childws::Visible | fw::cbrs::AlignTop,
                             QMargins(), ID_VIEW_TOOLBAR + 1));
    EXPECT_EQ(bar.parentWidget(), frame());
    EXPECT_FALSE(bar.isWindow());
}

TEST_F(Bars, WindowsCarryTheirIcons) {
    startFresh();
    const struct {
        QIcon icon;
        const char* path;
        std::vector<int> sizes;
    } cases[] = {
        {frame()->windowIcon(), veltrane_resources::MainFrameIconPath, {16, 32, 48}},
        {children().front()->windowIcon(), veltrane_resources::DocumentIconPath, {16, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_FALSE(c.icon.isNull());
        for (int size : c.sizes) EXPECT_TRUE(c.icon.availableSizes().contains(QSize(size, size))) << size;
        // The first image of each size in the file is the one drawn.
        QImageReader reader(c.path);
        const QImage first = reader.read().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(c.icon.pixmap(first.size()).toImage().convertToFormat(QImage::Format_ARGB32), first);
    }
}

// Start-up fails when a bar cannot be made: the trace names the bar, and the
// main window is never made.
struct BrokenResource {
    const char* name;
    bool toolbarMissing;
    bool indicatorStringMissing;
    const char* trace;
    const char* neverTraced;
};

const BrokenResource kBroken[] = {
    // With the indicator string gone too, a status bar attempted would fail
    // and say so: its silence shows it was never attempted.
    {"ToolbarResourceMissing", true, true, "Failed to create toolbar", "Failed to create status bar"},
    {"IndicatorStringMissing", false, true, "Failed to create status bar", "Failed to create toolbar"},
};

class BarFailure : public RunningApp, public ::testing::WithParamInterface<BrokenResource> {};

TEST_P(BarFailure, EndsStartUpWithoutTheMainWindow) {
    const BrokenResource& c = GetParam();
    const fw::ResourceTables& full = veltraneResources();
    std::vector<fw::StringResource> strings;
    for (const fw::StringResource& s : full.strings)
        if (!(c.indicatorStringMissing && s.id == ID_INDICATOR_CAPS)) strings.push_back(s);
    fw::ResourceTables broken = full;
    broken.strings = strings;
    if (c.toolbarMissing) broken.toolbars = {};
    fw::setResources(&broken);

    ::testing::internal::CaptureStderr();
    const bool started = theApp.start({});
    const std::string trace = ::testing::internal::GetCapturedStderr();
    fw::setResources(&full);

    EXPECT_FALSE(started);
    EXPECT_EQ(theApp.mainFrame(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<fw::MdiFrame*>(w), nullptr);
#ifdef FW_DEBUG
    // Debug builds say why, with the source file and line.
    EXPECT_NE(trace.find("mainfrm.cpp("), std::string::npos) << trace;
    EXPECT_NE(trace.find(c.trace), std::string::npos) << trace;
    EXPECT_EQ(trace.find(c.neverTraced), std::string::npos) << trace;
#else
    EXPECT_EQ(trace.find(c.trace), std::string::npos) << "release builds write no trace";
#endif
}

INSTANTIATE_TEST_SUITE_P(Shell, BarFailure, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
