// The real program under hostile numbers and odd windows: scene files full of
// NaNs, infinities and denormals open, draw, pick and drag; a view squeezed to
// no width or height; a view whose GL context could not be made; a radius of
// ten thousand characters.
#include <QLineEdit>
#include <QTemporaryDir>
#include <bit>
#include <optional>

#include "app/childfrm.h"
#include "apptestsupport.h"
#include "dialogs/spherepropdlg.h"
#include "dialogtestsupport.h"
#include "hostilescenes.h"
#include "resources/resource.h"
#include "ui/documents/doctemplate.h"

namespace {

constexpr int kHitHalfSize = 10;   // a hit rectangle reaches this far from its centre
constexpr int kDragPixels = 37;

std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }

bool sameCamera(const CVeltraneView& view, const CVeltraneDoc& doc) {
    return bitsOf(view.m_rotX) == bitsOf(doc.m_rotX) && bitsOf(view.m_rotY) == bitsOf(doc.m_rotY) &&
           bitsOf(view.m_rotZ) == bitsOf(doc.m_rotZ) && bitsOf(view.m_transX) == bitsOf(doc.m_transX) &&
           bitsOf(view.m_transY) == bitsOf(doc.m_transY) && bitsOf(view.m_transZ) == bitsOf(doc.m_transZ) &&
           bitsOf(view.m_transSpeed) == bitsOf(doc.m_transSpeed) &&
           bitsOf(view.m_rotSpeed) == bitsOf(doc.m_rotSpeed) && view.m_bAxisY == doc.m_bAxisY;
}

// A left click, and what it must have picked: the first sphere in list order
// whose rectangle holds the point, flagged alone.
void clickAndExpectThePick(CVeltraneView* view, QPoint point) {
    SCOPED_TRACE("click at " + std::to_string(point.x()) + "," + std::to_string(point.y()));
    QTest::mouseClick(view, Qt::LeftButton, {}, point);
    const CVeltraneDoc* doc = view->GetDocument();
    const qreal ratio = view->devicePixelRatioF();
    const Point device{static_cast<std::int32_t>(point.x() * ratio), static_cast<std::int32_t>(point.y() * ratio)};
    const CSphere* expected = nullptr;
    for (const CSphere* sphere : doc->m_sphereList)
        if (sphere->GetRect().contains(device)) {
            expected = sphere;
            break;
        }
    EXPECT_EQ(view->m_pSelected, expected);
    for (const CSphere* sphere : doc->m_sphereList) EXPECT_EQ(sphere->IsSelected(), sphere == expected ? 1 : 0);
}

// The Properties command on what the last click picked, its dialog closed
// with Cancel or with OK (a radius the dialog cannot take back as it shows it,
// such as "nan", keeps it open: then Cancel). Without a pick it is the
// "Select sphere!" box.
void propertiesOnThePick(CVeltraneView* view, bool ok) {
    const CSphere* picked = view->m_pSelected;
    const bool wasModified = view->GetDocument()->IsModified();
    bool answered = false;
    bool accepted = false;
    whenModalAppears([&](QWidget* modal) {
        answered = true;
        auto* dialog = dynamic_cast<CSpherePropDlg*>(modal);
        if (!dialog) {
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        if (ok) {
            // A refused radius brings up its report, which the recorder closes.
            dialogtest::clickButton(*dialog, IDOK_BUTTON);
            accepted = !dialog->isVisible();
        }
        if (dialog->isVisible()) dialogtest::clickButton(*dialog, IDCANCEL_BUTTON);
    });
    dialogtest::MessageBoxRecorder boxes;
    static_cast<fw::MdiFrame*>(view->window())->routeCommand(ID_EDIT_PROPERTIES);
    cancelModalAnswer();
    if (!picked) {
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Select sphere!")});
        return;
    }
    EXPECT_TRUE(answered) << "no dialog came up";
    if (!accepted) {
        EXPECT_EQ(view->GetDocument()->IsModified(), wasModified);
        return;
    }
    // What OK wrote back is a colour the dialog could show.
    EXPECT_TRUE(view->GetDocument()->IsModified());
    for (const double c : {picked->m_red, picked->m_green, picked->m_blue}) {
        EXPECT_GE(c, 0.0);
        EXPECT_LE(c, 1.0);
    }
}

// Pans, dollies and rotates by real mouse drags.
void dragEveryWay(CVeltraneView* view) {
    const QPoint from = view->rect().center();
    const QPoint to = from + QPoint(kDragPixels, -kDragPixels);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    QTest::mousePress(view, Qt::RightButton, {}, to);
    QTest::mouseMove(view, from);
    QTest::mouseRelease(view, Qt::RightButton, {}, from);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mousePress(view, Qt::RightButton, {}, from);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::RightButton, {}, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

// Points to click: the corners, the centre and the middle of every sphere's
// rectangle that lies in the window.
std::vector<QPoint> pointsToClick(const CVeltraneView* view) {
    const QRect area = view->rect();
    // (QTest takes the point (0, 0) for "the centre": the corner is one pixel in.)
    std::vector<QPoint> points = {area.center(), area.topLeft() + QPoint(1, 0), area.topRight(), area.bottomLeft(),
                                  area.bottomRight()};
    const qreal ratio = view->devicePixelRatioF();
    for (const CSphere* sphere : view->GetDocument()->m_sphereList) {
        const Rect r = sphere->GetRect();
        const QPointF middle((static_cast<qint64>(r.left) + kHitHalfSize) / ratio,
                             (static_cast<qint64>(r.top) + kHitHalfSize) / ratio);
        if (QRectF(area).contains(middle)) points.push_back(middle.toPoint());
    }
    return points;
}

class HostileValuesInTheProgram : public RunningApp, public ::testing::WithParamInterface<hostile::Scene> {};

TEST_P(HostileValuesInTheProgram, OpenDrawPickAndDragWithoutAFault) {
    start();
    const QTemporaryDir folder;
    const QString path = hostile::writeFile(GetParam(), folder.path());
    auto* doc = static_cast<CVeltraneDoc*>(theApp.OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    {
        CVeltraneDoc expected;
        hostile::fill(expected, GetParam());
        EXPECT_EQ(hostile::differenceBetween(*doc, expected), "") << "the file opened to other values than it holds";
        expected.DeleteContents();
    }
    CVeltraneView* view = activeView();
    ASSERT_EQ(view->GetDocument(), doc);
    EXPECT_TRUE(sameCamera(*view, *doc)) << "the view took another camera than the document's";

    const QImage drawn = picture(view);
    EXPECT_EQ(drawn.size(), view->size() * view->devicePixelRatio());
    if (GetParam().place == hostile::Place::Spheres) {
        EXPECT_GT(countPixels(drawn, around(drawn.rect().center(), 2 * kHitHalfSize), isBlue), 0)
            << "the ordinary sphere in the middle is gone";
    }

    for (const QPoint& point : pointsToClick(view)) {
        clickAndExpectThePick(view, point);
        for (const bool ok : {false, true}) propertiesOnThePick(view, ok);
    }
    dragEveryWay(view);
    picture(view);   // a paint after the drags stores the view's camera in the document
    EXPECT_TRUE(sameCamera(*view, *doc));
    // The program goes on: a new document still draws its blue row.
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_NEW));
    settle();
    EXPECT_GT(countPixels(picture(activeView()), picture(activeView()).rect(), isBlue), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, HostileValuesInTheProgram, ::testing::ValuesIn(hostile::scenes()),
                         [](const auto& info) { return info.param.name(); });

class OddViews : public RunningApp {};

// Squeezed by its frame to no width, no height or neither, the view draws
// nothing, picks nothing, and draws again once it has room.
TEST_F(OddViews, AViewOfNoWidthOrHeightDrawsNothingAndRecovers) {
    start();
    CVeltraneView* view = activeView();
    const struct {
        int width, height;
    } squeezes[] = {{0, QWIDGETSIZE_MAX}, {QWIDGETSIZE_MAX, 0}, {0, 0}};
    for (const auto& squeeze : squeezes) {
        SCOPED_TRACE(std::to_string(squeeze.width) + " by " + std::to_string(squeeze.height));
        view->setMaximumSize(squeeze.width, squeeze.height);
        ASSERT_TRUE(guitest::waitUntil([view] { return view->width() == 0 || view->height() == 0; }))
            << view->width() << "x" << view->height();
        view->UpdateWindow();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(0, 0));
        EXPECT_EQ(view->m_pSelected, nullptr);
        dragEveryWay(view);

        view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        ASSERT_TRUE(guitest::waitUntil([view] { return view->width() * view->height() > 0; }));
        const QImage image = picture(view);
        EXPECT_GT(countPixels(image, image.rect(), isBlue), 0);
    }
}

// The size handler itself told of a zero side, as a window system may tell
// it: the aspect falls back as it should, every sphere is still projected and
// drawn without a fault, clicks pick by the rule, and the next real size
// draws the row again.
TEST_F(OddViews, SizeNotificationsOfZeroAreHarmless) {
    start();
    CVeltraneView* view = activeView();
    const QSize real = view->size() * view->devicePixelRatio();
    const struct {
        int cx, cy;
    } sizes[] = {{0, real.height()}, {real.width(), 0}, {0, 0}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        view->OnSize(0, size.cx, size.cy);
        view->UpdateWindow();
        view->grabFramebuffer();
        clickAndExpectThePick(view, view->rect().center());
        view->OnSize(0, real.width(), real.height());
        const QImage image = picture(view);
        EXPECT_GT(countPixels(image, image.rect(), isBlue), 0);
    }
}

// A surface that no OpenGL can give: the view's context cannot be made.
QSurfaceFormat impossibleFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenVG);
    return format;
}

// A window whose GL context could not be made shows nothing, answers the
// mouse and its commands, and the rest of the program goes on working.
// A second window on a document, made as Window > New Window makes it (the
// template's frame and view classes, the same steps) but with a view asking
// for a surface that cannot be had.
fw::MdiChild* newWindowWithoutContext(fw::Document* doc) {
    auto* child = dynamic_cast<fw::MdiChild*>(CChildFrame::classRecord.createObject());
    auto* view = dynamic_cast<CVeltraneView*>(CVeltraneView::classRecord.createObject());
    EXPECT_TRUE(child && view);
    if (!child || !view) return nullptr;
    view->setFormat(impossibleFormat());   // before the widget first meets a window
    std::uint32_t frameStyle = 0, viewStyle = 0;
    EXPECT_TRUE(child->PreCreateWindow(frameStyle) && view->PreCreateWindow(viewStyle));
    view->attachDocument(doc);
    child->setContent(*theApp.docTemplates().front(), &theApp, doc, view);
    theApp.mainFrame()->addChild(child);
    theApp.docTemplates().front()->InitialUpdateFrame(child);
    return child;
}

TEST_F(OddViews, AViewWithoutAContextShowsNothingAndTheProgramGoesOn) {
    start();
    fw::Document* doc = frame()->activeDocument();
    fw::MdiChild* child = newWindowWithoutContext(doc);
    ASSERT_NE(child, nullptr);
    auto* broken = static_cast<CVeltraneView*>(child->view());
    settle();
    ASSERT_TRUE(broken->isVisible());
    EXPECT_FALSE(broken->contextCreated());
    EXPECT_EQ(broken->m_hRenderContext, nullptr);
    EXPECT_TRUE(broken->grabFramebuffer().isNull()) << "no picture without a context";

    clickAndExpectThePick(broken, broken->rect().center());
    dragEveryWay(broken);
    propertiesOnThePick(broken, true);

    // The first window still draws; a new document draws; the broken window closes.
    const QImage first = picture(viewOf(children().front()));
    EXPECT_GT(countPixels(first, first.rect(), isBlue), 0);
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_NEW));
    settle();
    const QImage fresh = picture(activeView());
    EXPECT_GT(countPixels(fresh, fresh.rect(), isBlue), 0);
    child->close();
    settle();
    EXPECT_EQ(children().size(), 2u);
}

// Ten thousand characters in the radius field, pasted as a user would: a
// number the dialog can read is taken, anything else is refused with one
// report and the dialog stays open with the text as it was.
struct LongRadius {
    const char* name;
    QString text;
    std::optional<double> accepted;
};

class LongRadiusField : public ::testing::TestWithParam<LongRadius> {
protected:
    void SetUp() override { dialogtest::useProgramResources(); }
};

constexpr int kLongText = 10000;

TEST_P(LongRadiusField, IsTakenOrRefusedWithoutAFault) {
    const LongRadius& c = GetParam();
    ASSERT_EQ(c.text.size(), kLongText);
    dialogtest::MessageBoxRecorder boxes;
    CSpherePropDlg dlg;
    dlg.m_radius = 3.0;
    const int result = dialogtest::runModal(dlg, [&] {
        QLineEdit* radius = dialogtest::editOf(dlg, IDC_RADIUS);
        ASSERT_NE(radius, nullptr);
        dialogtest::pasteInto(radius, c.text);
        ASSERT_EQ(radius->text(), c.text) << "the field took another text";
        dialogtest::clickButton(dlg, IDOK_BUTTON);
        if (c.accepted) return;
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(radius->text(), c.text);
        dialogtest::clickButton(dlg, IDCANCEL_BUTTON);
    });
    if (c.accepted) {
        EXPECT_EQ(result, IDOK_BUTTON);
        EXPECT_EQ(dlg.m_radius, *c.accepted);
        EXPECT_EQ(boxes.count(), 0);
    } else {
        EXPECT_EQ(result, IDCANCEL_BUTTON);
        EXPECT_EQ(dlg.m_radius, 3.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TenThousandCharacters, LongRadiusField,
    ::testing::Values(LongRadius{"zeros", QString(kLongText, '0'), 0.0},
                      LongRadius{"five_and_zero_decimals", "5." + QString(kLongText - 2, '0'), 5.0},
                      LongRadius{"tiny_fraction", "0." + QString(kLongText - 3, '0') + "1", 0.0},
                      LongRadius{"nines", QString(kLongText, '9'), std::nullopt},
                      LongRadius{"letters", QString(kLongText, 'x'), std::nullopt},
                      LongRadius{"spaces", QString(kLongText, ' '), std::nullopt},
                      LongRadius{"digits_then_a_letter", QString(kLongText - 1, '1') + "x", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
