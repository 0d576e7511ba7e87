// View memory benchmark: the resident memory of the whole process with a
// scene of 1,000,000 spheres shown in an 800 x 600 view on the software
// rasteriser, the render service's contexts included: while they are held
// right after the frame, and once they are given back; then what a second
// view of the same scene adds, and what closing it gives back. The
// reference of the first rows is the process with the scene alone.
//
//   viewmemory_bench [--quick]   (needs a display)
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "benchsupport.h"
#include "render/renderservice.h"
#include "scene/veltranedoc.h"
#include "view/veltraneview.h"

namespace {
constexpr int kSpheres = 1000000;
constexpr int kQuickSpheres = 100000;
constexpr int kBoundMs = 600000;   // only a hang reaches it
constexpr double kMega = 1e6;
constexpr double kGoalWholeMb = 400.0;
constexpr double kGoalSecondViewMb = 30.0;
constexpr double kKeptMb = 1.0;

bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > kBoundMs) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

double residentMb() { return static_cast<double>(bench::residentBytes()) / kMega; }

// A view of `doc` shown, and its first exact frame on screen.
std::unique_ptr<CVeltraneView> showView(CVeltraneDoc& doc) {
    auto view = std::make_unique<CVeltraneView>();
    view->attachDocument(&doc);
    view->resize(bench::kViewWidth, bench::kViewHeight);
    view->show();
    view->initialUpdate();
    CVeltraneView* v = view.get();
    const bool shown = runUntil([&] {
        return v->cursor().shape() != Qt::BusyCursor && doc.m_transX == v->m_transX &&
               !doc.m_sphereList.GetHead()->GetRect().isEmpty();
    });
    return shown ? std::move(view) : nullptr;
}

bool contextsGivenBack() {
    return runUntil([] { return RenderService::shared().stats().contexts == 0; });
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const int spheres = quick ? kQuickSpheres : kSpheres;
    CVeltraneDoc doc;
    bench::makeGridScene(doc, spheres);
    const double alone = residentMb();

    std::unique_ptr<CVeltraneView> first = showView(doc);
    if (!first) {
        std::fprintf(stderr, "viewmemory_bench: the first view showed no frame\n");
        return 1;
    }
    const double held = residentMb();
    if (!contextsGivenBack()) return 1;
    const double oneView = residentMb();

    std::unique_ptr<CVeltraneView> second = showView(doc);
    if (!second || !contextsGivenBack()) {
        std::fprintf(stderr, "viewmemory_bench: the second view showed no frame\n");
        return 1;
    }
    const double twoViews = residentMb();
    second.reset();
    QApplication::processEvents();
    const double closed = residentMb();
    first.reset();
    doc.DeleteContents();

    const std::string scene = bench::withCommas(spheres) + " spheres";
    bench::printRow({"memory, " + scene + " shown, whole process, the contexts given back", oneView, alone, "MB",
                     "the process with the scene alone", "<= 400 MB", oneView <= kGoalWholeMb});
    bench::printRow({"memory, " + scene + " shown, whole process, the contexts held after the frame", held, alone,
                     "MB", "the process with the scene alone", "<= 400 MB", held <= kGoalWholeMb});
    bench::printRow({"memory, a second view of the " + scene, twoViews - oneView, oneView - alone, "MB",
                     "what the first view added", "<= 30 MB", twoViews - oneView <= kGoalSecondViewMb});
    bench::printRow({"memory, the second view closed", closed - oneView, twoViews - oneView, "MB",
                     "what the second view added", "gives it back (<= 1 MB kept)", closed - oneView <= kKeptMb});
    return 0;
}
