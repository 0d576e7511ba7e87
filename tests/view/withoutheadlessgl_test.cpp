// A view of a large scene when the program can have no headless GL context:
// with each step of making one failing in turn (through the replaceable EGL
// calls, from before the program starts), the view still shows the picture,
// drawn in its own paint, pixel for pixel as a headless frame of the scene
// gives it; and every context and surface that was made is gone once the
// program has ended.
#include <sys/stat.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <memory>

#include "apptestsupport.h"
#include "eglfaults.h"
#include "render/offscreenrender.h"

namespace {

using testsupport::EglLedger;
using testsupport::EglStep;
using testsupport::EglStepFailure;

constexpr int kSpheres = 600;  // drawn by the render threads where they have GL

class WithoutHeadlessGl : public RunningApp, public ::testing::WithParamInterface<EglStepFailure> {
protected:
    void SetUp() override {
        EglCalls::setCurrent(testsupport::failingAt(GetParam().step, ledger));
        start();
    }
    void TearDown() override {
        RunningApp::TearDown();
        EglCalls::setCurrent(EglCalls::system());
        EXPECT_EQ(ledger->contexts.load(), 0) << "a context outlived the program";
        EXPECT_EQ(ledger->surfaces.load(), 0) << "a surface outlived the program";
    }

    /// The scene's frame of the document's camera at the view's size, drawn
    /// headless with the system's EGL by the scene's own drawing code.
    QImage reference(CVeltraneView* view, CVeltraneDoc& doc) {
        const qreal ratio = view->devicePixelRatioF();
        view->doneCurrent();
        OffscreenRenderer renderer(EglCalls::system());
        std::string error;
        EXPECT_TRUE(renderer.create(int(view->width() * ratio), int(view->height() * ratio), &error)) << error;
        renderer.drawFrame(doc);
        const std::vector<std::uint8_t> rgba = renderer.pixels();
        return QImage(rgba.data(), renderer.gl().width(), renderer.gl().height(), QImage::Format_RGBA8888)
            .convertToFormat(QImage::Format_RGB32);
    }

    std::shared_ptr<EglLedger> ledger = std::make_shared<EglLedger>();
};

TEST_P(WithoutHeadlessGl, ALargeSceneIsDrawnInThePaint) {
    CVeltraneView* view = activeView();
    CVeltraneDoc* doc = view->GetDocument();
    // Blue spheres on a grid filling the middle of the view, none covering another.
    doc->DeleteContents();
    const int columns = static_cast<int>(std::ceil(std::sqrt(kSpheres * 4.0 / 3.0)));
    const int rows = (kSpheres + columns - 1) / columns;
    const double spacing = 8.0 / (columns - 1);
    for (int i = 0; i < kSpheres; ++i)
        doc->AddSphere(-4.0 + spacing * (i % columns),
                       -spacing * (rows - 1) / 2.0 + spacing * (i / columns), 0.0, 0.0, 0.0,
                       1.0, spacing / 3.0);
    ASSERT_GE(doc->m_sphereList.GetCount(), CVeltraneView::kDrawnOffThreadFrom);
    view->Invalidate();
    // The program asked for headless GL and was refused (where EGL has a call to refuse).
    if (GetParam().step != EglStep::NoPlatformDisplays) {
        EXPECT_TRUE(guitest::waitUntil([&] { return ledger->failures.load() > 0; }))
            << "no headless context was asked for";
    }
    const QImage want = reference(view, *doc);
    const QImage shown = guitest::waitForScreen(view, [&](const QImage& i) { return i == want; });
    EXPECT_EQ(shown, want) << GetParam().message;
    EXPECT_NE(view->cursor().shape(), Qt::BusyCursor) << "the view still says it is drawing";
    // Its frame's rectangles are the document's: a pick finds the sphere drawn there.
    const Rect r = doc->m_sphereList.GetHead()->GetRect();
    ASSERT_FALSE(r.isEmpty());
    const qreal ratio = view->devicePixelRatioF();
    QTest::mouseClick(view, Qt::LeftButton, {},
                      QPoint(int((r.left + r.right) / 2 / ratio), int((r.top + r.bottom) / 2 / ratio)));
    EXPECT_EQ(view->m_pSelected, doc->m_sphereList.GetHead());
}

std::string nameOf(const ::testing::TestParamInfo<EglStepFailure>& info) {
    std::string name;
    for (const char c : std::string(info.param.name))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachStep, WithoutHeadlessGl, ::testing::ValuesIn(testsupport::eglStepFailures()), nameOf);

}  // namespace
