// Documents outlive their views, in the real program, while the render
// threads are drawing: a window closed, File > Close on two windows of one
// document and the program ended, each in the middle of a drag over a scene
// too large to draw in the paint. When a window's close returns, its view
// and the view's renderer are gone; the document goes after the last of
// them (the document checks it has no view left as it is deleted). The
// sanitizer run catches any use of a document or a view after it has gone.
#include <QMouseEvent>
#include <QPointer>
#include <functional>
#include <vector>

#include "apptestsupport.h"
#include "ui/documents/doctemplate.h"

namespace {

constexpr int kSpheres = 200000;

class FramesInFlight : public RunningApp {
protected:
    /// The active window's document made a scene of kSpheres small spheres
    /// filling the view.
    static void fillActiveDocument() {
        CVeltraneDoc* doc = activeView()->GetDocument();
        doc->DeleteContents();
        constexpr int kColumns = 500;
        for (int i = 0; i < kSpheres; ++i)
            doc->AddSphere(-5.0 + 10.0 * (i % kColumns) / kColumns,
                           -4.0 + 8.0 * (i / kColumns) * kColumns / kSpheres, 0.0, 0.0, 0.5,
                           1.0, 0.01);
    }

    static bool drawing(const CVeltraneView* view) { return view->cursor().shape() == Qt::BusyCursor; }

    /// A left drag begun in the view and moved, its button still held: each
    /// move asks for a new frame, and the view shows it is drawing one.
    static void dragIn(CVeltraneView* view) {
        const QPoint from(view->width() / 2, view->height() / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 5; ++i) {
            const QPointF at(from + QPoint(3 * i, i));
            QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(view, &move);
            view->repaint();
        }
        EXPECT_TRUE(drawing(view)) << "a frame is being drawn";
    }

    static bool isOpen(const fw::Document* doc) {
        for (const fw::Document* open : theApp.docTemplates().front()->documents())
            if (open == doc) return true;
        return false;
    }
};

TEST_F(FramesInFlight, ClosingTheViewsOfADocumentEndsThemBeforeTheDocument) {
    const struct {
        const char* name;
        int windows;   // of the one document
        std::function<void()> close;
    } cases[] = {
        {"its window closed", 1, [] { frame()->activeChild()->close(); }},
        {"File > Close on its two windows", 2, [] { frame()->routeCommand(ID_FILE_CLOSE); }},
        {"the program left by File > Exit", 2, [] { frame()->routeCommand(ID_APP_EXIT); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        fillActiveDocument();
        for (int i = 1; i < c.windows; ++i) frame()->routeCommand(ID_WINDOW_NEW);
        settle();
        std::vector<QPointer<CVeltraneView>> views;
        for (fw::MdiChild* child : children()) views.emplace_back(viewOf(child));
        ASSERT_EQ(views.size(), static_cast<std::size_t>(c.windows));
        const fw::Document* doc = views.front()->GetDocument();
        ASSERT_EQ(doc->viewCount(), c.windows);
        for (const QPointer<CVeltraneView>& view : views) dragIn(view);

        c.close();
        // Gone as the close returns, before anything else runs.
        for (const QPointer<CVeltraneView>& view : views) EXPECT_TRUE(view.isNull()) << "a view outlived its window";
        EXPECT_FALSE(isOpen(doc));
        settle();
        EXPECT_TRUE(children().empty());
        theApp.shutdown();
    }
}

// The program torn down with its windows open and drawing: the windows and
// their views go first, the documents after them.
TEST_F(FramesInFlight, EndingTheProgramWithWindowsOpenEndsTheViewsFirst) {
    start();
    fillActiveDocument();
    frame()->routeCommand(ID_WINDOW_NEW);
    theApp.OnFileNew();
    fillActiveDocument();
    settle();
    ASSERT_EQ(children().size(), 3u);
    for (fw::MdiChild* child : children()) dragIn(viewOf(child));
    theApp.shutdown();
    EXPECT_EQ(theApp.mainFrame(), nullptr);
}

}  // namespace
