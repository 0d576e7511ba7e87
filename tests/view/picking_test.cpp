/*
 * Checks which sphere a left press picks and what it does to the selection. A press walks the
 * document's spheres in list order, clears flags as it goes and stops at the first hit rectangle
 * that holds the point; with no hit it reaches the end and nothing is picked. The picked pointer
 * belongs to each view, the flags to the spheres and so to all views of the document. Several
 * tests place the rectangles themselves and call the handler directly; the last one sends real
 * clicks and reads the screen.
 */
#include "apptestsupport.h"

namespace {

class Picking : public ShownScene {
protected:
    // There is no matching release, so the view's left drag flag stays set afterwards.
    void press(int x, int y) { view->OnLButtonDown(0, fw::ClientPoint{x, y}); }
};

// The rectangle covers x from 190 to 209 and y from 140 to 159; 210 and 160 are already outside.
TEST_F(Picking, LeftAndTopEdgesAreInsideRightAndBottomOutside) {
    struct Case {
        int x, y;
        bool picked;
    } cases[] = {{190, 140, true}, {209, 159, true}, {200, 150, true}, {210, 150, false},
                 {200, 160, false}, {189, 150, false}, {200, 139, false}};
    for (const Case& c : cases) {
        // Parks every sphere at negative coordinates, so that the one placed next is the only one
        // a press can hit.
        for (const CSphere* s : spheres) doc->SetHitRect(s, Rect{-100, -100, -90, -90});
        doc->SetHitRect(spheres[7], Rect{190, 140, 210, 160});
        press(c.x, c.y);
        EXPECT_EQ(view->m_pSelected == spheres[7], c.picked) << c.x << "," << c.y;
        // The first miss follows three hits, so the press itself has to clear both the pointer and
        // the flag.
        EXPECT_EQ(spheres[7]->IsSelected(), c.picked ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST_F(Picking, TheFirstSphereInListOrderWinsWhereRectanglesOverlap) {
    for (const CSphere* s : spheres) doc->SetHitRect(s, Rect{-100, -100, -90, -90});
    doc->SetHitRect(spheres[12], Rect{0, 0, 50, 50});
    // The same rectangle as sphere 12, so that only the list order can decide between them.
    doc->SetHitRect(spheres[30], Rect{0, 0, 50, 50});
    doc->SetSelected(spheres[30], 1);   // beyond the winner: the walk leaves it alone
    press(10, 10);
    EXPECT_EQ(selectedIndex(), 12);
    EXPECT_EQ(spheres[30]->IsSelected(), 1);
}

TEST_F(Picking, ABackgroundPressClearsEveryFlag) {
    for (const CSphere* s : spheres) doc->SetSelected(s, 1);
    press(2, 2);
    EXPECT_EQ(view->m_pSelected, nullptr);
    for (const CSphere* s : spheres) EXPECT_EQ(s->IsSelected(), 0);
    EXPECT_EQ(view->m_bLeftDown, 1) << "the press also starts a pan";
}

TEST_F(Picking, APressOnTheSelectedSphereSelectsItAgain) {
    const Rect r = spheres[20]->GetRect();
    press(r.left + 5, r.top + 5);
    ASSERT_EQ(selectedIndex(), 20);
    // A repeated press must not act as a toggle.
    press(r.left + 5, r.top + 5);
    EXPECT_EQ(selectedIndex(), 20);
    EXPECT_EQ(spheres[20]->IsSelected(), 1);
}

TEST_F(Picking, TwoViewsKeepTheirOwnSelectionAndShareTheFlags) {
    ASSERT_TRUE(frame()->routeCommand(fw::cmd::WindowNew));
    settle();
    auto list = children();
    CVeltraneView* a = view;
    CVeltraneView* b = viewOf(list[0]) == a ? viewOf(list[1]) : viewOf(list[0]);
    auto pressIn = [](CVeltraneView* v, const Rect& r) { v->OnLButtonDown(0, fw::ClientPoint{r.left + 1, r.top + 1}); };
    for (const CSphere* s : spheres) doc->SetHitRect(s, Rect{-100, -100, -90, -90});
    doc->SetHitRect(spheres[10], Rect{10, 10, 30, 30});
    doc->SetHitRect(spheres[30], Rect{40, 40, 60, 60});

    pressIn(a, spheres[30]->GetRect());   // A picks the later sphere
    pressIn(b, spheres[10]->GetRect());   // B's walk stops before it
    EXPECT_EQ(spheres[30]->IsSelected(), 1);
    EXPECT_EQ(spheres[10]->IsSelected(), 1);
    EXPECT_EQ(a->m_pSelected, spheres[30]);
    EXPECT_EQ(b->m_pSelected, spheres[10]);

    b->OnLButtonDown(0, fw::ClientPoint{200, 5});   // empty space in B clears every flag
    for (const CSphere* s : spheres) EXPECT_EQ(s->IsSelected(), 0);
    // A's pointer now refers to a sphere whose flag is 0, so neither can be taken as proof of the
    // other.
    EXPECT_EQ(a->m_pSelected, spheres[30]) << "A keeps its pointer";
}

// End to end: a real click in a real window, and what the screen shows once
// the event loop has run: the press asks for the repaint that shows the mark.
TEST_F(Picking, ARealClickMarksTheSphereWithTheYellowSquareOnScreen) {
    // The square's outline lies a radius from the centre, some tens of points.
    const int kMarkSearch = std::min(view->width(), view->height()) / 4;
    // The sphere at x 0 is drawn in the middle of the view, where the click goes.
    const CSphere* origin = nullptr;
    for (const CSphere* s : spheres)
        if (s->m_x == 0.0) origin = s;
    ASSERT_NE(origin, nullptr);
    const QPoint centre(view->width() / 2, view->height() / 2);
    const QRect middle = around(centre, kMarkSearch);
    // In device pixels, as the screen hands them.
    const qreal ratio = view->devicePixelRatioF();
    const QRect shownMiddle(middle.topLeft() * ratio, middle.size() * ratio);
    auto yellow = [&](const QImage& image) { return countPixels(image, shownMiddle, isYellow); };
    auto blue = [&](const QImage& image) { return countPixels(image, shownMiddle, isBlue); };

    // Blue has to be seen first: finding no yellow proves nothing while the window is still
    // unpainted.
    QImage image = guitest::waitForScreen(view, [&](const QImage& i) { return blue(i) > 20; });
    ASSERT_GT(blue(image), 20) << "the scene is on screen";
    EXPECT_EQ(yellow(image), 0);

    QTest::mouseClick(view, Qt::LeftButton, {}, centre);
    EXPECT_EQ(view->m_pSelected, origin);
    image = guitest::waitForScreen(view, [&](const QImage& i) { return yellow(i) > 20; });
    EXPECT_GT(yellow(image), 20) << "the mark shows on screen";

    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(view->m_pSelected, nullptr);
    image = guitest::waitForScreen(view, [&](const QImage& i) { return yellow(i) == 0; });
    EXPECT_EQ(yellow(image), 0) << "a press on the background takes the mark away on screen";
    // A blank picture would have no yellow either, so the spheres must still be there.
    EXPECT_GT(blue(image), 20);
}

}  // namespace
