// The document windows' own keys, pressed on the main window as a user
// presses them while a scene view has the focus: Ctrl+F6 goes to the next
// document window and Ctrl+Shift+F6 back, round the ends; Ctrl+F4 closes
// the active one, asking about unsaved changes only where closing it by its
// close box asks.
#include "workspacetestsupport.h"

namespace {

class WindowKeys : public WorkspaceApp {
protected:
    void SetUp() override {
        start();
        // Two more windows: the first document's second window and a new
        // document's.
        ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_NEW));
        ASSERT_TRUE(frame()->routeCommand(ID_FILE_NEW));
        settle();
        ASSERT_EQ(children().size(), 3u);
        activate();
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(frame()->windowHandle(), key, modifiers);
        settle();
    }
    static int activeIndex() {
        const auto list = children();
        return int(std::find(list.begin(), list.end(), frame()->activeChild()) - list.begin());
    }
};

TEST_F(WindowKeys, CtrlF6GoesToTheNextWindowAndCtrlShiftF6Back) {
    const auto list = children();
    frame()->mdiArea()->setActiveSubWindow(list[0]);
    list[0]->view()->setFocus();
    settle();
    const struct {
        Qt::KeyboardModifiers modifiers;
        int expected;
    } presses[] = {
        {Qt::ControlModifier, 1}, {Qt::ControlModifier, 2}, {Qt::ControlModifier, 0},
        {Qt::ControlModifier | Qt::ShiftModifier, 2}, {Qt::ControlModifier | Qt::ShiftModifier, 1},
    };
    for (const auto& p : presses) {
        press(Qt::Key_F6, p.modifiers);
        EXPECT_EQ(activeIndex(), p.expected);
        // The keys stay in the scene: the window's view has the focus.
        EXPECT_EQ(QApplication::focusWidget(), list[p.expected]->view());
    }
}

TEST_F(WindowKeys, CtrlF4ClosesTheActiveWindowAskingOnlyForTheLastOfAModifiedDocument) {
    // The new document's window: unmodified, it closes without a word.
    fw::MdiChild* last = children().back();
    ASSERT_EQ(frame()->activeChild(), last);
    QString asked;
    answerMessageBox(QMessageBox::Cancel, &asked);
    press(Qt::Key_F4, Qt::ControlModifier);
    cancelModalAnswer();
    EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
    ASSERT_EQ(children().size(), 2u);

    // The first document, modified, in two windows: the first closes
    // without asking, the last asks and keeps its window on Cancel.
    fw::Document* doc = docOf(children().front());
    doc->SetModifiedFlag(true);
    ASSERT_EQ(docOf(frame()->activeChild()), doc);
    press(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(children().size(), 1u);
    children().front()->view()->setFocus();
    answerMessageBox(QMessageBox::Cancel, &asked);
    press(Qt::Key_F4, Qt::ControlModifier);
    cancelModalAnswer();
    EXPECT_EQ(asked.toStdString(), "Save changes to " + doc->GetTitle().toStdString() + "?");
    ASSERT_EQ(children().size(), 1u) << "Cancel keeps the window";

    // With no window manager on the server, the main window gets the keys
    // back after the question only when given them, as a manager would.
    activate();
    answerMessageBox(QMessageBox::Discard);
    press(Qt::Key_F4, Qt::ControlModifier);
    cancelModalAnswer();
    EXPECT_TRUE(children().empty());
}

}  // namespace
