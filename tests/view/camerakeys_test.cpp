// The camera from the keyboard in the running program: every camera key is
// one step of the mouse drag it stands for, so that a scene moved by keys
// keeps, and saves, exactly the camera that the same moves by mouse give.
// Keys and mouse go through the window system's path (QTest on the main
// window), as a user's do.
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <ostream>

#include "apptestsupport.h"
#include "core/documentio.h"
#include "resources/resource.h"
#include "view/camerakeys.h"

namespace {

struct ViewCamera {
    float rotX = 0, rotY = 0, rotZ = 0;
    int axisY = 0;
    float transX = 0, transY = 0, transZ = 0;
    bool operator==(const ViewCamera&) const = default;
};

ViewCamera cameraOf(const CVeltraneView& v) {
    return {v.m_rotX, v.m_rotY, v.m_rotZ, v.m_bAxisY, v.m_transX, v.m_transY, v.m_transZ};
}

void PrintTo(const ViewCamera& c, std::ostream* out) {
    *out << "rot " << c.rotX << " " << c.rotY << " " << c.rotZ << ", axisY " << c.axisY << ", trans " << c.transX
         << " " << c.transY << " " << c.transZ;
}

enum class Drag { Pan, Dolly, Rotate, AxisToggle };

// A key and the mouse's way to the same move: a drag with its button(s) by
// (dx, dy) steps, or a right double-click.
struct KeyMove {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Drag drag;
    int dx, dy;   // in steps of camerakeys::kStepPixels, as the mouse moves
};

const KeyMove kMoves[] = {
    {"Ctrl+Right pans right", Qt::Key_Right, Qt::ControlModifier, Drag::Pan, 1, 0},
    {"Ctrl+Left pans left", Qt::Key_Left, Qt::ControlModifier, Drag::Pan, -1, 0},
    {"Ctrl+Up pans up", Qt::Key_Up, Qt::ControlModifier, Drag::Pan, 0, -1},
    {"Ctrl+Down pans down", Qt::Key_Down, Qt::ControlModifier, Drag::Pan, 0, 1},
    {"Page Up brings it nearer", Qt::Key_PageUp, Qt::NoModifier, Drag::Dolly, 0, -1},
    {"Page Down takes it away", Qt::Key_PageDown, Qt::NoModifier, Drag::Dolly, 0, 1},
    {"Shift+Right turns about Y or Z", Qt::Key_Right, Qt::ShiftModifier, Drag::Rotate, 1, 0},
    {"Shift+Left turns back", Qt::Key_Left, Qt::ShiftModifier, Drag::Rotate, -1, 0},
    {"Shift+Up turns about X", Qt::Key_Up, Qt::ShiftModifier, Drag::Rotate, 0, -1},
    {"Shift+Down turns back about X", Qt::Key_Down, Qt::ShiftModifier, Drag::Rotate, 0, 1},
    {"A switches the axis", Qt::Key_A, Qt::NoModifier, Drag::AxisToggle, 0, 0},
};

const KeyMove& move(const char* name) {
    for (const KeyMove& m : kMoves)
        if (std::string(m.name) == name) return m;
    ADD_FAILURE() << "no move " << name;
    return kMoves[0];
}

class CameraKeys : public RunningApp {
protected:
    void SetUp() override {
        file = dir.filePath("keys.vlt");
        writeDefaultScene();
        open();
    }
    // A new scene's file, written afresh: each run below starts from it.
    void writeDefaultScene() {
        CVeltraneDoc doc;
        doc.OnNewDocument();
        QString error;
        ASSERT_TRUE(fw::saveDocumentFile(doc, file, &error)) << error.toStdString();
        doc.DeleteContents();
    }
    void open() {
        start({file});
        ASSERT_EQ(children().size(), 1u);
        view = activeView();
        frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame(), guitest::kPatienceMs));
        view->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(guitest::waitUntil([&] { return view->hasFocus(); }));
    }

    // Keys and the mouse as the window system hands them to the main window.
    QWindow* window() const { return view->window()->windowHandle(); }
    QPoint inWindow(QPoint p) const { return view->mapTo(view->window(), p); }
    void key(const KeyMove& m) { QTest::keyClick(window(), m.key, m.modifiers); }
    void mouse(const KeyMove& m) {
        const QPoint from(view->width() / 2, view->height() / 2);
        const QPoint to = from + QPoint(m.dx, m.dy) * camerakeys::kStepPixels;
        if (m.drag == Drag::AxisToggle) {
            QTest::mouseDClick(window(), Qt::RightButton, {}, inWindow(from));
            return;
        }
        const bool left = m.drag != Drag::Dolly, right = m.drag != Drag::Pan;
        if (left) QTest::mousePress(window(), Qt::LeftButton, {}, inWindow(from));
        if (right) QTest::mousePress(window(), Qt::RightButton, {}, inWindow(from));
        QTest::mouseMove(window(), inWindow(to));
        if (right) QTest::mouseRelease(window(), Qt::RightButton, {}, inWindow(to));
        if (left) QTest::mouseRelease(window(), Qt::LeftButton, {}, inWindow(to));
    }
    void setCamera(const ViewCamera& c) {
        view->m_camera.rotX = c.rotX, view->m_camera.rotY = c.rotY, view->m_camera.rotZ = c.rotZ, view->m_camera.axisY = c.axisY;
        view->m_camera.transX = c.transX, view->m_camera.transY = c.transY, view->m_camera.transZ = c.transZ;
    }

    /// Saves through File > Save once the view has painted its camera into
    /// the document; the file's bytes.
    QByteArray saved() {
        PaintCounter paints(view);
        view->Invalidate();
        EXPECT_TRUE(guitest::waitUntil([&] { return paints.paints > 0; }));
        EXPECT_TRUE(frame()->routeCommand(ID_FILE_SAVE));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir dir;
    QString file;
    CVeltraneView* view = nullptr;
};

// Each key alone, from a camera a session might have left (the axis both
// ways), against the one mouse drag it stands for.
TEST_F(CameraKeys, EachKeyIsOneStepOfItsMouseDrag) {
    const ViewCamera starts[] = {cameraOf(*view), {10.0f, -20.0f / 3.0f, 7.5f, 0, 0.3f, -1.1f, -12.25f}};
    for (const ViewCamera& start : starts) {
        for (const KeyMove& m : kMoves) {
            SCOPED_TRACE(std::string(m.name) + (start.axisY ? ", about Y" : ", about Z"));
            setCamera(start);
            const CSphere* pick = view->m_pSelected;
            QKeyEvent press(QEvent::KeyPress, m.key, m.modifiers);
            QApplication::sendEvent(view, &press);
            EXPECT_TRUE(press.isAccepted()) << "the view takes its camera keys";
            const ViewCamera byKey = cameraOf(*view);
            EXPECT_NE(byKey, start) << "the key moved the camera";
            EXPECT_EQ(view->m_pSelected, pick) << "a camera key picks nothing";
            EXPECT_EQ(view->m_bLeftDown + view->m_bRightDown, 0) << "nor starts a drag";

            setCamera(start);
            mouse(m);
            EXPECT_EQ(cameraOf(*view), byKey) << "the mouse's drag of " << camerakeys::kStepPixels << " pixels";
        }
    }
    EXPECT_FALSE(view->GetDocument()->IsModified()) << "moving the camera changes no data";
}

// The directions a user reads in the manual, from the default camera (the
// speeds of a new scene: 0.02 units and a third of a degree per pixel).
TEST_F(CameraKeys, TheKeysMoveTheWaysTheManualSays) {
    const float units = camerakeys::kStepPixels * 0.02f, degrees = camerakeys::kStepPixels / 3.0f;
    const struct {
        const char* move;
        float Camera::*field;
        float expected;
    } cases[] = {
        {"Ctrl+Right pans right", &Camera::transX, units},
        {"Ctrl+Up pans up", &Camera::transY, units},
        {"Page Up brings it nearer", &Camera::transZ, -15.0f + units},
        {"Page Down takes it away", &Camera::transZ, -15.0f - units},
        {"Shift+Right turns about Y or Z", &Camera::rotY, degrees},
        {"Shift+Down turns back about X", &Camera::rotX, degrees},
    };
    const ViewCamera start = cameraOf(*view);
    ASSERT_EQ(start.axisY, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        setCamera(start);
        key(move(c.move));
        EXPECT_FLOAT_EQ(view->m_camera.*c.field, c.expected);
    }
    // After A the sideways turn is about Z.
    setCamera(start);
    key(move("A switches the axis"));
    EXPECT_EQ(view->m_bAxisY, 0);
    key(move("Shift+Right turns about Y or Z"));
    EXPECT_FLOAT_EQ(view->m_rotZ, degrees);
    EXPECT_EQ(view->m_rotY, 0.0f);
    key(move("A switches the axis"));
    EXPECT_EQ(view->m_bAxisY, 1);
}

// A whole session of camera keys, saved, against the same moves by mouse in
// a fresh start on the same file: the files are the same to the byte.
TEST_F(CameraKeys, ASceneMovedByKeysSavesTheBytesTheMouseDoes) {
    const char* session[] = {
        "Ctrl+Right pans right", "Ctrl+Right pans right", "Ctrl+Up pans up", "Ctrl+Left pans left",
        "Page Up brings it nearer", "Page Up brings it nearer", "Page Up brings it nearer", "Page Down takes it away",
        "Shift+Right turns about Y or Z", "Shift+Right turns about Y or Z", "Shift+Down turns back about X",
        "A switches the axis", "Shift+Left turns back", "Shift+Up turns about X", "Ctrl+Down pans down",
    };
    for (const char* m : session) key(move(m));
    const ViewCamera byKeys = cameraOf(*view);
    const QByteArray keysFile = saved();
    ASSERT_GT(keysFile.size(), 36);

    theApp.shutdown();
    writeDefaultScene();
    open();
    for (const char* m : session) mouse(move(m));
    EXPECT_EQ(cameraOf(*view), byKeys);
    const QByteArray mouseFile = saved();
    EXPECT_EQ(mouseFile.left(36).toHex(' ').toStdString(), keysFile.left(36).toHex(' ').toStdString())
        << "the camera bytes";
    EXPECT_EQ(mouseFile, keysFile);

    // And the keys did move the camera away from the new scene's.
    writeDefaultScene();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll().left(36), keysFile.left(36));
}

}  // namespace
