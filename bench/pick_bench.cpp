// Pick benchmark: one left press in a view of 1,000,000 spheres, through the
// view's own press handler, on a point that no sphere covers, so that the
// walk visits every sphere. The reference walks the same hit rectangles held
// in one flat array. The hit rectangles come from a real paint of the scene
// (headless, on the no-op driver, which is all the rectangles need).
//
//   pick_bench [--quick]   (needs a display for the view widget)
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "view/veltraneview.h"

namespace {
constexpr int kSpheres = 1000000;
constexpr int kQuickSpheres = 100000;
constexpr int kRepeats = 21;
constexpr int kQuickRepeats = 5;
constexpr double kGoalRatio = 1.5;
constexpr double kMilli = 1e3;
}  // namespace

int main(int argc, char** argv) {
    setenv("GALLIUM_NOOP", "1", 1);   // the paint that sets the rectangles need not rasterise
    QApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const int spheres = quick ? kQuickSpheres : kSpheres;

    CVeltraneDoc doc;
    bench::makeGridScene(doc, spheres);
    {
        OffscreenRenderer renderer;
        std::string error;
        if (!renderer.create(bench::kViewWidth, bench::kViewHeight, &error)) {
            std::fprintf(stderr, "pick_bench: %s\n", error.c_str());
            return 1;
        }
        renderer.drawFrame(doc);
    }
    std::vector<Rect> flatRects;
    std::vector<std::int32_t> flatSelected(doc.m_sphereList.GetCount(), 0);
    for (const CSphere* s : doc.m_sphereList) flatRects.push_back(s->GetRect());

    CVeltraneView view;
    view.attachDocument(&doc);
    view.resize(bench::kViewWidth, bench::kViewHeight);
    const fw::ClientPoint press{bench::kEmptyX, bench::kEmptyY};
    const Point point{press.x, press.y};
    std::size_t flatPicked = 0;
    const auto [program, flat] = bench::timeSideBySide(
        quick ? kQuickRepeats : kRepeats,
        [&] {
            view.OnLButtonDown(fw::mouseflags::LeftButton, press);
            view.OnLButtonUp(0, press);
        },
        [&] {
            flatPicked = flatRects.size();
            for (std::size_t i = 0; i < flatRects.size(); ++i) {
                flatSelected[i] = 0;
                if (flatRects[i].contains(point)) {
                    flatSelected[i] = 1;
                    flatPicked = i;
                    break;
                }
            }
        });
    const bool nothingPicked = view.m_pSelected == nullptr && flatPicked == flatRects.size();
    doc.DeleteContents();
    if (!nothingPicked) {
        std::fprintf(stderr, "pick_bench: the press point is not empty\n");
        return 1;
    }
    bench::printRow({"pick, " + bench::withCommas(spheres) + " spheres", program * kMilli, flat * kMilli, "ms",
                     "walk of a flat rectangle array", "ratio <= 1.5", program <= kGoalRatio * flat});
    return 0;
}
