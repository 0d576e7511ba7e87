#include <QOpenGLContext>
#include <QProcess>
#include <QTemporaryDir>

#include "apptestsupport.h"
#include "resources/resource.h"
#include "ui/documents/glformat.h"

namespace {

class Startup : public RunningApp {};

TEST_F(Startup, WithoutArgumentsShowsOneWindowWithTheDefaultScene) {
    start();
    ASSERT_EQ(children().size(), 1u);
    CVeltraneView* view = viewOf(children().front());
    CVeltraneDoc* doc = docOf(children().front());
    EXPECT_EQ(doc->m_sphereList.GetCount(), 50u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Veltrane - Veltrane1"));
    EXPECT_EQ(view->m_transZ, -15.0f);   // the camera came from the document

    // On screen once the window has painted by itself.
    auto blueInTheMiddle = [](const QImage& i) { return countPixels(i, around({i.width() / 2, i.height() / 2}, 40), isBlue); };
    const QImage image = guitest::waitForScreen(view, [&](const QImage& i) { return blueInTheMiddle(i) > 50; });
    EXPECT_GT(blueInTheMiddle(image), 50);
    EXPECT_TRUE(isBlack(image.pixel(2, 2)));
}

TEST_F(Startup, ResizingTheWindowSetsViewportAndAspect) {
    start();
    fw::MdiChild* child = children().front();
    CVeltraneView* view = viewOf(child);
    for (QSize size : {QSize(500, 250), QSize(300, 400)}) {
        child->showNormal();
        view->resize(size);
        settle();
        picture(view);
        const CSphere* sphere = docOf(child)->m_sphereList.GetHead();
        const qreal ratio = view->devicePixelRatioF();
        EXPECT_EQ(sphere->m_viewport()[2], int(view->width() * ratio));
        EXPECT_EQ(sphere->m_viewport()[3], int(view->height() * ratio));
        // gluPerspective puts f / aspect and f on the diagonal.
        const double aspect = sphere->m_projection()[5] / sphere->m_projection()[0];
        EXPECT_NEAR(aspect, double(view->width()) / view->height(), 1e-6) << size.width() << "x" << size.height();
    }
}

TEST_F(Startup, TwoViewsOfOneDocumentKeepTheirOwnContextAndCamera) {
    start();
    ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_NEW));
    settle();
    auto list = children();
    ASSERT_EQ(list.size(), 2u);
    ASSERT_EQ(docOf(list[0]), docOf(list[1]));
    CVeltraneDoc* doc = docOf(list[0]);
    CVeltraneView* first = viewOf(list[0]);
    CVeltraneView* second = viewOf(list[1]);
    EXPECT_EQ(list[0]->windowTitle(), QStringLiteral("Veltrane1:1"));
    EXPECT_EQ(list[1]->windowTitle(), QStringLiteral("Veltrane1:2"));

    picture(first);
    picture(second);
    ASSERT_NE(first->context(), nullptr);
    EXPECT_NE(first->context(), second->context());

    first->m_camera.transX = 1.5f;
    second->m_camera.transX = -2.5f;
    picture(second);
    EXPECT_EQ(doc->m_transX, -2.5f);
    picture(first);
    EXPECT_EQ(doc->m_transX, 1.5f);
    EXPECT_FALSE(doc->IsModified());

    // Closing one leaves the other drawing.
    list[1]->close();
    settle();
    ASSERT_EQ(children().size(), 1u);
    // It paints itself again on the screen, with its own context.
    first->m_camera.transX = 0.0f;
    first->Invalidate();
    auto blueInTheMiddle = [](const QImage& i) { return countPixels(i, around({i.width() / 2, i.height() / 2}, 40), isBlue); };
    EXPECT_GT(blueInTheMiddle(guitest::waitForScreen(first, [&](const QImage& i) { return blueInTheMiddle(i) > 50; })), 50);
    EXPECT_EQ(children().front()->windowTitle(), QStringLiteral("Veltrane1"));
}

// The view's pixel format: 8 bits per colour, no alpha, an 8-bit stencil,
// double-buffered, and a depth buffer of at least 24 bits (32 where the
// system has one), both as the view asked for it (the format it keeps the
// number of) and as its shown widget has it.
TEST_F(Startup, TheViewDrawsWithThePixelFormatItAskedFor) {
    start();
    CVeltraneView* view = viewOf(children().front());
    picture(view);
    const struct {
        const char* name;
        QSurfaceFormat format;
    } cases[] = {
        {"asked", fw::SurfaceFormatOf(view->m_nPixelFormat)},
        {"shown", view->format()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.format.redBufferSize(), 8);
        EXPECT_EQ(c.format.greenBufferSize(), 8);
        EXPECT_EQ(c.format.blueBufferSize(), 8);
        EXPECT_EQ(c.format.alphaBufferSize(), 0);
        EXPECT_EQ(c.format.stencilBufferSize(), 8);
        EXPECT_TRUE(c.format.depthBufferSize() == 24 || c.format.depthBufferSize() == 32)
            << c.format.depthBufferSize();
        EXPECT_EQ(c.format.swapBehavior(), QSurfaceFormat::DoubleBuffer);
        EXPECT_EQ(c.format.profile(), QSurfaceFormat::CompatibilityProfile);
    }
}

// The view sets up its context for wire-frame: the sphere in the middle of
// the default scene is lines with black between them, not a filled disc.
TEST_F(Startup, TheViewDrawsTheSpheresAsWireFrames) {
    start();
    const QImage image = picture(viewOf(children().front()));
    const QRect middle = around({image.width() / 2, image.height() / 2}, 12);
    const int blue = countPixels(image, middle, isBlue);
    const int black = countPixels(image, middle, isBlack);
    EXPECT_GT(blue, 20);
    EXPECT_GT(black, 20);
    EXPECT_EQ(blue + black, middle.width() * middle.height()) << "only blue lines on black";
}

// Every paint starts from black and from the camera alone: painting again
// gives the same picture, and once the camera looks away nothing stays.
TEST_F(Startup, EveryPaintStartsAfresh) {
    start();
    CVeltraneView* view = viewOf(children().front());
    const QImage first = picture(view);
    ASSERT_GT(countPixels(first, first.rect(), isBlue), 50);
    EXPECT_EQ(picture(view), first);
    EXPECT_EQ(picture(view), first);
    view->m_camera.transY = 1000.0f;  // the whole row far above the window
    const QImage away = picture(view);
    EXPECT_EQ(countPixels(away, away.rect(), isBlack), away.width() * away.height());
}

TEST_F(Startup, WindowCommandsWorkByIdBeforeAnyMenuExists) {
    start();
    frame()->routeCommand(ID_WINDOW_NEW);
    frame()->routeCommand(ID_WINDOW_NEW);
    settle();
    ASSERT_EQ(children().size(), 3u);
    ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_TILE_HORZ));
    settle();
    // Tiled windows do not overlap.
    auto list = children();
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            EXPECT_FALSE(list[i]->geometry().intersects(list[j]->geometry()));
    ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_CASCADE));
    settle();
    list = children();
    EXPECT_NE(list[0]->pos(), list[1]->pos());
    EXPECT_TRUE(list[0]->geometry().intersects(list[1]->geometry()));
    // Cascaded windows keep a useful size.
    for (fw::MdiChild* child : list) EXPECT_GE(child->view()->width(), 300);
}

// The real program, started as a user would.
TEST(ProgramStart, UnopenableFileIsReportedAndTheProgramExitsNonZeroWithoutItsWindow) {
    QTemporaryDir dir;
    const QString missing = dir.path() + "/nothing-here.vlt";
    QProcess program;
    program.start(VELTRANE_BINARY, {missing});
    ASSERT_TRUE(program.waitForStarted());

    // Wait for the report, check it is the only window, then dismiss it.
    QStringList ids;
    ASSERT_TRUE(guitest::waitUntil([&] { return !(ids = visibleWindowsOf(program)).isEmpty(); }))
        << "no report appeared";
    ASSERT_EQ(ids.size(), 1) << "only the report is shown";
    QProcess name;
    name.start("xdotool", {"getwindowname", ids.front()});
    name.waitForFinished();
    EXPECT_EQ(QString::fromUtf8(name.readAllStandardOutput()).trimmed(), QStringLiteral("Veltrane"));
    QProcess key;
    key.start("xdotool", {"key", "--window", ids.front(), "Return"});
    key.waitForFinished();
    releaseReturnKey();

    ASSERT_TRUE(program.waitForFinished(guitest::kPatienceMs));
    EXPECT_NE(program.exitCode(), 0);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.contains("nothing-here.vlt")) << err.toStdString();
}

// The real program runs until it is told to end: started with nothing, it
// shows its window and stays; File > Exit ends it with status 0.
// The visible windows of a process whose names match `name`, as xdotool
// finds them (an empty pattern: every one, the menus too).
QStringList shownWindows(const QProcess& program, const QString& name = QString()) {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(program.processId()), "--name", name});
    search.waitForFinished();
    return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

void runXdotool(const QStringList& args) {
    QProcess xdotool;
    xdotool.start("xdotool", args);
    ASSERT_TRUE(xdotool.waitForFinished(guitest::kPatienceMs));
    ASSERT_EQ(xdotool.exitCode(), 0) << args.join(' ').toStdString();
}

// The program runs until File > Exit, chosen with the keys, ends it: it is
// still there with its File menu open (so it did not end on its own), and it
// ends once Exit is chosen.
TEST(ProgramStart, RunsUntilFileExitAndThenEndsWithStatusZero) {
    QProcess program;
    program.start(VELTRANE_BINARY, {});
    ASSERT_TRUE(program.waitForStarted());
    QString window;
    ASSERT_TRUE(guitest::waitUntil([&] {
        const QStringList found = shownWindows(program, "Veltrane - ");
        window = found.isEmpty() ? QString() : found.first();
        return !window.isEmpty() || program.state() == QProcess::NotRunning;
    }));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    // No window manager runs: give the window the focus, then the keys.
    runXdotool({"windowfocus", "--sync", window});
    runXdotool({"key", "alt+f"});
    ASSERT_TRUE(guitest::waitUntil(
        [&] { return shownWindows(program).size() > 1 || program.state() == QProcess::NotRunning; }))
        << "the File menu did not open";
    ASSERT_EQ(program.state(), QProcess::Running) << "it ended before Exit was chosen";
    ASSERT_GT(shownWindows(program).size(), 1) << "the File menu is open";
    runXdotool({"key", "x"});
    ASSERT_TRUE(program.waitForFinished(guitest::kPatienceMs)) << "File > Exit did not end it";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
