// A scene view without the mouse: Tab reaches it, the arrow keys, Home and
// End pick the spheres on screen exactly as a click on them would, Properties then edits
// the pick, and what a screen reader hears of the view follows.
#include <QAccessible>

#include "apptestsupport.h"
#include "core/resourcetypes.h"
#include "resources/resource.h"
#include "ui/dialogs/dialog.h"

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
        for (const CSphere* s : spheres) f.push_back(s->IsSelected());
        return f;
    }
    // Flags as other views' picks leave them, and this view's pick.
    void markAndPick(const std::vector<int>& marked, int picked) {
        for (const CSphere* s : spheres) view->GetDocument()->SetSelected(s, 0);
        for (int i : marked) view->GetDocument()->SetSelected(spheres[i], 1);
        view->m_pSelected = picked < 0 ? nullptr : spheres[picked];
    }
    // The spheres whose hit rectangles reach into the view, in list order.
    std::vector<int> onScreen() const {
        const QRect client(QPoint(0, 0), view->size() * view->devicePixelRatioF());
        std::vector<int> shown;
        for (std::size_t i = 0; i < spheres.size(); ++i) {
            const Rect r = spheres[i]->GetRect();
            if (client.intersects(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1))))
                shown.push_back(static_cast<int>(i));
        }
        return shown;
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
    // A picture, as a screen reader announces it, that has the focus; its
    // help is the view's keys (keysnamed_test checks that it names them all).
    EXPECT_EQ(a->role(), QAccessible::Graphic);
    EXPECT_TRUE(a->state().focused);
    EXPECT_EQ(a->text(QAccessible::Help), QString::fromUtf8(fw::findString(IDS_VIEW_HELP)));
    EXPECT_TRUE(a->text(QAccessible::Help).contains("Page Up"));
}

// Shift+F1 in the view shows its help, the keys, beside it.
TEST_F(Keyboard, ShiftF1ShowsTheKeys) {
    // The help window is made and shown by the key press itself.
    QTest::keyClick(view, Qt::Key_F1, Qt::ShiftModifier);
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QWhatsThat")) shown = w;
    ASSERT_NE(shown, nullptr);
    shown->close();
}

// From the same flags and pick, a key and a click on the sphere it leads to
// leave the same flags and pick behind; the key moves no camera and starts
// no drag. The keys step through the spheres the view shows, in list order.
TEST_F(Keyboard, EachKeyPicksAsAClickOnItsSphereWould) {
    const std::vector<int> shown = onScreen();
    ASSERT_GE(shown.size(), 3u);
    const int first = shown.front(), last = shown.back();
    // The default scene runs far out of the window at both ends.
    ASSERT_GT(first, 0);
    ASSERT_LT(last, 49);
    const struct {
        const char* name;
        std::vector<int> marked;
        int picked;
        Qt::Key key;
        int expected;
    } cases[] = {
        {"Right from none: the first on screen", {}, -1, Qt::Key_Right, first},
        {"Down from none, others marked", {5, 40}, -1, Qt::Key_Down, first},
        {"Left from none: the last on screen", {}, -1, Qt::Key_Left, last},
        {"Up from none", {3}, -1, Qt::Key_Up, last},
        {"Right past a mark", {first, last}, first, Qt::Key_Right, first + 1},
        {"Left to before a mark", {first, last}, last, Qt::Key_Left, last - 1},
        {"Right round the end", {20}, last, Qt::Key_Right, first},
        {"Left round the start", {20}, first, Qt::Key_Left, last},
        {"Right from a pick off screen", {}, 3, Qt::Key_Right, first},
        {"Left from a pick off screen", {}, 45, Qt::Key_Left, last},
        {"Home", {30, 45}, first + 1, Qt::Key_Home, first},
        {"End", {30, 45}, first, Qt::Key_End, last},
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

// What is on screen is what the last frame showed: after the camera moved
// (by keys) and the view painted, Home and End find the spheres it shows now.
TEST_F(Keyboard, TheSpheresOnScreenFollowTheCamera) {
    const std::vector<int> before = onScreen();
    // Pan right and take the scene away: spheres further left come in.
    for (int i = 0; i < 20; ++i) key(Qt::Key_Right, Qt::ControlModifier);
    for (int i = 0; i < 10; ++i) key(Qt::Key_PageDown);
    picture(view);
    const std::vector<int> after = onScreen();
    ASSERT_FALSE(after.empty());
    ASSERT_LT(after.front(), before.front());
    key(Qt::Key_Home);
    EXPECT_EQ(selectedIndex(), after.front());
    key(Qt::Key_End);
    EXPECT_EQ(selectedIndex(), after.back());
    key(Qt::Key_Right);
    EXPECT_EQ(selectedIndex(), after.front());
}

TEST_F(Keyboard, OtherKeysAndHeldModifiersPickNothing) {
    key(Qt::Key_Right);
    const int picked = selectedIndex();
    ASSERT_GE(picked, 0);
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
        EXPECT_EQ(selectedIndex(), picked) << k;
        EXPECT_EQ(flags(), before) << k;
    }
}

// The pick shows its yellow square, the description says it, and
// Properties opens on it, without a mouse.
TEST_F(Keyboard, AKeyboardPickShowsSaysAndEditsLikeAClickedOne) {
    // The sphere at the centre of the default view, the 21st.
    SphereValues marked = spheres[20]->Values();
    marked.red = 1.0;
    marked.radius = 1.5;
    doc->SetSphere(20, marked);
    // The first press picks the first sphere on screen, the 20th; the next
    // one on.
    key(Qt::Key_Right);
    ASSERT_EQ(selectedIndex(), 19);
    key(Qt::Key_Right);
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
