// The watch of a workspace's windows: a burst of moves, resizes and raises
// costs the views one look at what came out from under a window, not one
// look each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "ui/windows/coverwatch.h"

namespace {

/// Counts the queued calls that reach one object.
class QueuedCalls : public QObject {
public:
    explicit QueuedCalls(QObject* target) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MetaCall) ++count;
        return false;
    }
};

TEST(CoverWatch, ABurstOfWindowChangesIsLookedAtOnce) {
    QMdiArea area;
    area.resize(400, 300);
    auto* watch = new fw::CoverWatch(&area);
    QMdiSubWindow* first = area.addSubWindow(new QWidget);
    QMdiSubWindow* second = area.addSubWindow(new QWidget);
    watch->watch(first);
    watch->watch(second);
    area.show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QueuedCalls calls(watch);
        for (int i = 1; i <= 10; ++i) {
            second->move(10 * i, 5 * i);
            first->resize(100 + i, 80 + i);
        }
        QCoreApplication::sendPostedEvents(watch, QEvent::MetaCall);
        EXPECT_EQ(calls.count, 1) << "one look for the burst";
    }
}

}  // namespace
