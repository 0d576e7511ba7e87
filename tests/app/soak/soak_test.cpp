// Random use of the real program for a bounded time: clicks, drags and
// double-clicks with both buttons in the views, the picking keys and the
// menu accelerators, menu commands chosen with the mouse and the keyboard,
// toolbar buttons, document windows activated, moved, resized, maximized,
// tiled, cascaded and closed, the main window resized, now and then a large
// scene made by the tool and opened, the program ended and started again;
// every modal window answered at random (soak::ModalAnswerer), every save
// going into a folder of the soak's own.
//
// After every step: the event loop never stood still for longer than a
// bound during it, and a call queued now runs within it; every file that
// changed reads back and holds its document's spheres (soak::SceneFolder);
// every window shows an open document and every open document has a
// window; no modal window stayed open. A handler that never returns is
// caught by soak::Watchdog, which prints the stuck stack. Memory faults and
// undefined behaviour end the program in the sanitizer build
// (scripts/sanitize.sh runs this test there for longer).
//
// The run is seeded: the seed is printed first and VELTRANE_SOAK_SEED runs
// the same choices again; VELTRANE_SOAK_SECONDS sets its length
// (scripts/soak.sh runs it for as long as asked).
#include <QDir>
#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QStyleOptionToolBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "apptestsupport.h"
#include "modalanswers.h"
#include "realinput.h"
#include "scenefolder.h"
#include "ui/commands/commandactions.h"
#include "ui/documents/doctemplate.h"
#include "watchdog.h"

namespace {

using Clock = std::chrono::steady_clock;

/// How the run is set: from the environment, else the build's defaults.
struct SoakSettings {
    std::uint64_t seed = 0;
    int seconds = VELTRANE_SOAK_DEFAULT_SECONDS;
    int answerMs = VELTRANE_SOAK_DEFAULT_ANSWER_MS;   // the event loop never stands still longer
    int hangSeconds = 30;                             // a handler that runs longer hangs

    static SoakSettings fromEnvironment() {
        SoakSettings s;
        auto number = [](const char* name, long long fallback) {
            const char* v = std::getenv(name);
            return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
        };
        const char* seed = std::getenv("VELTRANE_SOAK_SEED");
        s.seed = seed && *seed ? std::strtoull(seed, nullptr, 10)
                               : static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()) ^
                                     (static_cast<std::uint64_t>(std::random_device{}()) << 32);
        s.seconds = static_cast<int>(number("VELTRANE_SOAK_SECONDS", s.seconds));
        s.answerMs = static_cast<int>(number("VELTRANE_SOAK_ANSWER_MS", s.answerMs));
        s.hangSeconds = static_cast<int>(number("VELTRANE_SOAK_HANG_SECONDS", s.hangSeconds));
        return s;
    }
};

// Large scenes: from this many spheres to that many, evenly on a log scale.
constexpr double kFewestLarge = 2000, kMostLarge = 200000;
// Beyond so many document windows, or so many spheres in them all, windows
// are closed first: each window of a large scene holds render contexts that
// keep about 8 kB per sphere (800 MB for a window of 100,000), and the soak
// must leave memory for the tests that run beside it.
constexpr std::size_t kManyWindows = 8;
constexpr std::size_t kManySpheresShown = 200000;
// How long a step waits for a popup or for the main window to become active:
// one that has not come by then (a click that another window took, a menu
// bar that closed a menu instead) is let be, and the step goes on.
constexpr int kStepPatienceMs = 2000;

/// The process's peak resident memory, as the system counts it.
std::string peakMemory() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return "unknown";
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).simplified().toStdString();
    return "unknown";
}

/// A scene that begins as one and is cut short in its first sphere.
QByteArray cutScene() {
    QByteArray bytes(36, '\0');
    bytes += QByteArray::fromHex("3200ffff02000700") + "CSphere" + QByteArray(20, '\1');
    return bytes;
}

class Soak : public RunningApp {
protected:
    void SetUp() override {
        settings = SoakSettings::fromEnvironment();
        std::printf("soak: seed %" PRIu64 " (VELTRANE_SOAK_SEED=%" PRIu64 " runs it again), %d s\n", settings.seed,
                    settings.seed, settings.seconds);
        std::fflush(stdout);
        rng.seed(settings.seed);
        ASSERT_TRUE(dir.isValid());
        std::printf("soak: its files in %s\n", qPrintable(dir.path()));
        // A name the program is given without a folder lands here too.
        startedIn = QDir::currentPath();
        QDir::setCurrent(dir.path());
        folder.emplace(dir.path());
        folder->addFixture("cut.vlt", cutScene());
        folder->addFixture("empty.vlt", {});
        folder->addFixture("notes.vlt", "Notes, not a scene.\n");
        QDir().mkpath(folder->file("sub"));
        answerer = std::make_unique<soak::ModalAnswerer>(settings.seed ^ 0x9E3779B97F4A7C15ULL, dir.path(),
                                                         [](const std::string& line) { say(line); });
        watchdog = std::make_unique<soak::Watchdog>(std::chrono::seconds(settings.hangSeconds));
        started = Clock::now();
        ASSERT_TRUE(launch({}));
    }
    void TearDown() override {
        RunningApp::TearDown();
        QDir::setCurrent(startedIn);
        watchdog.reset();
        answerer.reset();
    }

    static void say(const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    double elapsed() const { return std::chrono::duration<double>(Clock::now() - started).count(); }
    int below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    template <class T>
    T pick(const std::vector<T>& items) {
        return items[below(static_cast<int>(items.size()))];
    }

    /// Starts the program with these arguments; false when start-up failed
    /// (a file that does not open ends it, as from a command line).
    bool launch(const QStringList& args) {
        if (!theApp.start(args)) {
            theApp.shutdown();
            return false;
        }
        frame()->resize(900, 700);
        return QTest::qWaitForWindowExposed(frame(), guitest::kPatienceMs);
    }

    /// Names one step: printed, and kept for the watchdog.
    void begin(const std::string& what) {
        ++steps;
        char head[64];
        std::snprintf(head, sizeof head, "step %d, %.1f s: ", steps, elapsed());
        say(head + what);
        watchdog->setActivity(head + what);
    }

    std::vector<CVeltraneDoc*> documents() const {
        std::vector<CVeltraneDoc*> docs;
        if (theApp.docTemplates().empty()) return docs;
        for (fw::Document* d : theApp.docTemplates().front()->documents())
            if (auto* doc = dynamic_cast<CVeltraneDoc*>(d)) docs.push_back(doc);
        return docs;
    }
    /// The document windows a user can see.
    std::vector<fw::MdiChild*> shownChildren() const {
        std::vector<fw::MdiChild*> list;
        for (fw::MdiChild* c : children())
            if (c->isVisible()) list.push_back(c);
        return list;
    }
    std::vector<CVeltraneView*> shownViews() const {
        std::vector<CVeltraneView*> list;
        for (fw::MdiChild* c : shownChildren())
            if (CVeltraneView* v = viewOf(c); v && v->isVisible() && v->width() > 4 && v->height() > 4)
                list.push_back(v);
        return list;
    }
    /// Whether the windows hold more than the soak lets them.
    bool crowded() const {
        std::size_t spheres = 0;
        for (fw::MdiChild* c : children()) spheres += docOf(c)->m_sphereList.GetCount();
        return children().size() > kManyWindows || spheres > kManySpheresShown;
    }
    std::string nameOf(const fw::MdiChild* child) const { return child->windowTitle().toStdString(); }
    std::string nameOf(const CVeltraneView* view) const {
        for (fw::MdiChild* c : children())
            if (c->view() == view) return nameOf(c);
        return "?";
    }
    static std::string at(QPoint p) { return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")"; }

    /// A point in the view: on a sphere's hit rectangle half of the time.
    QPoint pointIn(CVeltraneView* view) {
        CVeltraneDoc* doc = view->GetDocument();
        if (doc && !doc->m_sphereList.IsEmpty() && chance(0.5)) {
            auto it = doc->m_sphereList.begin();
            std::advance(it, below(static_cast<int>(doc->m_sphereList.GetCount())));
            const Rect r = (*it)->GetRect();
            const QPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            if (view->rect().contains(p)) return p;
        }
        return {below(view->width()), below(view->height())};
    }
    /// A point near `p` (a drag may leave the view).
    QPoint nearby(QPoint p, int reach) { return p + QPoint(between(-reach, reach), between(-reach, reach)); }

    /// Makes the main window the active one, as a click on it would; false
    /// when it would not become so.
    bool activateFrame() {
        if (QApplication::activeModalWidget()) return false;
        if (QApplication::activeWindow() == frame()) return true;
        frame()->activateWindow();
        return guitest::waitUntil([] { return QApplication::activeWindow() == frame(); }, kStepPatienceMs);
    }

public:
    // The steps (public: the test's table names them).
    void clicksInView(bool twice);
    void clickInView();
    void dragInView();
    void doubleClickInView();
    void pressKeys();
    void chooseFromMenu();
    void chooseFromMenuByKeys();
    void clickToolButton();
    void dragToolBar();
    void save();
    void handleWindow();
    void closeWindow();
    void resizeFrame();
    void openLargeScene();
    void wait();
    void removeFile();
    void restart();

protected:
    /// The names a file dialog may be given: in the folder, in its subfolder,
    /// in a folder that does not exist; files there and not there; the folder.
    void offerNames() {
        QStringList save{"a.vlt", "b.vlt", "c", "d e.vlt", "\u00fcn\u00efcode.vlt", "sub/f.vlt", "missing/g.vlt"};
        QStringList open = folder->names();
        save += open;
        open << "nothing-here.vlt" << "sub";
        answerer->setSaveNames(save);
        answerer->setOpenNames(open);
    }

    /// Every window shows a document that is open, every open document has a
    /// window, every view's pick is a sphere of its own document, and the
    /// recent-file list keeps at most four files.
    void checkWindowsAndDocuments() const {
        const std::vector<CVeltraneDoc*> docs = documents();
        std::map<const fw::Document*, int> windows;
        for (fw::MdiChild* child : children()) {
            ++windows[child->document()];
            EXPECT_NE(std::find(docs.begin(), docs.end(), child->document()), docs.end())
                << "the window " << nameOf(child) << " shows a document that is not open";
            CVeltraneView* view = viewOf(child);
            if (!view || !view->m_pSelected) continue;
            const auto& spheres = view->GetDocument()->m_sphereList;
            EXPECT_NE(std::find(spheres.begin(), spheres.end(), view->m_pSelected), spheres.end())
                << "the pick of " << nameOf(child) << " is no sphere of its document";
        }
        for (const CVeltraneDoc* doc : docs)
            EXPECT_GT(windows[doc], 0) << "the document " << doc->GetTitle().toStdString() << " is open with no window";
        EXPECT_LE(theApp.recentFiles().files().size(), 4);
        // And, for the soak's own sake, nothing names a file outside its folder.
        const QString inside = QFileInfo(dir.path()).canonicalFilePath() + "/";
        auto inFolder = [&inside](const QString& file) {
            return (QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath() + "/").startsWith(inside);
        };
        for (const CVeltraneDoc* doc : docs)
            EXPECT_TRUE(doc->GetPathName().isEmpty() || inFolder(doc->GetPathName()))
                << "the document " << doc->GetTitle().toStdString() << " names " << doc->GetPathName().toStdString();
        for (const QString& file : theApp.recentFiles().files())
            EXPECT_TRUE(inFolder(file)) << "a recent file outside the soak's folder: " << file.toStdString();
    }

    /// Chooses the menu item of a command with the mouse; false when no menu shows it.
    bool chooseCommand(int id);

    /// The checks after a step; false, with the failure recorded, when one failed.
    bool checkAfterStep();

    SoakSettings settings;
    std::mt19937_64 rng;
    QTemporaryDir dir;
    QString startedIn;
    std::optional<soak::SceneFolder> folder;
    std::unique_ptr<soak::ModalAnswerer> answerer;
    std::unique_ptr<soak::Watchdog> watchdog;
    Clock::time_point started;
    int steps = 0;
    int largeScenes = 0;
    int restarts = 0;
    double slowestAnswerMs = 0;
    soak::Watchdog::Pause slowestPause;
    std::map<std::string, int> stepCounts;
};

// A click or a double click of either button at a point of a shown view.
void Soak::clicksInView(bool twice) {
    const auto views = shownViews();
    if (views.empty()) return wait();
    CVeltraneView* view = pick(views);
    const QPoint p = pointIn(view);
    const Qt::MouseButton b = chance(twice ? 0.5 : 0.7) ? Qt::LeftButton : Qt::RightButton;
    begin(std::string(b == Qt::LeftButton ? "left" : "right") + (twice ? " double-click in " : " click in ") +
          nameOf(view) + " at " + at(p));
    if (twice) soak::input::doubleClick(view, b, p);
    else soak::input::click(view, b, p);
}

void Soak::clickInView() { clicksInView(false); }
void Soak::doubleClickInView() { clicksInView(true); }

void Soak::dragInView() {
    const auto views = shownViews();
    if (views.empty()) return wait();
    CVeltraneView* view = pick(views);
    QPointer<CVeltraneView> alive = view;
    QPoint p = pointIn(view);
    const int kind = below(4);   // left, right, left then right, right then left
    const Qt::MouseButton first = kind == 0 || kind == 2 ? Qt::LeftButton : Qt::RightButton;
    const Qt::MouseButton second = first == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
    const int moves = between(1, 8);
    const char* names[] = {"pan", "dolly", "rotate (left first)", "rotate (right first)"};
    begin(std::string(names[kind]) + " drag in " + nameOf(view) + " from " + at(p) + ", " + std::to_string(moves) +
          " moves");
    soak::input::press(view, first, p);
    if (kind >= 2 && alive) soak::input::press(view, second, p);
    for (int i = 0; i < moves && alive; ++i) {
        p = nearby(p, 60);
        soak::input::move(view, p);
    }
    if (!alive) return;
    // Either button may come up first; the other then moves on alone.
    if (kind >= 2) {
        const Qt::MouseButton up = chance(0.5) ? first : second;
        soak::input::release(view, up, p);
        if (alive && chance(0.5)) soak::input::move(view, p = nearby(p, 30));
        if (alive) soak::input::release(view, up == first ? second : first, p);
    } else {
        soak::input::release(view, first, p);
    }
}

void Soak::pressKeys() {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers keys;
        const char* name;
    };
    // The picking keys, the accelerator table (commands and the keys that
    // change nothing), and keys with no meaning here.
    static const Key picking[] = {{Qt::Key_Right, {}, "Right"}, {Qt::Key_Down, {}, "Down"}, {Qt::Key_Left, {}, "Left"},
                                  {Qt::Key_Up, {}, "Up"},       {Qt::Key_Home, {}, "Home"}, {Qt::Key_End, {}, "End"},
                                  {Qt::Key_Right, Qt::ControlModifier, "Ctrl+Right"}};
    static const Key accelerators[] = {
        {Qt::Key_N, Qt::ControlModifier, "Ctrl+N"},       {Qt::Key_O, Qt::ControlModifier, "Ctrl+O"},
        {Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},       {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},       {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
        {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},       {Qt::Key_Backspace, Qt::AltModifier, "Alt+Backspace"},
        {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Delete"}, {Qt::Key_Insert, Qt::ControlModifier, "Ctrl+Insert"},
        {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Insert"}, {Qt::Key_F6, {}, "F6"},
        {Qt::Key_F6, Qt::ShiftModifier, "Shift+F6"}};
    static const Key others[] = {{Qt::Key_Escape, {}, "Escape"}, {Qt::Key_Tab, {}, "Tab"},
                                 {Qt::Key_Return, {}, "Return"}, {Qt::Key_Space, {}, "Space"},
                                 {Qt::Key_A, {}, "A"},           {Qt::Key_F1, {}, "F1"},
                                 {Qt::Key_Tab, Qt::ControlModifier, "Ctrl+Tab"},
                                 {Qt::Key_F4, Qt::ControlModifier, "Ctrl+F4"}};
    if (!activateFrame()) return wait();
    const int group = below(10);
    const int count = group < 5 ? between(1, 6) : 1;
    std::string names;
    std::vector<Key> keys;
    for (int i = 0; i < count; ++i) {
        const Key& k = group < 5   ? picking[below(std::size(picking))]
                       : group < 9 ? accelerators[below(std::size(accelerators))]
                                   : others[below(std::size(others))];
        keys.push_back(k);
        names += std::string(i ? " " : "") + k.name;
    }
    QWidget* focus = QApplication::focusWidget();
    begin("keys " + names + " to " + (focus ? focus->metaObject()->className() : "the main window"));
    for (const Key& k : keys) {
        if (QApplication::activeModalWidget() || !frame()) break;   // a command's window took the rest
        soak::input::key(frame(), k.key, k.keys);
    }
}

void Soak::chooseFromMenu() {
    QMenuBar* bar = frame()->menuBar();
    std::vector<QMenu*> menus;
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->menu() && !bar->actionGeometry(a).isEmpty()) menus.push_back(a->menu());
    if (menus.empty()) return wait();
    QPointer<QMenu> menu = pick(menus);
    begin("menu " + menu->title().toStdString());
    soak::input::click(bar, Qt::LeftButton, bar->actionGeometry(menu->menuAction()).center());
    if (!guitest::waitUntil([menu] { return !menu || menu->isVisible(); }, kStepPatienceMs) || !menu) {
        say("  it did not open");
        return;
    }
    std::vector<QAction*> items;
    for (QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator()) items.push_back(a);
    if (items.empty()) return;
    QAction* item = pick(items);
    say("  item " + item->text().toStdString() + (item->isEnabled() ? "" : " (disabled)"));
    soak::input::click(menu, Qt::LeftButton, menu->actionGeometry(item).center());
    if (menu && menu->isVisible()) soak::input::key(menu, Qt::Key_Escape);
}

void Soak::chooseFromMenuByKeys() {
    if (!activateFrame()) return wait();
    std::vector<QMenu*> menus;
    for (QAction* a : frame()->menuBar()->actions())
        if (a->isVisible() && a->menu()) menus.push_back(a->menu());
    if (menus.empty()) return wait();
    QMenu* menu = pick(menus);
    const QString title = menu->title();
    const qsizetype amp = title.indexOf('&');
    if (amp < 0 || amp + 1 >= title.size()) return wait();
    const auto letter = static_cast<Qt::Key>(Qt::Key_A + (title[amp + 1].toUpper().unicode() - 'A'));
    const int downs = below(8);
    const bool choose = chance(0.8);
    begin("keys Alt+" + title.mid(amp + 1, 1).toStdString() + ", Down x" + std::to_string(downs) + ", " +
          (choose ? "Return" : "Escape"));
    soak::input::key(frame(), letter, Qt::AltModifier);
    if (!guitest::waitUntil([menu] { return menu->isVisible(); }, kStepPatienceMs)) return;
    QPointer<QMenu> open = menu;
    for (int i = 0; i < downs && open && open->isVisible(); ++i) soak::input::key(open, Qt::Key_Down);
    if (open && open->isVisible()) soak::input::key(open, choose ? Qt::Key_Return : Qt::Key_Escape);
    if (open && open->isVisible()) soak::input::key(open, Qt::Key_Escape);
}

void Soak::clickToolButton() {
    auto* bar = qobject_cast<QToolBar*>(frame()->controlBar(ID_VIEW_TOOLBAR));
    if (!bar || !bar->isVisible()) return chooseFromMenu();
    std::vector<QToolButton*> buttons;
    for (QAction* a : bar->actions())
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)); b && b->isVisible()) buttons.push_back(b);
    if (buttons.empty()) return wait();
    QToolButton* b = pick(buttons);
    if (chance(0.1)) {
        // The bars' own menu, which offers to hide them.
        begin("right click on the toolbar");
        soak::input::click(b, Qt::RightButton, b->rect().center());
        return;
    }
    begin("toolbar button " + b->defaultAction()->text().toStdString() + (b->isEnabled() ? "" : " (disabled)"));
    soak::input::click(b, Qt::LeftButton, b->rect().center());
}

void Soak::dragToolBar() {
    auto* bar = qobject_cast<QToolBar*>(frame()->controlBar(ID_VIEW_TOOLBAR));
    if (!bar || !bar->isVisible()) return chooseFromMenu();
    QStyleOptionToolBar option;
    option.initFrom(bar);
    option.features = QStyleOptionToolBar::Movable;
    if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    const QPoint handle = bar->style()->subElementRect(QStyle::SE_ToolBarHandle, &option, bar).center();
    // To an edge of the main window, or into its middle, where it floats.
    const QRect area = frame()->rect();
    const QPoint targets[] = {{area.center().x(), 40},
                              {area.center().x(), area.bottom() - 30},
                              {20, area.center().y()},
                              {area.right() - 20, area.center().y()},
                              area.center()};
    const QPoint to = bar->mapFrom(frame(), targets[below(std::size(targets))]);
    begin(std::string("toolbar dragged by its handle ") + (bar->isFloating() ? "(floating) " : "") + "to " +
          at(bar->mapTo(frame(), to)));
    QPointer<QToolBar> alive = bar;
    soak::input::press(bar, Qt::LeftButton, handle);
    const int moves = between(2, 6);
    for (int i = 1; i <= moves && alive; ++i) soak::input::move(bar, handle + (to - handle) * i / moves);
    if (alive) soak::input::release(bar, Qt::LeftButton, to);
}

bool Soak::chooseCommand(int id) {
    QMenuBar* bar = frame()->menuBar();
    for (QAction* title : bar->actions()) {
        QPointer<QMenu> menu = title->menu();
        if (!menu || !title->isVisible()) continue;
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->isVisible() && fw::CommandActions::commandOf(a) == id) item = a;
        if (!item) continue;
        soak::input::click(bar, Qt::LeftButton, bar->actionGeometry(title).center());
        if (!guitest::waitUntil([menu] { return !menu || menu->isVisible(); }, kStepPatienceMs) || !menu) return false;
        soak::input::click(menu, Qt::LeftButton, menu->actionGeometry(item).center());
        if (menu && menu->isVisible()) soak::input::key(menu, Qt::Key_Escape);
        return true;
    }
    return false;
}

void Soak::save() {
    if (!frame()->activeChild()) return wait();
    const int way = below(4);
    const char* ways[] = {"Ctrl+S", "the Save button", "File > Save", "File > Save As"};
    begin(std::string("save ") + nameOf(frame()->activeChild()) + " by " + ways[way]);
    auto* bar = qobject_cast<QToolBar*>(frame()->controlBar(ID_VIEW_TOOLBAR));
    QWidget* button = nullptr;
    if (bar && bar->isVisible())
        for (QAction* a : bar->actions())
            if (fw::CommandActions::commandOf(a) == ID_FILE_SAVE) button = bar->widgetForAction(a);
    if (way == 1 && button) return soak::input::click(button, Qt::LeftButton, button->rect().center());
    if (way >= 2 && chooseCommand(way == 2 ? ID_FILE_SAVE : ID_FILE_SAVE_AS)) return;
    if (activateFrame()) soak::input::key(frame(), Qt::Key_S, Qt::ControlModifier);
}

/// Where a part of a document window's title bar is, in its own pixels.
QRect titleBarControl(const QMdiSubWindow* child, QStyle::SubControl control) {
    QStyleOptionTitleBar option;
    option.initFrom(child);
    const int border = child->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, child);
    const int height = child->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, child);
    option.rect = QRect(border, border, child->width() - 2 * border, height);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = child->windowFlags();
    option.titleBarState = int(child->windowState());
    if (control == QStyle::SC_TitleBarLabel) return option.rect;
    return child->style()->subControlRect(QStyle::CC_TitleBar, &option, control, child);
}

void Soak::closeWindow() {
    const auto shown = shownChildren();
    if (shown.empty()) return wait();
    fw::MdiChild* child = pick(shown);
    if (crowded() || chance(0.5))   // the largest
        for (fw::MdiChild* c : shown)
            if (docOf(c)->m_sphereList.GetCount() > docOf(child)->m_sphereList.GetCount()) child = c;
    if (child->isMaximized() || chance(0.3)) {
        fw::MdiChild* active = frame()->activeChild();
        begin("File > Close of " + (active ? nameOf(active) : std::string("no window")));
        chooseCommand(ID_FILE_CLOSE);
        return;
    }
    const QRect close = titleBarControl(child, QStyle::SC_TitleBarCloseButton);
    begin("close button of " + nameOf(child) + " at " + at(close.center()));
    soak::input::click(child, Qt::LeftButton, close.center());
}

void Soak::handleWindow() {
    const auto shown = shownChildren();
    if (shown.empty()) return chooseFromMenu();
    QPointer<fw::MdiChild> child = pick(shown);
    // A maximized window shows no title bar of its own.
    if (child->isMaximized()) return chooseFromMenu();
    const QPoint title = titleBarControl(child, QStyle::SC_TitleBarLabel).center();
    auto control = [&](QStyle::SubControl c) { return titleBarControl(child, c); };
    switch (below(6)) {
    case 0:
        begin("click on the title of " + nameOf(child));
        soak::input::click(child, Qt::LeftButton, title);
        return;
    case 1:
        begin("double-click on the title of " + nameOf(child));
        soak::input::doubleClick(child, Qt::LeftButton, title);
        return;
    case 2: {
        const QPoint to = title + QPoint(between(-200, 200), between(-150, 150));
        begin("title of " + nameOf(child) + " dragged by " + at(to - title));
        soak::input::press(child, Qt::LeftButton, title);
        if (child) soak::input::move(child, (title + to) / 2);
        if (child) soak::input::move(child, to);
        if (child) soak::input::release(child, Qt::LeftButton, to);
        return;
    }
    case 3: {
        const QPoint corner(child->width() - 2, child->height() - 2);
        const QPoint to = corner + QPoint(between(-250, 250), between(-200, 200));
        begin("corner of " + nameOf(child) + " dragged by " + at(to - corner));
        soak::input::press(child, Qt::LeftButton, corner);
        if (child) soak::input::move(child, (corner + to) / 2);
        if (child) soak::input::move(child, to);
        if (child) soak::input::release(child, Qt::LeftButton, to);
        return;
    }
    case 4:
        return closeWindow();
    default: {
        const QRect menuButton = control(QStyle::SC_TitleBarSysMenu);
        begin("window menu of " + nameOf(child));
        // Where another window lies over the button, the click is that window's.
        QWidget* hit = frame()->childAt(child->mapTo(frame(), menuButton.center()));
        const bool covered = hit != child && !child->isAncestorOf(hit);
        if (covered) say("  the button is under another window");
        soak::input::click(child, Qt::LeftButton, menuButton.center());
        QPointer<QMenu> menu = child ? child->systemMenu() : nullptr;
        if (covered || !menu || !guitest::waitUntil([menu] { return !menu || menu->isVisible(); }, kStepPatienceMs) ||
            !menu)
            return;
        std::vector<QAction*> items;
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator()) items.push_back(a);
        if (items.empty()) return;
        QAction* item = pick(items);
        say("  chosen: " + item->text().toStdString());
        QPointer<QMenu> open = menu;
        soak::input::click(menu, Qt::LeftButton, menu->actionGeometry(item).center());
        if (open && open->isVisible()) soak::input::key(open, Qt::Key_Escape);
    }
    }
}

void Soak::resizeFrame() {
    const QSize size(between(400, 1250), between(300, 1000));
    begin("main window resized to " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
    frame()->resize(size);
}

void Soak::openLargeScene() {
    const int spheres = static_cast<int>(
        std::exp(std::uniform_real_distribution<double>(std::log(kFewestLarge), std::log(kMostLarge))(rng)));
    const QString name = QString("large-%1-%2.vlt").arg(spheres).arg(++largeScenes);
    const int way = below(3);
    const char* ways[] = {"Ctrl+O", "File > Open", "a drop on the main window"};
    begin("a scene of " + std::to_string(spheres) + " spheres made by the tool, opened by " + ways[way]);
    {
        soak::Watchdog::OwnWork own(*watchdog);
        QProcess tool;
        tool.start(VELTRANE_SCENE_TOOL, {"make", "--spheres", QString::number(spheres), "-o", folder->file(name)});
        ASSERT_TRUE(tool.waitForFinished(guitest::kPatienceMs));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    if (way == 2) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(folder->file(name))});
        const QPoint centre = frame()->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(frame(), &enter);
        QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(frame(), &drop);
        return;
    }
    answerer->openNext(folder->file(name));
    if (way == 0 && activateFrame()) {
        soak::input::key(frame(), Qt::Key_O, Qt::ControlModifier);
    } else if (!chooseCommand(ID_FILE_OPEN)) {
        say("  the File menu did not open");
    }
    answerer->openNext({});
}

void Soak::wait() {
    const int ms = below(400);
    begin("no input for " + std::to_string(ms) + " ms");
    QTest::qWait(ms);
}

void Soak::removeFile() {
    QStringList names = folder->names();
    names.removeIf([](const QString& n) { return n == "cut.vlt" || n == "empty.vlt" || n == "notes.vlt"; });
    if (names.isEmpty()) return wait();
    const QString name = names[below(static_cast<int>(names.size()))];
    begin("the file " + name.toStdString() + " removed by another program");
    QFile::remove(folder->file(name));
}

void Soak::restart() {
    QStringList args;
    QStringList names = folder->names();
    if (!names.isEmpty() && chance(0.5)) args << folder->file(names[below(static_cast<int>(names.size()))]);
    begin("the program ended and started again" + (args.isEmpty() ? std::string() : " with " + args[0].toStdString()));
    ++restarts;
    theApp.shutdown();
    if (!launch(args)) {
        say("  start-up refused the file: started with a new document");
        ASSERT_TRUE(launch({}));
    }
}

bool Soak::checkAfterStep() {
    // The program answered all through the step: the event loop never stood
    // still longer than the bound, and a call queued now runs within it.
    const soak::Watchdog::Pause pause = watchdog->takeLongestPause();
    slowestPause = std::max(slowestPause, pause);
    EXPECT_LE(pause.ms, settings.answerMs) << "the program did not answer for " << pause.ms << " ms (" << pause.wallMs
                                           << " ms with its waits for a processor) during " << pause.during;
    const auto posted = Clock::now();
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    while (!ran) QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
    slowestAnswerMs = std::max(slowestAnswerMs, ms);
    EXPECT_LE(ms, settings.answerMs) << "the event loop did not turn within the bound after step " << steps;
    if (!answerer->failure().isEmpty()) ADD_FAILURE() << answerer->failure().toStdString();
    soak::Watchdog::OwnWork own(*watchdog);
    for (const QString& fault : folder->check(documents(), theApp.recentFiles().files())) ADD_FAILURE() << fault.toStdString();
    checkWindowsAndDocuments();
    return !::testing::Test::HasFailure();
}

TEST_F(Soak, RandomUseOfTheProgramLeavesItAnsweringAndEverySaveReadable) {
    // Steps and how often each comes, in parts of the whole.
    struct Step {
        const char* name;
        int weight;
        void (Soak::*run)();
    };
    const Step table[] = {
        {"click in a view", 10, &Soak::clickInView},
        {"drag in a view", 12, &Soak::dragInView},
        {"double-click in a view", 3, &Soak::doubleClickInView},
        {"keys", 10, &Soak::pressKeys},
        {"menu by the mouse", 12, &Soak::chooseFromMenu},
        {"menu by the keys", 3, &Soak::chooseFromMenuByKeys},
        {"toolbar", 6, &Soak::clickToolButton},
        {"toolbar dragged", 1, &Soak::dragToolBar},
        {"save", 4, &Soak::save},
        {"a document window", 6, &Soak::handleWindow},
        {"main window resized", 1, &Soak::resizeFrame},
        {"large scene", 1, &Soak::openLargeScene},
        {"no input", 3, &Soak::wait},
        {"file removed", 1, &Soak::removeFile},
    };
    std::vector<int> weights;
    for (const Step& s : table) weights.push_back(s.weight);
    std::discrete_distribution<int> which(weights.begin(), weights.end());
    constexpr double kRestartChance = 0.004;

    while (elapsed() < settings.seconds) {
        if (!frame() || !frame()->isVisible()) {
            // File > Exit was chosen and every document let it go.
            say("  the program ended: started again");
            theApp.shutdown();
            ASSERT_TRUE(launch({}));
        }
        const Step& step = chance(kRestartChance)                                  ? Step{"restart", 0, &Soak::restart}
                           : crowded()                                       ? Step{"close", 0, &Soak::closeWindow}
                                                                             : table[which(rng)];
        ++stepCounts[step.name];
        offerNames();
        (this->*step.run)();
        watchdog->setActivity("the checks after step " + std::to_string(steps));
        if (HasFatalFailure() || !checkAfterStep()) {
            say("soak: FAILED at step " + std::to_string(steps) + "; seed " + std::to_string(settings.seed));
            return;
        }
        watchdog->setActivity("the choice of the step after step " + std::to_string(steps));
    }
    say("soak: " + std::to_string(steps) + " steps in " + std::to_string(static_cast<int>(elapsed())) + " s, " +
        std::to_string(folder->scenesRead()) + " saved scenes read back, " + std::to_string(restarts) +
        " restarts; the longest the program did not answer: " + std::to_string(slowestPause.ms) + " ms (" +
        std::to_string(slowestPause.wallMs) + " ms with its waits for a processor), during " +
        slowestPause.during + "; the slowest queued call: " + std::to_string(static_cast<int>(slowestAnswerMs)) + " ms");
    say("  the most memory the program held: " + peakMemory());
    for (const auto& [name, count] : stepCounts) say("  steps: " + name + ": " + std::to_string(count));
    for (const auto& [name, count] : answerer->answers()) say("  answers: " + name + ": " + std::to_string(count));
}

}  // namespace
