// The program as a native Wayland client: start-up, a pick, the properties
// dialog and a save and reopen, each checked in what the compositor shows.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWindow>
#include <QTemporaryDir>
#include <QtTest/qtestspontaneevent.h>

#include "apptestsupport.h"
#include "compositorscreen.h"
#include "filenameanswers.h"
#include "resources/resource.h"
#include "render/offscreenrender.h"
#include "ui/dialogs/dialog.h"
#include "ui/commands/lockkeymonitor.h"
#include "ui/commands/statusbar.h"

namespace {

constexpr int kWaitMs = 20000;

class WaylandSession : public RunningApp {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
        start();
        view = activeView();
        doc = view->GetDocument();
        shown();
    }
    void TearDown() override {
        guitest::answerFileNames(theApp, nullptr);
        RunningApp::TearDown();
    }

    /// Waits until the compositor shows the view's picture of the present
    /// state, and returns that part of the screen. The view must have asked
    /// for the paint itself: the picture is drawn here only to know what to
    /// look for.
    QImage shown() {
        const QImage own = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        QImage screen;
        std::optional<QPoint> at;
        QElapsedTimer clock;
        clock.start();
        while (!at && clock.elapsed() < kWaitMs) {
            settle();
            screen = compositorscreen::grab();
            at = compositorscreen::find(screen, own);
        }
        EXPECT_TRUE(at.has_value()) << "the view's picture is not on the screen";
        return at ? screen.copy(QRect(*at, own.size())) : QImage();
    }

    const CSphere* centreSphere() const {
        for (const CSphere* s : doc->m_sphereList)
            if (s->m_x == 0.0) return s;
        return nullptr;
    }
    /// The middle of a sphere's hit rectangle in the view's own points.
    QPoint pointOf(const CSphere* s) const {
        const Rect r = s->GetRect();
        const qreal ratio = view->devicePixelRatioF();
        return QPoint(int(((r.left + r.right) / 2) / ratio), int(((r.top + r.bottom) / 2) / ratio));
    }
    static bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) == 0 && qBlue(c) == 0; }

    CVeltraneView* view = nullptr;
    CVeltraneDoc* doc = nullptr;
};

TEST_F(WaylandSession, StartsWithTheDefaultSceneOnScreenAsEveryOtherPlatformDrawsIt) {
    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(doc->m_sphereList.GetCount(), 50u);
    const QImage screen = shown();
    ASSERT_FALSE(screen.isNull());
    const QPoint centre(screen.width() / 2, screen.height() / 2);
    EXPECT_GT(countPixels(screen, around(centre, 40), isBlue), 50);
    EXPECT_TRUE(isBlack(screen.pixel(2, 2)));

    // The same frame drawn headless by the scene's own drawing code.
    const qreal ratio = view->devicePixelRatioF();
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(int(view->width() * ratio), int(view->height() * ratio), &error)) << error;
    renderer.drawFrame(*doc);
    const std::vector<std::uint8_t> rgba = renderer.pixels();
    const QImage reference = QImage(rgba.data(), screen.width(), screen.height(), QImage::Format_RGBA8888)
                                 .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(screen, reference);
}

TEST_F(WaylandSession, AClickPicksTheSphereAndTheScreenShowsItsMark) {
    const CSphere* target = centreSphere();
    ASSERT_NE(target, nullptr);
    const QPoint at = pointOf(target);
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    EXPECT_EQ(view->m_pSelected, target);
    EXPECT_TRUE(target->IsSelected());
    const qreal ratio = view->devicePixelRatioF();
    const QPoint device(int(at.x() * ratio), int(at.y() * ratio));
    // The mark is a yellow outline around the sphere.
    EXPECT_GT(countPixels(shown(), around(device, 80), isYellow), 100);

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(2, 2));   // empty space
    EXPECT_EQ(view->m_pSelected, nullptr);
    EXPECT_EQ(countPixels(shown(), around(device, 80), isYellow), 0);
}

TEST_F(WaylandSession, AcceptedPropertiesShowTheNewColourAndASaveReopensIt) {
    const CSphere* target = centreSphere();
    ASSERT_NE(target, nullptr);
    const QPoint at = pointOf(target);
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    ASSERT_EQ(view->m_pSelected, target);

    ASSERT_TRUE(acceptRedThroughProperties(frame())) << "the dialog came and was accepted";
    EXPECT_EQ(target->m_red, 1.0);
    EXPECT_EQ(target->m_blue, 0.0);
    EXPECT_TRUE(doc->IsModified());
    const qreal ratio = view->devicePixelRatioF();
    const QRect around_target = around(QPoint(int(at.x() * ratio), int(at.y() * ratio)), 30);
    EXPECT_GT(countPixels(shown(), around_target, isRed), 50);

    QTemporaryDir dir;
    const QString file = dir.filePath("red.vlt");
    guitest::answerFileNames(theApp, [file](bool, const QString&) { return file; });
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(QFile::exists(file));

    children().front()->close();
    settle();
    ASSERT_TRUE(children().empty());
    ASSERT_TRUE(theApp.OpenDocumentFile(file));
    settle();
    ASSERT_EQ(children().size(), 1u);
    view = activeView();
    doc = view->GetDocument();
    target = centreSphere();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_red, 1.0);
    EXPECT_FALSE(target->IsSelected());   // the pick is not part of the file
    EXPECT_GT(countPixels(shown(), around_target, isRed), 50);
}

// A client cannot place its windows under Wayland: a dialog can only be
// given to the compositor as its main window's child, so that a compositor
// that places dialogs over their parent does. Every dialog is: the About box,
// the Properties dialog (made without a parent) and a message box (with no
// window active, as under a compositor without a seat). (The file dialog
// cannot be opened here: its name field, focused, makes Qt's Wayland plugin
// look for the keyboard of a seat this compositor does not have.) Weston
// itself places a child window as it places any new window, at a random
// place on the output (it keeps the child above its parent).
TEST_F(WaylandSession, EveryDialogIsGivenToTheCompositorAsTheMainWindowsChild) {
    enum class Opening { About, Properties, SelectSphere };
    const struct {
        const char* name;
        Opening opening;
    } cases[] = {{"About", Opening::About}, {"Properties", Opening::Properties},
                 {"Select sphere!", Opening::SelectSphere}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        QWindow* parent = nullptr;
        whenModalAppears([&](QWidget* w) {
            seen = true;
            parent = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        });
        switch (c.opening) {
        case Opening::About: ASSERT_TRUE(frame()->routeCommand(ID_APP_ABOUT)); break;
        case Opening::Properties:
            QTest::mouseClick(view, Qt::LeftButton, {}, pointOf(centreSphere()));
            ASSERT_NE(view->m_pSelected, nullptr);
            ASSERT_TRUE(frame()->routeCommand(ID_EDIT_PROPERTIES));
            break;
        case Opening::SelectSphere:
            QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(2, 2));
            ASSERT_EQ(view->m_pSelected, nullptr);
            ASSERT_TRUE(frame()->routeCommand(ID_EDIT_PROPERTIES));
            break;
        }
        settle();
        cancelModalAnswer();
        ASSERT_TRUE(seen) << "the dialog came";
        EXPECT_EQ(parent, frame()->windowHandle());
    }
}

TEST_F(WaylandSession, LockKeyPanesSayNothingUntilTheCompositorTellsTheState) {
    // No key has reached the program: the state is unknown, so no pane claims
    // a key is on.
    auto* bar = frame()->findChild<fw::StatusBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->paneCount(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(bar->paneText(i), QString()) << i;

    // What a key event's modifier mask says: Lock is modifier 1, Num Lock is
    // Mod2 (4); Scroll Lock is no modifier and never shows.
    const struct {
        unsigned mask;
        bool caps, num;
    } cases[] = {{0x0, false, false}, {0x2, true, false}, {0x10, false, true}, {0x12, true, true}, {0x1 | 0x4 | 0x8, false, false}};
    for (const auto& c : cases) {
        const fw::LockKeyStates s = fw::LockKeyMonitor::fromWaylandModifiers(c.mask);
        EXPECT_EQ(s.capsLock, c.caps) << c.mask;
        EXPECT_EQ(s.numLock, c.num) << c.mask;
        EXPECT_FALSE(s.scrollLock) << c.mask;
    }
}

// The compositor tells a lock key's new state with the key's release: the
// press still carries the state from before. The events come as the
// platform delivers them (spontaneous, with the compositor's modifier mask),
// since the headless compositor has no keyboard to press.
TEST_F(WaylandSession, LockKeyPanesFollowTheStateTheKeyReleaseCarries) {
    auto* bar = frame()->findChild<fw::StatusBar*>();
    ASSERT_NE(bar, nullptr);
    const auto deliver = [&](QEvent::Type type, Qt::Key key, unsigned mask) {
        QKeyEvent event(type, key, Qt::NoModifier, 0, 0, mask);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(view, &event);  // sendEvent would take the mark away
    };
    const struct {
        const char* name;
        Qt::Key key;
        unsigned before, after;  // the masks the press and the release carry
        int pane;
        QString shows;
    } cases[] = {
        {"Caps Lock on", Qt::Key_CapsLock, 0x0, 0x2, 1, "CAP"},
        {"Caps Lock off", Qt::Key_CapsLock, 0x2, 0x0, 1, ""},
        {"Num Lock on", Qt::Key_NumLock, 0x0, 0x10, 2, "NUM"},
        {"Num Lock off", Qt::Key_NumLock, 0x10, 0x0, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        deliver(QEvent::KeyPress, c.key, c.before);
        deliver(QEvent::KeyRelease, c.key, c.after);
        EXPECT_TRUE(guitest::becomes([&] { return bar->paneText(c.pane); }, c.shows));
    }
}

}  // namespace
