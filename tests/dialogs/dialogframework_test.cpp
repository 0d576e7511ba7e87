// The dialog framework in real windows: controls made from a template,
// tab order, slider movements as scroll codes, data exchange reports and the
// message box.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QValidator>
#include <vector>

#include "core/resourcetypes.h"
#include "styles/windowstyles.h"
#include "dialogtestsupport.h"
#include "guitestsupport.h"
#include "resources/resource.h"
#include "ui/controls/controlwidgets.h"
#include "ui/dialogs/dataexchange.h"
#include "ui/dialogs/dialogpaintcontext.h"
#include "ui/controls/dialogunits.h"
#include "ui/dialogs/messagebox.h"
#include "ui/controls/sliderctrl.h"
#include "ui/controls/spinctrl.h"

using namespace dialogtest;

namespace {

// Drives dialogs in real windows: runModal opens one, its callback sends keys, clicks or repaints
// and then ends the run, and results are checked inside the callback or after it. RecordingDialog
// overrides the framework's hooks to log what arrives, so a test clears the log, acts, and reads
// it back. The program's resources are installed before each test of the fixture, though one test
// puts a small table of its own in their place. The closing tests of units and colours are plain
// arithmetic and open no window.
class DialogFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override { useProgramResources(); }
};

// A dialog on the sphere template that records what the framework calls.
class RecordingDialog : public fw::Dialog {
public:
    // One OnHScroll call as it arrived. The position is the argument passed in, so tests can
    // compare it with what the slider itself reports.
    struct Scroll {
        fw::ScrollCode code;
        int position;
        QAbstractSlider* control;
    };

    RecordingDialog() : fw::Dialog(IDD_SPHEREPROP) {}

    // These handles have a widget only during a run: the first data exchange attaches them, and
    // they let go when the controls are destroyed.
    fw::SliderCtrl slider;
    fw::SpinCtrl spin;
    // Shown as "5" when the dialog opens. A read that fails must leave it untouched.
    double radius = 5.0;
    std::vector<Scroll> scrolls;
    // The letters are appended in the order of the calls, so the string shows which hook ran
    // first.
    std::string calls;  // 'E' erase, 'P' paint
    int exchanges = 0;
    // Reads the data where no report may come: in painting and slider movement.
    bool readWhilePaintingAndScrolling = false;
    // Counts the reads that returned false inside OnPaint and OnHScroll, which proves that the
    // silent failures really took place.
    int quietReadFailures = 0;

protected:
    // Runs for writing and for reading alike. The range check follows the exchange of the radius,
    // so that on reading it judges the value just taken from the edit.
    void DoDataExchange(fw::DataExchange& dx) override {
        fw::Dialog::DoDataExchange(dx);
        ++exchanges;
        dx.bindControl(IDC_SPIN_RED, spin);
        dx.bindControl(IDC_SLIDER_RED, slider);
        dx.exchangeText(IDC_RADIUS, radius);
        dx.checkRange(radius, 0.0, 1000.0);
    }
    int OnInitDialog() override {
        // The base class comes first because it runs the first exchange, which binds the slider;
        // before that the calls below would have no control to act on.
        fw::Dialog::OnInitDialog();
        // These settings give the key test its numbers: arrows move by 10, page keys by 50, and
        // End goes to 255.
        slider.SetRange(0, 255);
        slider.SetLineSize(10);
        slider.SetPageSize(50);
        return 1;
    }
    void OnPaint() override {
        calls += 'P';
        if (readWhilePaintingAndScrolling && !UpdateData(true)) ++quietReadFailures;
    }
    int OnEraseBkgnd(fw::DialogPaintContext& dc) override {
        calls += 'E';
        // The base still does the erasing; only the call is logged here.
        return fw::Dialog::OnEraseBkgnd(dc);
    }
    void OnHScroll(fw::ScrollCode code, int position, QAbstractSlider* control) override {
        scrolls.push_back({code, position, control});
        if (readWhilePaintingAndScrolling && !UpdateData(true)) ++quietReadFailures;
    }
};

TEST_F(DialogFrameworkTest, AnUnknownTemplateEndsTheRunAtOnceWithoutAWord) {
    MessageBoxRecorder boxes;
    fw::Dialog dlg(9999);
    // DoModal is called directly, since without a template no window opens in which a callback
    // could act. The -1 is distinct from the 1 and 2 that the buttons give.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.GetDlgItem(IDOK_BUTTON), nullptr);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(DialogFrameworkTest, ControlsStandWhereTheTemplatePutsThemInDialogUnits) {
    const fw::DialogTemplate* tmpl = fw::findDialog(IDD_SPHEREPROP);
    ASSERT_NE(tmpl, nullptr);
    fw::Dialog dlg(IDD_SPHEREPROP);
    runModal(dlg, [&] {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral(" Dialog Property"));
        EXPECT_EQ(dlg.font().pointSize(), 8);
        // Only the size of 8 points is the dialog's own; the family must be that of the
        // application.
        EXPECT_EQ(dlg.font().family(), QApplication::font().family());
        const fw::DialogBaseUnits units = fw::DialogBaseUnits::of(dlg.font());
        EXPECT_GT(units.averageWidth, 0);
        EXPECT_GT(units.height, 0);
        EXPECT_EQ(dlg.size(), units.toPixels(0, 0, tmpl->cx, tmpl->cy).size());
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
        for (const fw::DialogControl& c : tmpl->controls) {
            // Controls with the id -1 cannot be told apart by id, so GetDlgItem is no way to reach
            // them.
            if (c.id == -1) continue;
            SCOPED_TRACE(c.id);
            QWidget* w = dlg.GetDlgItem(c.id);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->geometry(), units.toPixels(c.x, c.y, c.cx, c.cy));
            // The control's own hidden flag is compared, because isVisible would also depend on
            // the window around it.
            EXPECT_EQ(!w->isHidden(), (c.style & fw::ws::Visible) != 0);
        }
        clickButton(dlg, IDCANCEL_BUTTON);
    });
}

TEST_F(DialogFrameworkTest, StyleBitsShapeTheControls) {
    fw::Dialog dlg(IDD_SPHEREPROP);
    runModal(dlg, [&] {
        for (int id : {IDC_SLIDER_RED, IDC_SLIDER_GREEN, IDC_SLIDER_BLUE}) {
            auto* slider = qobject_cast<QSlider*>(dlg.GetDlgItem(id));
            ASSERT_NE(slider, nullptr) << id;
            EXPECT_EQ(slider->orientation(), Qt::Horizontal);
            EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
            EXPECT_EQ(slider->focusPolicy(), Qt::StrongFocus);
        }
        const int numberEdits[] = {IDC_EDIT_RED, IDC_EDIT_GREEN, IDC_EDIT_BLUE};
        const int spins[] = {IDC_SPIN_RED, IDC_SPIN_GREEN, IDC_SPIN_BLUE};
        // The two arrays run in parallel: the spin at an index belongs to the number edit at the
        // same index.
        for (int i = 0; i < 3; ++i) {
            QLineEdit* edit = editOf(dlg, numberEdits[i]);
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(edit->isReadOnly());
            EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
            ASSERT_NE(edit->validator(), nullptr);
            // The validator takes its text and cursor position by non-const reference, so they
            // have to be named variables. A letter must be Invalid, not Intermediate, which is
            // what keeps it from being typed at all.
            QString digits = QStringLiteral("123"), letters = QStringLiteral("12a");
            int at = 0;
            EXPECT_EQ(edit->validator()->validate(digits, at), QValidator::Acceptable);
            EXPECT_EQ(edit->validator()->validate(letters, at), QValidator::Invalid);
            auto* upDown = qobject_cast<fw::UpDownWidget*>(dlg.GetDlgItem(spins[i]));
            ASSERT_NE(upDown, nullptr);
            EXPECT_TRUE(upDown->isHidden());
            EXPECT_EQ(upDown->buddy(), edit) << "the buddy is the control made just before";
            EXPECT_TRUE(upDown->buddyInteger());
        }
        QLineEdit* radius = editOf(dlg, IDC_RADIUS);
        EXPECT_FALSE(radius->isReadOnly());
        // Without a validator any text can be typed into the radius; wrong text comes to light
        // only when the exchange reads it.
        EXPECT_EQ(radius->validator(), nullptr);
        EXPECT_TRUE(radius->alignment() & Qt::AlignLeft);

        auto* swatchFrame = qobject_cast<QFrame*>(dlg.GetDlgItem(IDC_SWATCH));
        ASSERT_NE(swatchFrame, nullptr);
        EXPECT_EQ(swatchFrame->frameShadow(), QFrame::Sunken);
        // Mouse events pass through the frame to whatever lies beneath it, and the same is
        // required of the group box below.
        EXPECT_TRUE(swatchFrame->testAttribute(Qt::WA_TransparentForMouseEvents));

        EXPECT_TRUE(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK_BUTTON))->isDefault());
        EXPECT_FALSE(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL_BUTTON))->isDefault());
        const QList<fw::GroupBoxWidget*> groups = dlg.findChildren<fw::GroupBoxWidget*>();
        ASSERT_EQ(groups.size(), 1);
        EXPECT_TRUE(groups[0]->testAttribute(Qt::WA_TransparentForMouseEvents));
        QStringList labels;
        // Hidden labels are left out because a label shared by two controls on its row, here a
        // slider and a number, has a hidden twin that would list its text again.
        for (const QLabel* label : dlg.findChildren<QLabel*>())
            if (!label->isHidden()) labels << label->text();
        labels.sort();
        EXPECT_EQ(labels, (QStringList{"Blue:", "Green:", "Radius:", "Red:"}));
        clickButton(dlg, IDCANCEL_BUTTON);
    });
}

TEST_F(DialogFrameworkTest, TabWalksTheTabStopsInCreationOrder) {
    // The first slider stands again at the end, so the last Tab checks that the walk wraps round.
    const int order[] = {IDC_SLIDER_RED, IDC_SLIDER_GREEN, IDC_SLIDER_BLUE, IDC_EDIT_RED, IDC_EDIT_GREEN,
                         IDC_EDIT_BLUE,  IDOK_BUTTON,      IDCANCEL_BUTTON, IDC_RADIUS,   IDC_SLIDER_RED};
    fw::Dialog dlg(IDD_SPHEREPROP);
    runModal(dlg, [&] {
        EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(order[0]));
        for (std::size_t i = 1; i < std::size(order); ++i) {
            QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(order[i])) << "stop " << i;
        }
        clickButton(dlg, IDCANCEL_BUTTON);
    });
}

TEST_F(DialogFrameworkTest, EveryKeyOnASliderArrivesAsItsScrollCodeAfterTheMove) {
    struct Case {
        Qt::Key key;
        fw::ScrollCode code;
        int position;
    };
    // The rows build on each other, each starting where the last one ended: 0, 10, 20, back to 10,
    // then 60 with a page of 50, 10 again, 255 and 0. Page Up raises the position and so counts as
    // a page to the right. The last row presses Left at 0: nothing moves, yet the scroll code must
    // still arrive.
    const Case cases[] = {
        {Qt::Key_Right, fw::ScrollCode::LineRight, 10},   {Qt::Key_Right, fw::ScrollCode::LineRight, 20},
        {Qt::Key_Left, fw::ScrollCode::LineLeft, 10},     {Qt::Key_PageUp, fw::ScrollCode::PageRight, 60},
        {Qt::Key_PageDown, fw::ScrollCode::PageLeft, 10}, {Qt::Key_End, fw::ScrollCode::Right, 255},
        {Qt::Key_Home, fw::ScrollCode::Left, 0},          {Qt::Key_Left, fw::ScrollCode::LineLeft, 0},
    };
    RecordingDialog dlg;
    runModal(dlg, [&] {
        QAbstractSlider* red = sliderOf(dlg, IDC_SLIDER_RED);
        for (const Case& c : cases) {
            // Emptied before each key, so that a size of one proves that the key made exactly one
            // call.
            dlg.scrolls.clear();
            QTest::keyClick(red, c.key);
            ASSERT_EQ(dlg.scrolls.size(), 1u) << c.position;
            EXPECT_EQ(dlg.scrolls[0].code, c.code) << c.position;
            EXPECT_EQ(dlg.scrolls[0].position, c.position);
            EXPECT_EQ(dlg.scrolls[0].control, red);
            EXPECT_EQ(dlg.slider.GetPos(), c.position);
        }
        // A position set by the program is no movement.
        dlg.scrolls.clear();
        // 300 lies beyond the range and is cut to 255. The position changes, but OnHScroll must
        // not be called.
        dlg.slider.SetPos(300);
        EXPECT_EQ(dlg.slider.GetPos(), 255);
        EXPECT_TRUE(dlg.scrolls.empty());
        clickButton(dlg, IDCANCEL_BUTTON);
    });
}

TEST_F(DialogFrameworkTest, ADragTracksAndEndsWithPositionAndEnd) {
    RecordingDialog dlg;
    runModal(dlg, [&] {
        QAbstractSlider* red = sliderOf(dlg, IDC_SLIDER_RED);
        // The press has to land on the handle; on the groove it would not start a drag.
        QPoint at = sliderHandleRect(red).center();
        QTest::mousePress(red, Qt::LeftButton, {}, at);
        // Whatever the press itself reported is dropped, so that the three moves alone are
        // counted.
        dlg.scrolls.clear();
        for (int step = 0; step < 3; ++step) {
            at += QPoint(10, 0);
            QTest::mouseMove(red, at);
        }
        ASSERT_EQ(dlg.scrolls.size(), 3u);
        int last = 0;
        for (const RecordingDialog::Scroll& s : dlg.scrolls) {
            EXPECT_EQ(s.code, fw::ScrollCode::ThumbTrack);
            // Strictly rising from 0, so each move of 10 pixels must report a new position. The
            // last one is kept for comparison with the release.
            EXPECT_GT(s.position, last);
            last = s.position;
        }
        dlg.scrolls.clear();
        QTest::mouseRelease(red, Qt::LeftButton, {}, at);
        // Letting go makes two calls in a fixed order: the final position, equal to the last one
        // tracked, and then the end of the scrolling.
        ASSERT_EQ(dlg.scrolls.size(), 2u);
        EXPECT_EQ(dlg.scrolls[0].code, fw::ScrollCode::ThumbPosition);
        EXPECT_EQ(dlg.scrolls[0].position, last);
        EXPECT_EQ(dlg.scrolls[1].code, fw::ScrollCode::EndScroll);
        clickButton(dlg, IDCANCEL_BUTTON);
    });
}

TEST_F(DialogFrameworkTest, EachPaintErasesFirst) {
    RecordingDialog dlg;
    runModal(dlg, [&] {
        // Opening the dialog has already painted it. repaint() paints before it returns, so the
        // string is complete on the next line and holds this one paint only.
        dlg.calls.clear();
        dlg.repaint();
        EXPECT_EQ(dlg.calls, "EP");
        clickButton(dlg, IDCANCEL_BUTTON);
    });
}

TEST_F(DialogFrameworkTest, BindingAttachesOnceAndTheRunLetsGo) {
    RecordingDialog dlg;
    runModal(dlg, [&] {
        EXPECT_EQ(dlg.exchanges, 1) << "the first exchange writes, from OnInitDialog";
        EXPECT_EQ(dlg.slider.widget(), dlg.GetDlgItem(IDC_SLIDER_RED));
        EXPECT_EQ(dlg.spin.widget(), dlg.GetDlgItem(IDC_SPIN_RED));
        EXPECT_EQ(editOf(dlg, IDC_RADIUS)->text(), QStringLiteral("5"));
        clickButton(dlg, IDOK_BUTTON);
    });
    // The controls go with the window, and the handles let go.
    EXPECT_FALSE(dlg.slider.isAttached());
    EXPECT_FALSE(dlg.spin.isAttached());
    // A second run attaches the handles to the new controls.
    runModal(dlg, [&] {
        // Had a handle kept the widget of the first run, it would now point to a destroyed
        // control; it must hold the new one.
        EXPECT_EQ(dlg.slider.widget(), dlg.GetDlgItem(IDC_SLIDER_RED));
        clickButton(dlg, IDCANCEL_BUTTON);
    });
}

TEST_F(DialogFrameworkTest, NoReportFromPaintingOrSliderMovementOnlyFromOk) {
    MessageBoxRecorder boxes;
    RecordingDialog dlg;
    runModal(dlg, [&] {
        // This text is no number, so from here on each UpdateData(true) fails until the run ends.
        typeInto(editOf(dlg, IDC_RADIUS), QStringLiteral("letters"));
        dlg.readWhilePaintingAndScrolling = true;
        QTest::keyClick(sliderOf(dlg, IDC_SLIDER_RED), Qt::Key_Right);
        dlg.repaint();
        // One failure comes from the key and at least one from the repaint. The moved slider may
        // cause further paints, hence no exact count.
        EXPECT_GE(dlg.quietReadFailures, 2);
        EXPECT_EQ(boxes.count(), 0);
        // Switched off before OK is clicked, so that the one box counted comes from OK's own read.
        // That read fails, the dialog stays open, and Cancel is needed to end the run.
        dlg.readWhilePaintingAndScrolling = false;
        clickButton(dlg, IDOK_BUTTON);
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_TRUE(dlg.isVisible());
        clickButton(dlg, IDCANCEL_BUTTON);
    });
    EXPECT_EQ(dlg.radius, 5.0);
}

TEST_F(DialogFrameworkTest, TheSpinWritesItsClampedPositionIntoItsBuddy) {
    RecordingDialog dlg;
    runModal(dlg, [&] {
        QLineEdit* buddy = editOf(dlg, IDC_EDIT_RED);
        // OnInitDialog sets a range for the slider only, so the spin gets its range here.
        dlg.spin.SetRange(0, 255);
        // Both ends are crossed: 300 is cut to 255 and -5 to 0, and the edit must show the cut
        // number, not the one given.
        const struct { int given, shown; } cases[] = {{42, 42}, {300, 255}, {-5, 0}, {255, 255}};
        for (const auto& c : cases) {
            dlg.spin.SetPos(c.given);
            EXPECT_EQ(dlg.spin.GetPos(), c.shown);
            EXPECT_EQ(buddy->text(), QString::number(c.shown));
        }
        clickButton(dlg, IDCANCEL_BUTTON);
    });
}

TEST_F(DialogFrameworkTest, AVisibleUpDownStepsWithItsArrows) {
    // The template's spins are hidden and cannot be clicked, so this test builds a visible one in
    // a plain window, which owns both controls.
    QWidget window;
    auto* buddy = new QLineEdit(&window);
    auto* upDown = new fw::UpDownWidget(&window);
    upDown->setGeometry(100, 0, 16, 24);
    upDown->setBuddy(buddy);
    // This is what makes the position appear as text in the buddy.
    upDown->setBuddyInteger(true);
    upDown->setRange(0, 2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, guitest::kPatienceMs));
    const QList<QToolButton*> arrows = upDown->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // The arrows are told apart by their direction, so the order in which they were created does
    // not matter.
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QToolButton* down = up == arrows[0] ? arrows[1] : arrows[0];
    const struct {
        QToolButton* arrow;
        int position;
    } steps[] = {{up, 1}, {up, 2}, {up, 2}, {down, 1}, {down, 0}, {down, 0}};
    for (const auto& s : steps) {
        QTest::mouseClick(s.arrow, Qt::LeftButton);
        EXPECT_EQ(upDown->position(), s.position);
        EXPECT_EQ(buddy->text(), QString::number(s.position));
    }
}

TEST_F(DialogFrameworkTest, TheMessageBoxIsModalWithTheNameAndOneOk) {
    // In place before the call, because a modal box returns only after it has been answered.
    MessageBoxRecorder boxes;
    EXPECT_EQ(fw::MessageBox(QStringLiteral("Select sphere!")), fw::button::Ok);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.texts[0], QStringLiteral("Select sphere!"));
    EXPECT_EQ(boxes.captions[0], QStringLiteral("Veltrane"));
    // These count departures from what a box should be, so each has to stay at zero.
    EXPECT_EQ(boxes.notModalOrNotShown, 0);
    EXPECT_EQ(boxes.notOneOkButton, 0);
    EXPECT_EQ(boxes.withIcon, 0);
}

TEST_F(DialogFrameworkTest, AMissingIconImageLeavesAnEmptyControlAndTheDialogRuns) {
    // The icon names an image that does not exist. The button is the only tab stop, so it has the
    // focus when Return is pressed below.
    const fw::DialogControl controls[] = {
        {-1, fw::ControlKind::Icon, 4, 4, 20, 20, fw::ws::Child | fw::ws::Visible | fw::ss::Icon, 0, ":/no/such.png"},
        {IDOK_BUTTON, fw::ControlKind::Button, 40, 4, 50, 14,
         fw::ws::Child | fw::ws::Visible | fw::ws::TabStop | fw::bs::DefPushButton, 0, "OK"},
    };
    const fw::DialogTemplate dialogs[] = {
        {7, fw::ws::Popup | fw::ws::Caption | fw::ds::SetFont, 0, 0, 0, 100, 30, "Test", "MS Shell Dlg", 8, controls}};
    // Value-initialised, so the tables not set here are empty.
    fw::ResourceTables tables{};
    tables.dialogs = dialogs;
    // The framework is handed the address of a local object, which must therefore stay alive for
    // the whole run.
    fw::setResources(&tables);
    fw::Dialog dlg(7);
    const int result = runModal(dlg, [&] {
        const QList<QLabel*> labels = dlg.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        // The failed image leaves a null pixmap, but the control itself is still made and shown.
        EXPECT_TRUE(labels[0]->pixmap().isNull());
        EXPECT_FALSE(labels[0]->isHidden());
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
    });
    // Withdraws the local tables before they go out of scope. The next test of the fixture
    // installs the program's own again in SetUp.
    fw::setResources(nullptr);
    EXPECT_EQ(result, 1);
}

TEST(DialogBaseUnits, QuarterWidthsAndEighthHeightsRounded) {
    // An average width of 6 and a height of 13 make one unit 6/4 pixels across and 13/8 down.
    const fw::DialogBaseUnits units{6, 13};
    const struct {
        int units, x, y;
    } cases[] = {{0, 0, 0}, {4, 6, 7}, {8, 12, 13}, {76, 114, 124}, {95, 143, 154}, {1, 2, 2}, {300, 450, 488}};
    for (const auto& c : cases) {
        EXPECT_EQ(units.toPixelsX(c.units), c.x) << c.units;
        EXPECT_EQ(units.toPixelsY(c.units), c.y) << c.units;
    }
    // Position and size are converted separately: 204 across is 306, 14 down is 22.75 and becomes
    // 23, and the size gives 114 by 154.
    EXPECT_EQ(units.toPixels(204, 14, 76, 95), QRect(306, 23, 114, 154));
}

TEST(ColorValue, RedInTheLowByteAndOnlyLowBitsCount) {
    EXPECT_EQ(fw::rgbValue(0x12, 0x34, 0x56), 0x563412u);
    // Each part is cut to its low eight bits, not clamped: 0x1FF becomes 0xFF, 0x100 becomes 0,
    // and -1 becomes 0xFF.
    EXPECT_EQ(fw::rgbValue(0x1FF, 0x100, -1), 0xFF00FFu);
    // The way back must put red and blue in their own places; unequal values for the two would
    // expose a swap.
    EXPECT_EQ(fw::toQColor(fw::rgbValue(127, 0, 255)), QColor(127, 0, 255));
}

}  // namespace
