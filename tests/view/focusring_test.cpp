// A scene view with the keyboard focus shows it: a ring in the highlight
// colour on its window's frame, just around the view, read back from the
// screen; it goes when the focus leaves, and the view's own pixels are the
// same, to the pixel, with and without it. So in a window at its normal size
// and maximised.
#include "apptestsupport.h"

namespace {

class FocusRing : public ShownScene {
protected:
    void SetUp() override {
        ShownScene::SetUp();
        if (HasFatalFailure()) return;
        child = children().front();
        frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame(), guitest::kPatienceMs));
    }

    // The view's place in its window frame's picture, device pixels.
    QRect inner() const {
        const qreal ratio = child->devicePixelRatioF();
        return QRect(QPoint(int(view->x() * ratio), int(view->y() * ratio)), view->size() * ratio);
    }
    // The ring's place: the band just around the view.
    QRegion band() const {
        const int w = int(fw::MdiChild::kFocusRingWidth * child->devicePixelRatioF());
        return QRegion(inner().adjusted(-w, -w, w, w)).subtracted(QRegion(inner()));
    }
    // The band beside and below the view: on a window at its normal size,
    // the band above lies in the title bar, which is in the highlight colour
    // whenever the window is the active one.
    QRegion besideAndBelow() const {
        const QRect r = inner();
        return band().intersected(QRect(r.left() - r.width(), r.top(), 3 * r.width(), 2 * r.height()));
    }

    // How many pixels of `where` have the highlight colour.
    int highlighted(const QImage& shown, const QRegion& where) const {
        const QRgb highlight = child->palette().color(QPalette::Highlight).rgb();
        int n = 0;
        for (const QRect& r : where)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (shown.valid(x, y) && (shown.pixel(x, y) & 0xFFFFFF) == (highlight & 0xFFFFFF)) ++n;
        return n;
    }
    static int size(const QRegion& where) {
        int n = 0;
        for (const QRect& r : where) n += r.width() * r.height();
        return n;
    }

    fw::MdiChild* child = nullptr;
};

TEST_F(FocusRing, ShowsOnTheFrameWhileTheViewHasTheFocusAndLeavesTheViewAlone) {
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal size");
        if (maximised) child->showMaximized();
        settle();
        ASSERT_EQ(child->isMaximized(), maximised);

        view->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(guitest::waitUntil([&] { return view->hasFocus(); }));
        const QImage ringed =
            guitest::waitForScreen(child, [&](const QImage& i) { return highlighted(i, band()) == size(band()); });
        EXPECT_EQ(highlighted(ringed, band()), size(band())) << "the whole band is the ring";
        const QImage focused = guitest::onScreen(view);

        view->clearFocus();
        ASSERT_FALSE(view->hasFocus());
        const QRegion left = maximised ? band() : besideAndBelow();
        const QImage plain = guitest::waitForScreen(child, [&](const QImage& i) { return highlighted(i, left) == 0; });
        EXPECT_EQ(highlighted(plain, left), 0) << "the ring goes with the focus";
        const QImage unfocused = guitest::onScreen(view);

        ASSERT_FALSE(focused.isNull());
        EXPECT_EQ(focused.size(), unfocused.size());
        EXPECT_TRUE(focused == unfocused) << "the view's pixels are the same with and without the focus";
        EXPECT_GT(countPixels(unfocused, unfocused.rect(), isBlue), 0) << "the view shows its scene";
    }
}

}  // namespace
