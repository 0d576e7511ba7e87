/*
 * Runs the Properties command on a picked sphere and checks what the dialog shows, what accepting
 * or cancelling does to the sphere and to the document's modified flag, and what reaches the
 * screen. Set-up picks the middle sphere with a direct press and release, since the command works
 * on the view's selection. The dialog is modal, so a test hands over a function that acts on the
 * open dialog and ends it, and goes on once the command has returned.
 */
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLineEdit>

#include "apptestsupport.h"
#include "resources/resource.h"
#include "ui/dialogs/dialog.h"
#include "ui/dialogs/messagebox.h"

namespace {

class Properties : public RunningApp {
protected:
    void SetUp() override {
        start();
        view = activeView();
        doc = view->GetDocument();
        // Hit rectangles come from drawing a frame, so the picture has to be taken before GetRect
        // is read for the pick.
        picture(view);
        origin = nullptr;
        for (const CSphere* s : doc->m_sphereList)
            if (s->m_x == 0.0) origin = s;
        const Rect r = origin->GetRect();
        view->OnLButtonDown(0, fw::ClientPoint{r.left + 10, r.top + 10});
        // Ends the pan that the press also started.
        view->OnLButtonUp(0, fw::ClientPoint{r.left + 10, r.top + 10});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // the pick.
        ASSERT_EQ(view->m_pSelected, origin);
    }
    void TearDown() override {
        // The watcher captures locals of a test body that has already returned, so it is removed
        // before the program shuts down.
        fw::setMessageBoxWatcher(nullptr);
        RunningApp::TearDown();
    }

    /// Runs the Properties command; `inDialog` gets the open dialog and ends it.
    void runProperties(std::function<void(fw::Dialog&)> inDialog) {
        bool seen = false;
        // Registered before the command, because routeCommand returns only once the dialog has
        // closed. That also keeps the captured references valid while the callback runs.
        whenModalAppears([&](QWidget* w) {
            auto* dialog = dynamic_cast<fw::Dialog*>(w);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            inDialog(*dialog);
        });
        ASSERT_TRUE(frame()->routeCommand(ID_EDIT_PROPERTIES));
        // If no dialog opened, the checks inside the callback would never run and the test could
        // pass for nothing.
        EXPECT_TRUE(seen);
    }
    // The cast is unchecked: the id must name a slider here, and a button in click.
    static int sliderPos(fw::Dialog& d, int id) { return static_cast<QAbstractSlider*>(d.GetDlgItem(id))->value(); }
    static void click(fw::Dialog& d, int id) { static_cast<QAbstractButton*>(d.GetDlgItem(id))->click(); }

    CVeltraneView* view = nullptr;
    CVeltraneDoc* doc = nullptr;
    const CSphere* origin = nullptr;
};

TEST_F(Properties, WithNothingPickedSaysSelectSphereAndChangesNothing) {
    view->OnLButtonDown(0, fw::ClientPoint{2, 2});   // empty space
    ASSERT_EQ(view->m_pSelected, nullptr);
    QStringList texts, captions;
    int okButtons = 0;
    fw::setMessageBoxWatcher([&](QMessageBox& box) {
        texts << box.text();
        captions << box.windowTitle();
        okButtons = box.buttons().size() == 1 && box.button(QMessageBox::Ok) ? 1 : 0;
        // The box is modal too; pressing its button lets the command return.
        box.button(QMessageBox::Ok)->click();
    });
    frame()->routeCommand(ID_EDIT_PROPERTIES);
    // Comparing whole lists also checks that exactly one box appeared.
    EXPECT_EQ(texts, QStringList{"Select sphere!"});
    EXPECT_EQ(captions, QStringList{"Veltrane"});
    EXPECT_EQ(okButtons, 1);
    EXPECT_FALSE(doc->IsModified());
}

// A colour goes to its slider as the value times 255, cut to a whole number, and comes back as the
// position over 255. So 0.5 gives 127.5, shows as 127 and returns as about 0.498, while 1.0 (255)
// and 0.2 (51) survive the trip. Accepting without touching a control therefore still changes red,
// and the document counts as modified.
TEST_F(Properties, AcceptingUnchangedValuesSendsTheColourThroughTheByteScale) {
    doc->ChangeSphere(origin->Index(), [](SphereValues& v) {
        v.red = 0.5, v.green = 1.0, v.blue = 0.2;
        v.radius = 2.5;
    });
    doc->SetModifiedFlag(false);   // as if the scene had been opened so: only the dialog's edit counts
    int shown[3] = {};
    QString radiusText;
    runProperties([&](fw::Dialog& d) {
        shown[0] = sliderPos(d, IDC_SLIDER_RED);
        shown[1] = sliderPos(d, IDC_SLIDER_GREEN);
        shown[2] = sliderPos(d, IDC_SLIDER_BLUE);
        radiusText = static_cast<QLineEdit*>(d.GetDlgItem(IDC_RADIUS))->text();
        click(d, IDOK_BUTTON);
    });
    EXPECT_EQ(shown[0], 127);
    EXPECT_EQ(shown[1], 255);
    EXPECT_EQ(shown[2], 51);
    EXPECT_EQ(radiusText.toDouble(), 2.5);
    EXPECT_EQ(origin->m_red, 127 / 255.0);
    EXPECT_EQ(origin->m_green, 1.0);
    EXPECT_EQ(origin->m_blue, 51 / 255.0);
    EXPECT_EQ(origin->m_radius, 2.5);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(view->m_pSelected, origin) << "the selection stays";
    EXPECT_EQ(origin->IsSelected(), 1);
}

TEST_F(Properties, AnAcceptedChangeShowsOnScreen) {
    const QPoint centre(view->width() / 2, view->height() / 2);
    const qreal ratio = view->devicePixelRatioF();
    // The middle sphere with its mark, whose outline lies a radius out.
    const int reach = std::min(view->width(), view->height()) / 4;
    const QRect middle(around(centre, reach).topLeft() * ratio, QSize(2 * reach, 2 * reach) * ratio);
    auto red = [&](const QImage& image) {
        // The yellow mark has green in it, so it is not counted as red.
        return countPixels(image, middle, [](QRgb c) { return qRed(c) > 200 && qGreen(c) == 0 && qBlue(c) == 0; });
    };
    // The pick is on screen first, so no paint of its own is still to come.
    QImage image = guitest::waitForScreen(view, [&](const QImage& i) { return countPixels(i, middle, isYellow) > 20; });
    ASSERT_GT(countPixels(image, middle, isYellow), 20);
    ASSERT_EQ(red(image), 0);

    // Red at its top end and blue at zero turn the blue sphere pure red; green is left at the 0 it
    // already has.
    runProperties([&](fw::Dialog& d) {
        // Real keys: the slider ends.
        QTest::keyClick(d.GetDlgItem(IDC_SLIDER_RED), Qt::Key_End);
        QTest::keyClick(d.GetDlgItem(IDC_SLIDER_BLUE), Qt::Key_Home);
        click(d, IDOK_BUTTON);
    });
    EXPECT_EQ(origin->m_red, 1.0);
    EXPECT_EQ(origin->m_blue, 0.0);
    image = guitest::waitForScreen(view, [&](const QImage& i) { return red(i) > 20; });
    EXPECT_GT(red(image), 20) << "the accepted colour is on screen";
    EXPECT_EQ(countPixels(image, middle, isBlue), 0) << "no trace of the old colour";
}

TEST_F(Properties, CancelLeavesEverythingAsItWas) {
    // Cancel must neither set the modified flag nor clear it, so both starting values are tried.
    for (bool modifiedBefore : {false, true}) {
        doc->SetModifiedFlag(modifiedBefore);
        const double red = origin->m_red, radius = origin->m_radius;
        runProperties([&](fw::Dialog& d) {
            QTest::keyClick(d.GetDlgItem(IDC_SLIDER_RED), Qt::Key_End);
            // Letters are typed as well, since cancelling must not depend on the field holding a
            // valid radius.
            QTest::keyClicks(d.GetDlgItem(IDC_RADIUS), "abc");
            click(d, IDCANCEL_BUTTON);
        });
        EXPECT_EQ(origin->m_red, red);
        EXPECT_EQ(origin->m_radius, radius);
        EXPECT_EQ(doc->IsModified(), modifiedBefore);
    }
}

}  // namespace
