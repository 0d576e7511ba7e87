// A scene view without the mouse: Tab reaches it, the arrow keys, Home and
// End pick spheres exactly as a click on them would, Properties then edits
// the pick, and what a screen reader hears of the view follows.
#include <QAccessible>

#include "apptestsupport.h"
#include "resources/resource.h"
#include "ui/dialog.h"

namespace {

class Keyboard : public ShownScene {
protected:
    void SetUp() override {
        ShownScene::SetUp();
        if (HasFatalFailure()) return;
        // Keys go to the active window, as a user's do.
        frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame(), guitest::kPatienceMs));
        view->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(guitest::waitUntil([&] { return view->hasFocus(); }));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(view, k, modifiers); }
    std::vector<int> flags() const {
        std::vector<int> f;
        for (CSphere* s : spheres) f.push_back(s->IsSelected());
        return f;
    }
    // Flags as other views' picks leave them, and this view's pick.
    void markAndPick(const std::vector<int>& marked, int picked) {
        for (CSphere* s : spheres) view->GetDocument()->SetSelected(s, 0);
        for (int i : marked) view->GetDocument()->SetSelected(spheres[i], 1);
        view->m_pSelected = picked < 0 ? nullptr : spheres[picked];
    }
    // A real click on a sphere, where the screen shows it.
    void clickOn(int index) {
        const Rect r = spheres[index]->GetRect();
        const qreal ratio = view->devicePixelRatioF();
        const QPoint at(int((r.left + 10) / ratio), int((r.top + 10) / ratio));
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
    }
};

TEST_F(Keyboard, TabReachesTheViewAndItsNameAndDescriptionAreSaid) {
    view->clearFocus();
    frame()->setFocus();
    for (int i = 0; i < 10 && QApplication::focusWidget() != view; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Scene");
    EXPECT_EQ(a->text(QAccessible::Description), "Spheres: 50. No sphere picked.");
}

// From the same flags and pick, a key and a click on the sphere it leads to
// leave the same flags and pick behind; the key moves no camera and starts
// no drag.
TEST_F(Keyboard, EachKeyPicksAsAClickOnItsSphereWould) {
    const struct {
        const char* name;
        std::vector<int> marked;
        int picked;
        Qt::Key key;
        int expected;
    } cases[] = {
        {"Right from none", {}, -1, Qt::Key_Right, 0},
        {"Down from none, others marked", {5, 40}, -1, Qt::Key_Down, 0},
        {"Left from none", {}, -1, Qt::Key_Left, 49},
        {"Up from none", {3}, -1, Qt::Key_Up, 49},
        {"Right past a mark", {3, 10}, 3, Qt::Key_Right, 4},
        {"Left to before a mark", {3, 10}, 10, Qt::Key_Left, 9},
        {"Right round the end", {20}, 49, Qt::Key_Right, 0},
        {"Left round the start", {20}, 0, Qt::Key_Left, 49},
        {"Home", {30, 45}, 30, Qt::Key_Home, 0},
        {"End", {30, 45}, 30, Qt::Key_End, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        markAndPick(c.marked, c.picked);
        const float transX = view->m_transX, rotY = view->m_rotY;
        key(c.key);
        EXPECT_EQ(selectedIndex(), c.expected);
        const std::vector<int> byKey = flags();
        EXPECT_EQ(view->m_transX, transX);
        EXPECT_EQ(view->m_rotY, rotY);
        EXPECT_EQ(view->m_bLeftDown, 0);

        markAndPick(c.marked, c.picked);
        clickOn(c.expected);
        ASSERT_EQ(selectedIndex(), c.expected) << "the click missed its sphere";
        EXPECT_EQ(byKey, flags());
    }
}

TEST_F(Keyboard, OtherKeysAndHeldModifiersPickNothing) {
    key(Qt::Key_Right);
    ASSERT_EQ(selectedIndex(), 0);
    const std::vector<int> before = flags();
    for (auto [k, m] : {std::pair{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Left, Qt::ShiftModifier},
                        {Qt::Key_Home, Qt::ShiftModifier}, {Qt::Key_Left, Qt::AltModifier},
                        {Qt::Key_Space, Qt::NoModifier}, {Qt::Key_B, Qt::NoModifier}}) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(view, &press);
        // Left to the windows around the view, which have no use for a
        // plain Space or B (held modifiers may be theirs, or the camera's).
        if (m == Qt::NoModifier) {
            EXPECT_FALSE(press.isAccepted()) << "not the view's: " << k;
        }
        EXPECT_EQ(selectedIndex(), 0) << k;
        EXPECT_EQ(flags(), before) << k;
    }
}

// The pick shows its yellow square, the description says it, and
// Properties opens on it, without a mouse.
TEST_F(Keyboard, AKeyboardPickShowsSaysAndEditsLikeAClickedOne) {
    // The sphere at the centre of the default view, the 21st.
    spheres[20]->m_red = 1.0;
    spheres[20]->m_radius = 1.5;
    doc->SpheresChanged();
    key(Qt::Key_End);
    key(Qt::Key_Home);
    for (int i = 0; i < 20; ++i) key(Qt::Key_Right);
    ASSERT_EQ(selectedIndex(), 20);
    EXPECT_EQ(view->accessibleDescription(),
              "Spheres: 50. Picked: sphere 21, red 255, green 0, blue 255, radius 1.5.");

    const Rect r = spheres[20]->GetRect();
    const qreal ratio = view->devicePixelRatioF();
    // The square is drawn as its outline, 1.5 units (some 40 pixels) out from the centre.
    const QRect square = around(QPoint(int((r.left + 10) / ratio), int((r.top + 10) / ratio)), 70);
    const QImage shown = guitest::waitForScreen(view, [&](const QImage& i) { return countPixels(i, square, isYellow) > 0; });
    EXPECT_GT(countPixels(shown, square, isYellow), 0);

    QString opened;
    whenModalAppears([&](QWidget* w) {
        if (auto* dialog = qobject_cast<fw::Dialog*>(w)) {
            opened = QString::number(dialog->templateId());
            QTest::keyClick(w, Qt::Key_Escape);
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            opened = box->text();
            box->done(0);
        }
    });
    ASSERT_TRUE(frame()->routeCommand(ID_EDIT_PROPERTIES));
    settle();
    cancelModalAnswer();
    EXPECT_EQ(opened, QString::number(IDD_SPHEREPROP));
}

}  // namespace
