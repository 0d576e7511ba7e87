/*
 * Drives a running program's view with mouse presses, releases, double-clicks and moves, and
 * checks what becomes of its camera, drag flags and last points. Tests write input as lists of
 * steps; the fixture plays them in order into the view, and the handlers have run by the time the
 * list ends, so results are read straight from the view. The fixture also tracks which buttons are
 * down, because a move has to report them. Tests that run several cases restart the program, reset
 * the view's state or end each case with the buttons up.
 */
#include <QMouseEvent>

#include "apptestsupport.h"

namespace {

enum class Ev { LDown, LUp, RDown, RUp, RDbl, Move };
struct Step {
    Ev ev;
    int x, y;
};

class Navigation : public RunningApp {
protected:
    void SetUp() override {
        start();
        view = activeView();
        doc = view->GetDocument();
        // The first test calls SetUp again by hand after a shutdown, so buttons left down by the
        // previous case must be forgotten here.
        held = {};
    }

    // Presses and releases are recorded in held after they are delivered, and only a move reads
    // it. The double-click does not record its button, so a move right after it would report the
    // right button as up.
    void send(const Step& s) {
        const QPoint p(s.x, s.y);
        switch (s.ev) {
        case Ev::LDown: QTest::mousePress(view, Qt::LeftButton, {}, p), held |= Qt::LeftButton; break;
        case Ev::LUp: QTest::mouseRelease(view, Qt::LeftButton, {}, p), held &= ~Qt::LeftButton; break;
        case Ev::RDown: QTest::mousePress(view, Qt::RightButton, {}, p), held |= Qt::RightButton; break;
        case Ev::RUp: QTest::mouseRelease(view, Qt::RightButton, {}, p), held &= ~Qt::RightButton; break;
        case Ev::Move: {
            // Sent, not left to the window system: QTest moves the real
            // pointer when it holds no button, and that move arrives later.
            QMouseEvent e(QEvent::MouseMove, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::NoButton, held,
                          Qt::NoModifier);
            // sendEvent runs the handler before it returns and does not take ownership, so the
            // event can live on the stack.
            QApplication::sendEvent(view, &e);
            break;
        }
        case Ev::RDbl: {
            // The second press of a double-click arrives as a double-click event.
            QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(p), view->mapToGlobal(QPointF(p)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(view, &e);
            break;
        }
        }
    }
    void run(std::initializer_list<Step> steps) {
        for (const Step& s : steps) send(s);
    }

    CVeltraneView* view = nullptr;
    CVeltraneDoc* doc = nullptr;
    Qt::MouseButtons held;   // by the presses and releases sent so far
};

// Rotation turns by a third per pixel, so 3 px give 1.0. Pan and dolly go by 0.02 per pixel, so 50
// px give 1.0 and 10 px take transZ from -15.0 to -14.8. Window y grows downwards: a move up
// raises transY and transZ, a move down raises rotX.
TEST_F(Navigation, SingleMovesFromTheDefaultCamera) {
    struct Case {
        const char* mode;
        // The arrays behind these lists live as long as the table, because the rows are
        // brace-initialised in place.
        std::initializer_list<Step> steps;
        float Camera::*field;
        float expected;
    } cases[] = {
        {"rotate 3 px right", {{Ev::LDown, 100, 100}, {Ev::RDown, 100, 100}, {Ev::Move, 103, 100}}, &Camera::rotY, 1.0f},
        {"pan 50 px right", {{Ev::LDown, 100, 100}, {Ev::Move, 150, 100}}, &Camera::transX, 1.0f},
        {"pan 50 px up", {{Ev::LDown, 100, 100}, {Ev::Move, 100, 50}}, &Camera::transY, 1.0f},
        {"dolly 10 px up", {{Ev::RDown, 100, 100}, {Ev::Move, 100, 90}}, &Camera::transZ, -14.8f},
        {"rotate 3 px down", {{Ev::LDown, 100, 100}, {Ev::RDown, 100, 100}, {Ev::Move, 100, 103}}, &Camera::rotX, 1.0f},
    };
    for (const Case& c : cases) {
        // The expected values count from the default camera, and a case may end with buttons down:
        // without a restart, the left press of the first pan case would find the right flag still
        // set and go on rotating. SetUp also fetches the view and document of the new program.
        theApp.shutdown();
        SetUp();
        run(c.steps);
        EXPECT_EQ(view->m_camera.*c.field, c.expected) << c.mode;
        EXPECT_FALSE(doc->IsModified()) << c.mode;
    }
}

// The two flags form the drag state: none set is idle, left alone pans, right alone dollies, both
// rotate. A release of either button clears both, even a right release during a left-button pan. A
// right double-click flips the axis flag and leaves the drag flags alone.
TEST_F(Navigation, PressReleaseAndDoubleClickFollowTheStateTable) {
    struct Case {
        const char* name;
        std::initializer_list<Step> steps;
        int left, right, axisY;
    } cases[] = {
        {"left press pans", {{Ev::LDown, 10, 10}}, 1, 0, 1},
        {"right press dollies", {{Ev::RDown, 10, 10}}, 0, 1, 1},
        {"pan then right press rotates", {{Ev::LDown, 10, 10}, {Ev::RDown, 10, 10}}, 1, 1, 1},
        {"dolly then left press rotates", {{Ev::RDown, 10, 10}, {Ev::LDown, 10, 10}}, 1, 1, 1},
        {"left release ends a rotate", {{Ev::LDown, 10, 10}, {Ev::RDown, 10, 10}, {Ev::LUp, 10, 10}}, 0, 0, 1},
        {"right release ends a rotate", {{Ev::LDown, 10, 10}, {Ev::RDown, 10, 10}, {Ev::RUp, 10, 10}}, 0, 0, 1},
        {"right release ends a pan", {{Ev::LDown, 10, 10}, {Ev::RUp, 10, 10}}, 0, 0, 1},
        {"double-click in idle toggles the axis", {{Ev::RDbl, 10, 10}}, 0, 0, 0},
        {"double-click keeps a pan", {{Ev::LDown, 10, 10}, {Ev::RDbl, 10, 10}}, 1, 0, 0},
        {"two double-clicks toggle back", {{Ev::RDbl, 10, 10}, {Ev::RDbl, 10, 10}}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Many cases end in mid-drag, and both flags have to be 0 for the next one to start idle.
        view->m_bLeftDown = view->m_bRightDown = 0;
        // Set through the camera and read back as m_bAxisY, so the two have to agree. Without this
        // reset the pan case would start from the 0 left by the toggle before it and end at 1
        // instead of 0.
        view->m_camera.axisY = 1;
        run(c.steps);
        EXPECT_EQ(view->m_bLeftDown, c.left) << c.name;
        EXPECT_EQ(view->m_bRightDown, c.right) << c.name;
        EXPECT_EQ(view->m_bAxisY, c.axisY) << c.name;
    }
}

TEST_F(Navigation, PressesResetTheLastPointsAndRotateMovesBothPoints) {
    // A second left press with no release between replaces the stored point (10, 20) instead of
    // being ignored.
    run({{Ev::LDown, 10, 20}, {Ev::LDown, 30, 40}});
    EXPECT_EQ(view->m_ptLastLeft.x, 30);
    EXPECT_EQ(view->m_ptLastLeft.y, 40);
    // The left flag is still set, so the right press turns this into a rotation.
    run({{Ev::RDown, 50, 60}, {Ev::Move, 70, 80}});
    EXPECT_EQ(view->m_ptLastLeft.x, 70);
    EXPECT_EQ(view->m_ptLastRight.x, 70);
    EXPECT_EQ(view->m_ptLastRight.y, 80);
}

TEST_F(Navigation, RotateReadsBothDifferencesFromTheLastLeftPoint) {
    // The right point is far away: only the left one counts.
    run({{Ev::LDown, 100, 100}, {Ev::RDown, 400, 400}});
    // Put back by hand so that the difference is known whatever the right press stored: 6 px
    // across give 2.0 and 3 px down give 1.0. Measured from the right point, 106 - 400 would give
    // -98.
    view->m_ptLastLeft = {100, 100};
    run({{Ev::Move, 106, 103}});
    EXPECT_EQ(view->m_rotY, 2.0f);
    EXPECT_EQ(view->m_rotX, 1.0f);
}

TEST_F(Navigation, ReleaseDuringATwoButtonDragEndsAllDragging) {
    run({{Ev::LDown, 100, 100}, {Ev::RDown, 100, 100}, {Ev::RUp, 100, 100}});
    const float rotY = view->m_rotY, transX = view->m_transX, transZ = view->m_transZ;
    run({{Ev::Move, 140, 130}});   // the left button is still held
    EXPECT_EQ(view->m_rotY, rotY);
    EXPECT_EQ(view->m_transX, transX);
    EXPECT_EQ(view->m_transZ, transZ);
    // The new press starts from (140, 130), so its 50 px give exactly 1.0; the 40 px moved in
    // between must not be added.
    run({{Ev::LDown, 140, 130}, {Ev::Move, 190, 130}});
    EXPECT_EQ(view->m_transX, 1.0f);
}

// A repaint the view asks for is a posted request: once the posted events
// are delivered, every paint asked for has happened, and none other.
TEST_F(Navigation, MovesRepaintOnlyWhileDragging) {
    PaintCounter counter(view);
    settle();
    // Paints still due from the start are delivered before the count goes to zero, so that only
    // those caused by the moves are counted.
    QCoreApplication::sendPostedEvents();
    const float before[] = {view->m_rotX, view->m_rotY, view->m_rotZ, view->m_transX, view->m_transY, view->m_transZ};
    counter.paints = 0;
    run({{Ev::Move, 50, 50}, {Ev::Move, 80, 20}});
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.paints, 0) << "no flag set: no repaint";
    const float after[] = {view->m_rotX, view->m_rotY, view->m_rotZ, view->m_transX, view->m_transY, view->m_transZ};
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)));

    // A dolly that moves only sideways changes nothing, yet repaints.
    run({{Ev::RDown, 50, 50}});
    QCoreApplication::sendPostedEvents();
    // Any paint the right press asked for has been delivered by now and is left out of the count.
    counter.paints = 0;
    run({{Ev::Move, 90, 50}});
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view->m_transZ, -15.0f);
    EXPECT_EQ(counter.paints, 1);
}

TEST_F(Navigation, DragsKeepGoingWhenTheReleaseIsLost) {
    view->m_bLeftDown = 1;   // as if the release went to another window
    view->m_ptLastLeft = {100, 100};
    // The move reports no button held, so the drag goes by the view's own flag and not by the
    // buttons in the event.
    run({{Ev::Move, 150, 100}});
    EXPECT_EQ(view->m_transX, 1.0f);
}

TEST_F(Navigation, AxisToggleTurnsTheHorizontalPartAboutZ) {
    run({{Ev::RDbl, 10, 10}});
    ASSERT_EQ(view->m_bAxisY, 0);
    // The 3 px across that raise rotY by default now raise rotZ; the 3 px down go to rotX in
    // either mode.
    run({{Ev::LDown, 100, 100}, {Ev::RDown, 100, 100}, {Ev::Move, 103, 103}});
    EXPECT_EQ(view->m_rotZ, 1.0f);
    EXPECT_EQ(view->m_rotY, 0.0f);
    EXPECT_EQ(view->m_rotX, 1.0f);
}

TEST_F(Navigation, DraggingChangesOnlyThisViewAndNeverModifiesTheDocument) {
    ASSERT_TRUE(frame()->routeCommand(fw::cmd::WindowNew));
    settle();
    auto list = children();
    ASSERT_EQ(list.size(), 2u);
    // The order of the windows is not relied on: the other view is whichever is not the fixture's.
    CVeltraneView* other = viewOf(list[0]) == view ? viewOf(list[1]) : viewOf(list[0]);
    run({{Ev::LDown, 100, 100}, {Ev::Move, 150, 100}, {Ev::LUp, 150, 100}});
    settle();
    EXPECT_EQ(view->m_transX, 1.0f);
    EXPECT_EQ(other->m_transX, 0.0f);
    EXPECT_FALSE(doc->IsModified());
}

// A press holds the mouse for the view until a release lets it go: after
// each release, clicks reach the rest of the program again.
TEST_F(Navigation, EveryReleaseLetsTheMouseGo) {
    const struct {
        const char* name;
        std::initializer_list<Step> steps;
    } cases[] = {
        {"left", {{Ev::LDown, 100, 100}, {Ev::Move, 120, 100}, {Ev::LUp, 120, 100}}},
        {"right", {{Ev::RDown, 100, 100}, {Ev::Move, 100, 120}, {Ev::RUp, 100, 120}}},
        {"both, left last", {{Ev::LDown, 100, 100}, {Ev::RDown, 100, 100}, {Ev::RUp, 100, 100}, {Ev::LUp, 100, 100}}},
        {"both, right last", {{Ev::LDown, 100, 100}, {Ev::RDown, 100, 100}, {Ev::LUp, 100, 100}, {Ev::RUp, 100, 100}}},
    };
    // Each row releases every button it presses, so the next can run in the same program without a
    // reset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.steps);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

}  // namespace
