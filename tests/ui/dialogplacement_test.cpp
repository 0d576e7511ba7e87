// Where dialogs open, checked on a real X server: on the bare server, where
// every position is the program's own and no frame is added, and under a
// real window manager (scripts/xvfb-test.sh --wm), which frames each window
// and has its say in where it goes.
#include <QDialog>
#include <QFileDialog>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include "dialogs/spherepropdlg.h"
#include "filenameanswers.h"
#include "ui/dialogs/messagebox.h"
#include "workspacetestsupport.h"

namespace {

// Where the main window stands: in the middle of the screen, partly off its
// top-left corner, and reaching past its bottom-right corner, where a dialog
// centred on it would leave the screen.
struct FramePlace {
    const char* name;
    QPoint at;
};
const FramePlace kPlaces[] = {
    {"Middle", {190, 160}},
    {"PastTopLeft", {-600, -500}},
    {"PastBottomRight", {800, 750}},
};

// Ways a dialog opens, each with the parent it is given.
enum class Opening {
    AboutFromTheHelpMenu,
    PropertiesWithoutParent,
    PropertiesOverTheView,
    PropertiesOverAnotherWindow,
    SelectSphereBox,
    ErrorReportOfAFailedOpen,
    SaveChangesBox,
    MessageBoxWhileAnotherWindowIsActive,
    OpenFileDialog,
    SaveAsFileDialog,
};
const Opening kOpenings[] = {
    Opening::AboutFromTheHelpMenu,      Opening::PropertiesWithoutParent,
    Opening::PropertiesOverTheView,     Opening::PropertiesOverAnotherWindow,
    Opening::SelectSphereBox,           Opening::ErrorReportOfAFailedOpen,
    Opening::SaveChangesBox,            Opening::MessageBoxWhileAnotherWindowIsActive,
    Opening::OpenFileDialog,            Opening::SaveAsFileDialog,
};
const char* nameOf(Opening o) {
    switch (o) {
    case Opening::AboutFromTheHelpMenu: return "AboutFromTheHelpMenu";
    case Opening::PropertiesWithoutParent: return "PropertiesWithoutParent";
    case Opening::PropertiesOverTheView: return "PropertiesOverTheView";
    case Opening::PropertiesOverAnotherWindow: return "PropertiesOverAnotherWindow";
    case Opening::SelectSphereBox: return "SelectSphereBox";
    case Opening::ErrorReportOfAFailedOpen: return "ErrorReportOfAFailedOpen";
    case Opening::SaveChangesBox: return "SaveChangesBox";
    case Opening::MessageBoxWhileAnotherWindowIsActive: return "MessageBoxWhileAnotherWindowIsActive";
    case Opening::OpenFileDialog: return "OpenFileDialog";
    case Opening::SaveAsFileDialog: return "SaveAsFileDialog";
    }
    return "";
}

// Runs an X tool and gives what it printed.
QString xTool(const QString& tool, const QStringList& arguments) {
    QProcess query;
    query.start(tool, arguments);
    query.waitForFinished();
    return QString::fromUtf8(query.readAllStandardOutput());
}

// The geometry of a window's frame as the X server has it: the window's own
// place on the screen, grown by the frame its window manager says it drew
// around it (none on the bare server).
QRect xGeometry(WId window, QMargins* frame = nullptr) {
    QRect r;
    for (const QString& line : xTool("xdotool", {"getwindowgeometry", "--shell", QString::number(window)}).split('\n')) {
        const QStringList kv = line.split('=');
        if (kv.size() != 2) continue;
        const int v = kv[1].toInt();
        if (kv[0] == "X") r.moveLeft(v);
        if (kv[0] == "Y") r.moveTop(v);
        if (kv[0] == "WIDTH") r.setWidth(v);
        if (kv[0] == "HEIGHT") r.setHeight(v);
    }
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QString extents = xTool("xprop", {"-id", QString::number(window), "_NET_FRAME_EXTENTS"});
    const QStringList values = extents.section('=', 1).split(',', Qt::SkipEmptyParts);
    QMargins margins;
    if (values.size() == 4)
        margins = QMargins(values[0].trimmed().toInt(), values[2].trimmed().toInt(), values[1].trimmed().toInt(),
                           values[3].trimmed().toInt());
    if (frame) *frame = margins;
    return r.marginsAdded(margins);
}

bool underWindowManager() { return !qEnvironmentVariableIsEmpty("VELTRANE_WINDOW_MANAGER"); }

struct Seen {
    bool shown = false;
    QString className;
    QRect qt;  // the frame, as the program placed it
    QRect x;   // the same window, as the X server has it
    QMargins frame;   // the frame a window manager drew around it
};

class DialogPlacement : public WorkspaceApp,
                        public ::testing::WithParamInterface<std::tuple<FramePlace, Opening>> {
protected:
    /// Answers the next dialog: notes where it is, then closes it.
    void noteNextDialog(Seen& seen) {
        whenModalAppears([&seen](QWidget* w) {
            seen.shown = true;
            seen.className = w->metaObject()->className();
            seen.qt = w->frameGeometry();
            seen.x = xGeometry(w->winId(), &seen.frame);
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        });
    }
};

}  // namespace

TEST_P(DialogPlacement, OpensCentredOnTheMainWindowAndWhollyOnTheScreen) {
    const auto [place, opening] = GetParam();
    start();
    frame()->move(place.at);
    settle();
    ASSERT_EQ(frame()->frameGeometry().topLeft(), place.at) << "the window goes where it is moved";
    if (underWindowManager()) {
        ASSERT_LT(frame()->frameGeometry().top(), frame()->geometry().top()) << "framed by the window manager";
    }
    QTemporaryDir dir;
    Seen seen;
    noteNextDialog(seen);

    switch (opening) {
    case Opening::AboutFromTheHelpMenu: {
        QMenu* help = popupTitled("&Help");
        choose(help, itemOf(help, ID_APP_ABOUT));
        break;
    }
    case Opening::PropertiesWithoutParent: {
        CSpherePropDlg dlg;
        dlg.DoModal();
        break;
    }
    case Opening::PropertiesOverTheView: {
        CSpherePropDlg dlg(frame()->activeView());
        dlg.DoModal();
        break;
    }
    case Opening::PropertiesOverAnotherWindow: {
        QWidget other;
        other.setGeometry(0, 0, 200, 150);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        CSpherePropDlg dlg(&other);
        dlg.DoModal();
        break;
    }
    case Opening::SelectSphereBox: {
        // Edit > Properties with nothing picked.
        QMenu* edit = popupTitled("&Edit");
        choose(edit, itemOf(edit, ID_EDIT_PROPERTIES));
        break;
    }
    case Opening::ErrorReportOfAFailedOpen: {
        const QString missing = dir.filePath("missing.vlt");
        guitest::answerFileNames(theApp, [missing](bool, const QString&) { return missing; });
        QMenu* file = popupTitled("&File");
        choose(file, itemOf(file, ID_FILE_OPEN));
        guitest::answerFileNames(theApp, nullptr);
        break;
    }
    case Opening::SaveChangesBox: {
        frame()->activeDocument()->SetModifiedFlag(true);
        QMenu* file = popupTitled("&File");
        choose(file, itemOf(file, ID_FILE_CLOSE));
        break;
    }
    case Opening::MessageBoxWhileAnotherWindowIsActive: {
        QWidget other;
        other.setGeometry(0, 0, 200, 150);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        fw::MessageBox("A message.");
        break;
    }
    case Opening::OpenFileDialog: {
        QMenu* file = popupTitled("&File");
        choose(file, itemOf(file, ID_FILE_OPEN));
        break;
    }
    case Opening::SaveAsFileDialog: {
        QMenu* file = popupTitled("&File");
        choose(file, itemOf(file, ID_FILE_SAVE_AS));
        break;
    }
    }
    settle();
    cancelModalAnswer();
    ASSERT_TRUE(seen.shown) << "no dialog appeared";
    if (opening == Opening::OpenFileDialog || opening == Opening::SaveAsFileDialog) {
        EXPECT_EQ(seen.className, "QFileDialog") << "Qt's own file dialog, drawn by the program";
    }

    const QRect screen = frame()->screen()->availableGeometry();
    // Where the program put the main window. A window manager may put a
    // window that the program moves itself elsewhere than Qt believes (openbox
    // shifts it by its frame), which is the manager's doing, not the program's.
    const QRect owner = frame()->frameGeometry();
    if (!underWindowManager()) {
        EXPECT_EQ(xGeometry(frame()->winId()), owner);
        EXPECT_EQ(seen.x, seen.qt) << "the X server has the window where the program put it";
    }
    EXPECT_TRUE(screen.contains(seen.x)) << "wholly on the screen";
    // Centred, unless that would leave the screen: then as near as it allows.
    const QPoint middle = owner.center() - QPoint(seen.x.width() / 2, seen.x.height() / 2);
    QPoint centred = middle;
    centred.setX(std::clamp(centred.x(), screen.left(), screen.right() + 1 - seen.x.width()));
    centred.setY(std::clamp(centred.y(), screen.top(), screen.bottom() + 1 - seen.x.height()));
    // A window manager frames dialogs without the main window's resize
    // handle (two pixels off the middle), and may shift a window that the
    // program puts at the screen's edge by as much as its frame (openbox does).
    int slack = 2;
    if (underWindowManager()) slack += 2 + (centred != middle ? seen.frame.left() + seen.frame.top() : 0);
    EXPECT_LE((seen.x.topLeft() - centred).manhattanLength(), slack)
        << seen.x.x() << "," << seen.x.y() << " " << seen.x.width() << "x" << seen.x.height() << " over "
        << owner.x() << "," << owner.y() << " " << owner.width() << "x" << owner.height();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogPlacement, ::testing::Combine(::testing::ValuesIn(kPlaces), ::testing::ValuesIn(kOpenings)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
                         });

// A report from start-up, before the main window is on the screen (a file
// on the command line that cannot be opened): in the middle of the screen.
TEST_F(WorkspaceApp, AReportBeforeTheMainWindowShowsOpensInTheMiddleOfTheScreen) {
    QTemporaryDir dir;
    Seen seen;
    whenModalAppears([&seen](QWidget* w) {
        seen.shown = true;
        seen.qt = w->frameGeometry();
        seen.x = xGeometry(w->winId(), &seen.frame);
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    EXPECT_FALSE(theApp.start({dir.filePath("missing.vlt")}));
    cancelModalAnswer();
    ASSERT_TRUE(seen.shown);
    ASSERT_NE(frame(), nullptr);
    EXPECT_FALSE(frame()->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // With no window framed yet, the program cannot know how large a window
    // manager's frame is: the window itself is centred, and the manager may
    // shift it by as much as its frame.
    int slack = 2;
    if (underWindowManager()) {
        slack += seen.frame.left() + seen.frame.top() + seen.frame.right() + seen.frame.bottom();
    } else {
        EXPECT_EQ(seen.x, seen.qt);
    }
    EXPECT_TRUE(screen.contains(seen.x)) << "wholly on the screen";
    EXPECT_LE((seen.x.center() - screen.center()).manhattanLength(), slack)
        << seen.x.x() << "," << seen.x.y() << " " << seen.x.width() << "x" << seen.x.height();
}

// A message while the main window is minimised (a file handed over by a
// second start that cannot be opened, say): in the middle of the screen, not
// where the main window stood before it was minimised.
TEST_F(WorkspaceApp, AMessageWhileTheMainWindowIsMinimisedOpensInTheMiddleOfTheScreen) {
    start();
    frame()->move(kPlaces[1].at);  // its middle far from the screen's
    settle();
    frame()->showMinimized();
    ASSERT_TRUE(guitest::becomes([] { return frame()->isMinimized(); }, true));
    Seen seen;
    whenModalAppears([&seen](QWidget* w) {
        seen.shown = true;
        seen.qt = w->frameGeometry();
        seen.x = xGeometry(w->winId());
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    fw::MessageBox("A message.");
    cancelModalAnswer();
    ASSERT_TRUE(seen.shown);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A window manager frames the dialog (openbox without the main window's
    // resize handle: two pixels off the middle).
    if (!underWindowManager()) {
        EXPECT_EQ(seen.x, seen.qt);
    }
    const int slack = underWindowManager() ? 4 : 2;
    EXPECT_LE((seen.x.center() - screen.center()).manhattanLength(), slack)
        << seen.x.x() << "," << seen.x.y() << " " << seen.x.width() << "x" << seen.x.height();
    frame()->showNormal();
}
