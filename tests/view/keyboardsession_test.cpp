// A whole session with the keyboard alone, every step a key press as a user
// makes it: Ctrl+O and the file's name open a scene, the camera moves (Ctrl+
// Right, Page Up), Right picks the first sphere on screen, Alt+E and Return
// open Properties, End makes it red and the radius is typed, Return accepts,
// Alt+F and A save it under a new name, Ctrl+F4 closes the window and Alt+F
// and X quit. The file saved is then the expected scene, byte for byte.
#include <QFile>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include "apptestsupport.h"
#include "core/documentio.h"
#include "view/camerakeys.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keys to whatever has the keyboard now: the open menu, the dialog's focused
// control, or the main window's.
QWidget* keyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr) << "nothing takes the keys";
    QTest::keyClick(target, key, modifiers);
}
// The keys go to `modal` once it is the active window with a control of
// its own in focus, as a user sees it; `answer` then types into it. A dialog
// the keys did not close is closed here, a failure, so that the test never
// waits on it for ever.
void answerWithKeys(QWidget* modal, const std::function<void()>& answer) {
    QPointer<QWidget> open(modal);
    modal->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(modal, guitest::kPatienceMs));
    EXPECT_TRUE(guitest::waitUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return !open || (focus && modal->isAncestorOf(focus));
    })) << "a control of the dialog has the keys";
    if (open) answer();
    if (!guitest::waitUntil([&] { return !open || !open->isVisible(); })) {
        ADD_FAILURE() << "the keys did not close the dialog";
        if (auto* dialog = qobject_cast<QDialog*>(open.data())) dialog->reject();
    }
}
// A file name typed into the file dialog's name field, then Return.
void typeFileName(const QString& path) {
    EXPECT_TRUE(guitest::waitUntil([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }))
        << "the name field has the keys";
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr) << "the name field has the keys";
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, path);
    QTest::keyClick(field, Qt::Key_Return);
}

class KeyboardSession : public RunningApp {
protected:
    // One pass of the event loop after each key, as between a user's keys.
    static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        press(k, m);
        settle();
    }
    // With no window manager on the test's X server, the main window gets
    // the keys back after a dialog only when given them, as a manager would.
    static void backToTheMainWindow() {
        frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame(), guitest::kPatienceMs));
        settle();
    }
    QTemporaryDir dir;
};

TEST_F(KeyboardSession, OpenMovePickEditSaveCloseAndQuitWithKeysAlone) {
    const QString scene = dir.filePath("scene.vlt");
    {
        CVeltraneDoc doc;
        doc.OnNewDocument();
        QString error;
        ASSERT_TRUE(fw::saveDocumentFile(doc, scene, &error)) << error.toStdString();
        doc.DeleteContents();
    }
    start();
    frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame(), guitest::kPatienceMs));
    ASSERT_EQ(children().size(), 1u);
    fw::MdiChild* untitled = children().front();

    // Ctrl+O, the scene's name, Return.
    whenModalAppears([&](QWidget* m) { answerWithKeys(m, [&] { typeFileName(scene); }); });
    key(Qt::Key_O, Qt::ControlModifier);
    cancelModalAnswer();
    backToTheMainWindow();
    ASSERT_EQ(children().size(), 2u) << "the scene opened in a window of its own";
    CVeltraneView* view = activeView();
    ASSERT_NE(viewOf(untitled), view);
    ASSERT_EQ(QApplication::focusWidget(), view) << "the keys go to the scene";
    CVeltraneDoc* doc = view->GetDocument();

    // The camera: a pan to the right and a step nearer.
    key(Qt::Key_Right, Qt::ControlModifier);
    key(Qt::Key_PageUp);
    picture(view);   // the frame of the new camera, with its rectangles
    // The first sphere on screen, in list order: the one Right picks.
    const QRect client(QPoint(0, 0), view->size() * view->devicePixelRatioF());
    int first = 0;
    for (const CSphere* s : doc->m_sphereList) {
        const Rect r = s->GetRect();
        if (client.intersects(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)))) break;
        ++first;
    }
    ASSERT_LT(first, 50);
    key(Qt::Key_Right);
    ASSERT_NE(view->m_pSelected, nullptr);

    // Alt+E, Return: Properties. End takes red to 255, Shift+Tab goes back
    // round to the radius, 2.5 replaces it, Return accepts.
    bool edited = false;
    whenModalAppears([&](QWidget* m) {
        answerWithKeys(m, [&] {
            press(Qt::Key_End);
            press(Qt::Key_Tab, Qt::ShiftModifier);
            press(Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), "2.5");
            edited = true;
            press(Qt::Key_Return);
        });
    });
    key(Qt::Key_E, Qt::AltModifier);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the Edit menu opened";
    key(Qt::Key_Return);
    cancelModalAnswer();
    backToTheMainWindow();
    ASSERT_TRUE(edited);
    EXPECT_TRUE(doc->IsModified());

    // Alt+F, A: Save As, under a new name.
    const QString saved = dir.filePath("edited.vlt");
    whenModalAppears([&](QWidget* m) { answerWithKeys(m, [&] { typeFileName(saved); }); });
    key(Qt::Key_F, Qt::AltModifier);
    key(Qt::Key_A);
    cancelModalAnswer();
    backToTheMainWindow();
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_FALSE(doc->IsModified());

    // Ctrl+F4 closes the scene's window, Alt+F and X quit.
    key(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(children().size(), 1u);
    key(Qt::Key_F, Qt::AltModifier);
    key(Qt::Key_X);
    EXPECT_FALSE(frame()->isVisible()) << "the program quit";

    // The expected scene: the new one, the camera moved one step each way
    // (a pan of 15 pixels at 0.02 units a pixel, a dolly as much), the first
    // sphere on screen red with blue, radius 2.5.
    CVeltraneDoc expected;
    expected.OnNewDocument();
    const double step = camerakeys::kStepPixels * double(expected.m_transSpeed);
    expected.ChangeCamera([&](Camera& c) { c.transX = float(double(c.transX) + step); });
    expected.ChangeCamera([&](Camera& c) { c.transZ = float(double(c.transZ) + step); });
    expected.ChangeSphere(static_cast<std::size_t>(first), [](SphereValues& v) {
        v.red = 255 / 255.0;
        v.radius = 2.5;
    });
    const QString expectedFile = dir.filePath("expected.vlt");
    QString error;
    ASSERT_TRUE(fw::saveDocumentFile(expected, expectedFile, &error)) << error.toStdString();
    expected.DeleteContents();
    EXPECT_EQ(readAll(saved).toHex().toStdString(), readAll(expectedFile).toHex().toStdString());
}

}  // namespace
