// A drag over a large scene stays smooth: a mouse move only asks for a
// paint, so a burst of moves that arrives before the view gets to paint
// costs one paint, not one per move, and the camera still takes every move.
#include <QMouseEvent>

#include "apptestsupport.h"

namespace {

constexpr int kExtraSpheres = 1000;
constexpr int kMoves = 40;

class LargeSceneDrag : public RunningApp {};

TEST_F(LargeSceneDrag, ABurstOfMovesCostsOnePaint) {
    start();
    CVeltraneView* view = activeView();
    CVeltraneDoc* doc = view->GetDocument();
    for (int i = 0; i < kExtraSpheres; ++i)
        doc->AddSphere(-4.0 + 8.0 * (i % 40) / 39.0, -3.0 + 6.0 * (i / 40) / 24.0, 0.0, 1.0,
                       0.5, 0.0, 0.05);
    view->Invalidate();
    settle();

    PaintCounter counter(view);
    const QPoint from(100, 100);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    // The press's own repaint (it picks) is behind us once the posted
    // events are delivered; a repaint the view asks for is one of them.
    QCoreApplication::sendPostedEvents();
    const float startX = view->m_transX;
    counter.paints = 0;
    // The moves arrive together, as they do while a paint keeps the view busy.
    for (int i = 1; i <= kMoves; ++i) {
        const QPointF at(from + QPoint(i, 0));
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    EXPECT_EQ(counter.paints, 0) << "a move paints nothing by itself";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(counter.paints, 1) << "the burst is painted once";

    // Every move still moved the camera by one pixel's worth.
    float expectedX = startX;
    for (int i = 0; i < kMoves; ++i) expectedX = static_cast<float>(static_cast<double>(expectedX) + view->m_transSpeed);
    EXPECT_EQ(view->m_transX, expectedX);
    // Drawn off the user-interface thread: the document takes the camera of
    // the frame on screen, which is the final camera once it is drawn.
    EXPECT_TRUE(guitest::becomes([&] { return doc->m_transX; }, expectedX));
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(kMoves, 0));
}

}  // namespace
