// The sphere properties dialog in a real window: typed radii, the colour
// sliders under keys and the mouse, the numbers and the swatch on screen.
#include "dialogs/spherepropdlg.h"

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <string>
#include <vector>

#include "dialogtestsupport.h"
#include "resources/resource.h"

using namespace dialogtest;

namespace {

// OK refuses text that does not read as a number to its last character: "12abc" and "1,5" get this
// report, and so does an empty field.
const char* const kNotANumber = "Please enter a number.";
// Both bounds belong to the range: "0" and "1000" are accepted below, while "1000.5" and "-1" get
// this report.
const char* const kOutOfRange = "Please enter a number between 0 and 1000.";

// Plain ints, so a test can also hand the dialog components such as 300 or -20, which a QColor
// cannot hold.
struct Colour {
    int red, green, blue;
};

class SpherePropDlgTest : public ::testing::Test {
protected:
    // Runs before each test body, so the resources are set before a test constructs its dialog.
    void SetUp() override { useProgramResources(); }

    // The swatch as the screen shows it, and the colour at its centre.
    QColor swatchCentre(CSpherePropDlg& dlg) {
        // The picture is grabbed afresh on each call, so a swatch that was not repainted after a
        // change shows its old colour here.
        const QImage image = grabClient(dlg);
        const fw::DialogRect swatch = dlg.swatchRect();
        return image.pixelColor((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2);
    }

    // Members, sliders, numbers and swatch all show the colour.
    void expectShows(CSpherePropDlg& dlg, Colour c) {
        // The tests call this while the dialog is still open, so the members have to follow the
        // sliders at once and not just when OK is pressed.
        EXPECT_EQ(dlg.m_red, c.red);
        EXPECT_EQ(dlg.m_green, c.green);
        EXPECT_EQ(dlg.m_blue, c.blue);
        EXPECT_EQ(sliderOf(dlg, IDC_SLIDER_RED)->value(), c.red);
        EXPECT_EQ(sliderOf(dlg, IDC_SLIDER_GREEN)->value(), c.green);
        EXPECT_EQ(sliderOf(dlg, IDC_SLIDER_BLUE)->value(), c.blue);
        EXPECT_EQ(editOf(dlg, IDC_EDIT_RED)->text(), QString::number(c.red));
        EXPECT_EQ(editOf(dlg, IDC_EDIT_GREEN)->text(), QString::number(c.green));
        EXPECT_EQ(editOf(dlg, IDC_EDIT_BLUE)->text(), QString::number(c.blue));
        // The components must lie in 0 to 255, since QColor is invalid outside that. Tests that
        // start from values out of range therefore pass the clamped colour.
        EXPECT_EQ(swatchCentre(dlg), QColor(c.red, c.green, c.blue));
    }

    // Stores the components as given, with no clamping. Call it before runModal, so that the
    // dialog opens with them.
    void setColour(CSpherePropDlg& dlg, Colour c) {
        dlg.m_red = c.red;
        dlg.m_green = c.green;
        dlg.m_blue = c.blue;
    }
};

// --- The radius ---

enum class Accept { EnterKey, OkButton };

// A text to type, the radius it must give and the way the dialog is accepted. The expected values
// all have an exact binary form, so the test can compare doubles with plain equality.
struct AcceptedRadius {
    const char* typed;
    double expected;
    Accept how;
};

class RadiusAccepted : public SpherePropDlgTest, public ::testing::WithParamInterface<AcceptedRadius> {};

TEST_P(RadiusAccepted, EndsWithOkAndTheNumber) {
    const AcceptedRadius& c = GetParam();
    MessageBoxRecorder boxes;
    CSpherePropDlg dlg;
    // A start value that is in none of the cases: a dialog that ended without reading the field
    // would leave 7.5 and fail.
    dlg.m_radius = 7.5;
    const int result = runModal(dlg, [&] {
        QLineEdit* radius = editOf(dlg, IDC_RADIUS);
        typeInto(radius, QString::fromUtf8(c.typed));
        if (c.how == Accept::EnterKey)
            QTest::keyClick(radius, Qt::Key_Return);
        else
            clickButton(dlg, IDOK_BUTTON);
    });
    // A run ended by OK gives 1 and one ended by Cancel gives 2. Steps that left the dialog open
    // would give kLeftOpen.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dlg.m_radius, c.expected);
    EXPECT_EQ(boxes.count(), 0);
}

// Both ends of the range, both ways to accept, blanks around a number, and the exponent form,
// where "1e3" gives 1000.
INSTANTIATE_TEST_SUITE_P(Radii, RadiusAccepted,
                         ::testing::Values(AcceptedRadius{"0", 0.0, Accept::OkButton},
                                           AcceptedRadius{"1000", 1000.0, Accept::EnterKey},
                                           AcceptedRadius{"1000", 1000.0, Accept::OkButton},
                                           AcceptedRadius{"0.25", 0.25, Accept::EnterKey},
                                           AcceptedRadius{" 12.5 ", 12.5, Accept::OkButton},
                                           AcceptedRadius{"1e3", 1000.0, Accept::OkButton}));

// The text is a std::string because two cases are built at run time with 10000 characters. The
// report points to one of the two constants above.
struct RefusedRadius {
    std::string typed;
    const char* report;
};

class RadiusRefused : public SpherePropDlgTest, public ::testing::WithParamInterface<RefusedRadius> {};

// Makes OK fail twice, once by the button and once by Enter, then leaves by Cancel so that the run
// can end.
TEST_P(RadiusRefused, OneReportPerOkAndTheDialogStaysAsTyped) {
    const RefusedRadius& c = GetParam();
    const QString typed = QString::fromStdString(c.typed);
    MessageBoxRecorder boxes;
    CSpherePropDlg dlg;
    dlg.m_radius = 7.5;
    const int result = runModal(dlg, [&] {
        QLineEdit* radius = editOf(dlg, IDC_RADIUS);
        // Long texts are pasted, which spares 10000 single key presses. Both ways replace the
        // whole text of the field.
        if (typed.size() > 100)
            pasteInto(radius, typed);
        else
            typeInto(radius, typed);
        // Shows that the field neither shortens nor filters its text. A failed ASSERT leaves just
        // this lambda, so the dialog stays open and runModal ends the run with kLeftOpen.
        ASSERT_EQ(radius->text(), typed);

        // The recorder closes the report box itself, so the click returns with the count already
        // raised and the dialog still up.
        clickButton(dlg, IDOK_BUTTON);
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(radius->text(), typed);
        // The cursor is back in the field, ready for a correction.
        EXPECT_EQ(dlg.focusWidget(), radius);

        // Each failed OK reports once more, Enter as the button.
        QTest::keyClick(radius, Qt::Key_Return);
        EXPECT_EQ(boxes.count(), 2);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(radius->text(), typed);

        clickButton(dlg, IDCANCEL_BUTTON);
    });
    EXPECT_EQ(result, 2);
    // The refused text did not reach the member: it still holds the value from before the run.
    EXPECT_EQ(dlg.m_radius, 7.5);
    // An ASSERT, because the lines below index both entries and must not read past a shorter list.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.texts[0], QString::fromUtf8(c.report));
    EXPECT_EQ(boxes.texts[1], QString::fromUtf8(c.report));
    EXPECT_EQ(boxes.captions[0], QStringLiteral("Veltrane"));
    EXPECT_EQ(boxes.notModalOrNotShown, 0);
    EXPECT_EQ(boxes.notOneOkButton, 0);
    // A refusal is an error a user can meet: each box shows its icon.
    EXPECT_EQ(boxes.withIcon, 2);
}

// Besides values beyond either end, the table holds 10000 nines: too large for a double, yet still
// a number, so the range report is due. The same length of "x" is not a number.
INSTANTIATE_TEST_SUITE_P(Radii, RadiusRefused,
                         ::testing::Values(RefusedRadius{"1000.5", kOutOfRange}, RefusedRadius{"-1", kOutOfRange},
                                           RefusedRadius{"abc", kNotANumber}, RefusedRadius{"", kNotANumber},
                                           RefusedRadius{"12abc", kNotANumber}, RefusedRadius{"1,5", kNotANumber},
                                           RefusedRadius{std::string(10000, '9'), kOutOfRange},
                                           RefusedRadius{std::string(10000, 'x'), kNotANumber}));

enum class Cancel { Button, EscapeKey, CloseBox };

// Each text is one that OK would refuse, so a box would appear if Cancel read the field.
struct CancelCase {
    Cancel how;
    const char* typed;
};

class CancelReadsNothing : public SpherePropDlgTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelReadsNothing, EndsWithCancelWhateverTheField) {
    const CancelCase& c = GetParam();
    MessageBoxRecorder boxes;
    CSpherePropDlg dlg;
    dlg.m_radius = 7.5;
    setColour(dlg, {10, 20, 30});
    const int result = runModal(dlg, [&] {
        QLineEdit* radius = editOf(dlg, IDC_RADIUS);
        typeInto(radius, QString::fromUtf8(c.typed));
        // The three ways out must all end the run with 2, leave the radius alone and open no box.
        switch (c.how) {
        case Cancel::Button:
            clickButton(dlg, IDCANCEL_BUTTON);
            break;
        case Cancel::EscapeKey:
            QTest::keyClick(radius, Qt::Key_Escape);
            break;
        case Cancel::CloseBox:
            pressCloseBox(dlg);
            break;
        }
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(dlg.m_radius, 7.5);
    EXPECT_EQ(boxes.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelReadsNothing,
                         ::testing::Values(CancelCase{Cancel::Button, "letters"}, CancelCase{Cancel::Button, ""},
                                           CancelCase{Cancel::EscapeKey, "letters"},
                                           CancelCase{Cancel::EscapeKey, "2000"},
                                           CancelCase{Cancel::CloseBox, "letters"}));

TEST_F(SpherePropDlgTest, OkWithoutChangeReturnsTheSlidersAndTheRadiusReadBack) {
    // The shown text is what the radius must look like in the field before anything is typed.
    struct Case {
        Colour colour;
        double radius;
        const char* shown;
    };
    // The field has to show enough digits to read back the same double: 0.1 + 0.2 differs from 0.3
    // and needs 17 digits, 1.0 / 3.0 needs 16. Whole numbers appear without a decimal point.
    const Case cases[] = {
        {{1, 2, 3}, 1.0, "1"},
        {{0, 255, 0}, 0.1 + 0.2, "0.30000000000000004"},
        {{200, 100, 50}, 1.0 / 3.0, "0.3333333333333333"},
        {{255, 255, 255}, 1000.0, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // A new recorder and dialog for each case, so neither counts nor members carry over. The
        // recorder is declared first and so outlives the dialog.
        MessageBoxRecorder boxes;
        CSpherePropDlg dlg;
        setColour(dlg, c.colour);
        dlg.m_radius = c.radius;
        // Copied out during the run, to be compared after the dialog has closed.
        QString shown;
        const int result = runModal(dlg, [&] {
            shown = editOf(dlg, IDC_RADIUS)->text();
            clickButton(dlg, IDOK_BUTTON);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        // Exact equality on purpose: the radius went out as text and came back, and no bit may be
        // lost on the way.
        EXPECT_EQ(dlg.m_radius, c.radius);
        EXPECT_EQ(dlg.m_red, c.colour.red);
        EXPECT_EQ(dlg.m_green, c.colour.green);
        EXPECT_EQ(dlg.m_blue, c.colour.blue);
        EXPECT_EQ(boxes.count(), 0);
    }
}

// A radius longer than its field shows its start: the field opens with its
// cursor at the first character, as a reader reads a number, not scrolled
// to the end of its digits.
TEST_F(SpherePropDlgTest, ALongRadiusShowsItsStart) {
    CSpherePropDlg dlg;
    // 2/11 has no finite binary form and takes 17 digits after the point, which makes the text
    // wider than the field.
    dlg.m_radius = 2.0 / 11.0;
    QString shown;
    // The start values fail the checks below, so steps that did not run cannot pass: the cursor
    // would be -1, and 0 is not greater than 0.
    int cursor = -1, cursorLeft = -1, textWidth = 0, fieldWidth = 0;
    runModal(dlg, [&] {
        QLineEdit* edit = editOf(dlg, IDC_RADIUS);
        shown = edit->text();
        cursor = edit->cursorPosition();
        // The place where the cursor is drawn, in the field's own coordinates. It takes scrolling
        // into account, which cursorPosition() does not.
        cursorLeft = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        textWidth = edit->fontMetrics().horizontalAdvance(shown);
        fieldWidth = edit->width();
        clickButton(dlg, IDCANCEL_BUTTON);
    });
    EXPECT_EQ(shown, "0.18181818181818182");
    // The condition for the rest: if the number fitted, the field would have no reason to scroll
    // and the checks below would prove nothing.
    ASSERT_GT(textWidth, fieldWidth) << "a number longer than its field";
    EXPECT_EQ(cursor, 0);
    // A quarter of the width leaves room for the frame and margin before the first digit.
    EXPECT_LT(cursorLeft, fieldWidth / 4) << "the field shows the first digits";
}

// --- The colour ---

TEST_F(SpherePropDlgTest, OpensWithTheSlidersNumbersAndSwatchOfTheColour) {
    CSpherePropDlg dlg;
    // Three different values, so components swapped anywhere between members, sliders and swatch
    // would show.
    setColour(dlg, {127, 0, 255});
    const int result = runModal(dlg, [&] {
        expectShows(dlg, {127, 0, 255});
        // The swatch fills its frame up to the inset, and not beyond.
        const QImage image = grabClient(dlg);
        const fw::DialogRect s = dlg.swatchRect();
        const QColor colour(127, 0, 255);
        // The right and bottom edges are exclusive: the last painted pixel is at right - 1, bottom
        // - 1, and the pixels at left - 1 and at bottom already lie outside.
        EXPECT_EQ(image.pixelColor(s.left, s.top), colour);
        EXPECT_EQ(image.pixelColor(s.right - 1, s.bottom - 1), colour);
        EXPECT_NE(image.pixelColor(s.left - 1, (s.top + s.bottom) / 2), colour);
        EXPECT_NE(image.pixelColor((s.left + s.right) / 2, s.bottom), colour);
        // The keyboard starts on the red slider.
        EXPECT_EQ(dlg.focusWidget(), sliderOf(dlg, IDC_SLIDER_RED));
        clickButton(dlg, IDOK_BUTTON);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dlg.m_red, 127);
    EXPECT_EQ(dlg.m_green, 0);
    EXPECT_EQ(dlg.m_blue, 255);
}

TEST_F(SpherePropDlgTest, TheSwatchSitsInsideControl102ByItsWidthOver22) {
    CSpherePropDlg dlg;
    runModal(dlg, [&] {
        QWidget* frame = dlg.GetDlgItem(IDC_SWATCH);
        // The steps below use the pointer, so a control that is not found must stop them here.
        ASSERT_NE(frame, nullptr);
        const QRect g = frame->geometry();
        const int inset = g.width() / 22;
        // The edges are left + width and top + height because QRect::right() and bottom() are one
        // less, while a DialogRect ends one past its last pixel.
        EXPECT_EQ(dlg.swatchRect(), (fw::DialogRect{g.left() + inset, g.top() + inset, g.left() + g.width() - inset,
                                                    g.top() + g.height() - inset}));
        clickButton(dlg, IDCANCEL_BUTTON);
    });
}

TEST_F(SpherePropDlgTest, SwatchInsetComesFromTheWidthAlone) {
    struct Case {
        fw::DialogRect frame;
        int inset;
    };
    // Whole division rounds down: 114 / 22 gives 5, 109 / 22 gives 4 and 21 / 22 gives 0. The
    // height has no say, even where the result turns over: the frame from 10 to 11 in height gives
    // top 14 and bottom 7.
    const Case cases[] = {
        {{0, 0, 114, 154}, 5},  {{0, 0, 114, 20}, 5}, {{300, 40, 414, 200}, 5}, {{0, 0, 109, 154}, 4},
        {{10, 10, 119, 11}, 4}, {{0, 0, 22, 100}, 1}, {{0, 0, 21, 100}, 0},
    };
    for (const Case& c : cases) {
        const fw::DialogRect swatch = CSpherePropDlg::SwatchInside(c.frame);
        EXPECT_EQ(swatch, (fw::DialogRect{c.frame.left + c.inset, c.frame.top + c.inset, c.frame.right - c.inset,
                                          c.frame.bottom - c.inset}))
            << "frame " << c.frame.width() << " x " << c.frame.height();
    }
}

TEST_F(SpherePropDlgTest, KeysMoveTheGreenSliderByLinesAndPages) {
    struct Step {
        Qt::Key key;
        int green;
    };
    // Each value follows from the one before, starting at 255. An arrow key moves by 10 and a page
    // key by 50, as in 225 to 175 for PageDown. At either end a further key changes nothing.
    const Step steps[] = {
        {Qt::Key_Left, 245},     {Qt::Key_Left, 235},   {Qt::Key_Down, 225}, {Qt::Key_PageDown, 175},
        {Qt::Key_PageDown, 125}, {Qt::Key_PageUp, 175}, {Qt::Key_Up, 185},   {Qt::Key_Right, 195},
        {Qt::Key_End, 255},      {Qt::Key_Right, 255},  {Qt::Key_Home, 0},   {Qt::Key_Left, 0},
    };
    CSpherePropDlg dlg;
    setColour(dlg, {40, 255, 60});
    runModal(dlg, [&] {
        QAbstractSlider* green = sliderOf(dlg, IDC_SLIDER_GREEN);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.green);
            QTest::keyClick(green, step.key);
            // Red and blue must keep 40 and 60 through each step.
            expectShows(dlg, {40, step.green, 60});
        }
        clickButton(dlg, IDOK_BUTTON);
    });
    EXPECT_EQ(dlg.m_green, 0);
}

TEST_F(SpherePropDlgTest, MovingOneSliderChangesOnlyItsComponent) {
    const int ids[] = {IDC_SLIDER_RED, IDC_SLIDER_GREEN, IDC_SLIDER_BLUE};
    for (int moved = 0; moved < 3; ++moved) {
        SCOPED_TRACE(ids[moved]);
        Colour expected{100, 150, 200};
        // In the same order as ids, so one index picks the slider and the component it must
        // change. For red, 100 becomes 110.
        int* const components[] = {&expected.red, &expected.green, &expected.blue};
        *components[moved] += 10;
        // A new dialog for each slider, so the move before it leaves no trace.
        CSpherePropDlg dlg;
        setColour(dlg, {100, 150, 200});
        const int result = runModal(dlg, [&] {
            QTest::keyClick(sliderOf(dlg, ids[moved]), Qt::Key_Right);
            expectShows(dlg, expected);
            clickButton(dlg, IDOK_BUTTON);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(dlg.m_red, expected.red);
        EXPECT_EQ(dlg.m_green, expected.green);
        EXPECT_EQ(dlg.m_blue, expected.blue);
    }
}

TEST_F(SpherePropDlgTest, ClicksInTheChannelMoveByAPage) {
    CSpherePropDlg dlg;
    setColour(dlg, {100, 0, 0});
    runModal(dlg, [&] {
        QAbstractSlider* red = sliderOf(dlg, IDC_SLIDER_RED);
        // Two pixels in from either end of the slider, clear of the thumb, which stands between
        // them at 50, 100 and 150 alike.
        const QPoint nearStart(2, red->height() / 2);
        const QPoint nearEnd(red->width() - 3, red->height() / 2);
        QTest::mouseClick(red, Qt::LeftButton, {}, nearStart);
        expectShows(dlg, {50, 0, 0});
        // The clicks go 100, 50, 100, 150: one page of 50 towards the click each time, not a jump
        // to the place clicked.
        QTest::mouseClick(red, Qt::LeftButton, {}, nearEnd);
        expectShows(dlg, {100, 0, 0});
        QTest::mouseClick(red, Qt::LeftButton, {}, nearEnd);
        expectShows(dlg, {150, 0, 0});
        clickButton(dlg, IDOK_BUTTON);
    });
    EXPECT_EQ(dlg.m_red, 150);
}

TEST_F(SpherePropDlgTest, TheSwatchAndNumberFollowTheThumbWhileItIsDragged) {
    CSpherePropDlg dlg;
    setColour(dlg, {0, 0, 128});
    runModal(dlg, [&] {
        QAbstractSlider* blue = sliderOf(dlg, IDC_SLIDER_BLUE);
        const QRect handle = sliderHandleRect(blue);
        ASSERT_TRUE(handle.isValid());

        // The press has to land on the thumb itself, since a click beside it moves by a page and
        // starts no drag.
        QPoint at = handle.center();
        QTest::mousePress(blue, Qt::LeftButton, {}, at);
        int last = blue->sliderPosition();
        for (int step = 0; step < 4; ++step) {
            // The offsets add up, so the thumb goes 32 pixels to the left in four moves.
            at += QPoint(-8, 0);
            QTest::mouseMove(blue, at);
            ASSERT_TRUE(blue->isSliderDown());
            // Compared with the last position and not with fixed numbers, since the value per
            // pixel depends on the slider's width.
            EXPECT_LT(blue->sliderPosition(), last);
            last = blue->sliderPosition();
            // value() must equal the thumb's position here, so the slider has to report its
            // changes during the drag and not just on release.
            expectShows(dlg, {0, 0, last});
        }
        QTest::mouseRelease(blue, Qt::LeftButton, {}, at);
        // Letting go keeps the last position.
        expectShows(dlg, {0, 0, last});
        clickButton(dlg, IDOK_BUTTON);
    });
    EXPECT_LT(dlg.m_blue, 128);
}

TEST_F(SpherePropDlgTest, ColoursOutsideTheRangeGoToTheNearerEnd) {
    struct Case {
        int given;
        int clamped;
    };
    // One step beyond each end and a larger distance, so the clamp is tested right at its edge.
    const Case cases[] = {{300, 255}, {-20, 0}, {256, 255}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        CSpherePropDlg dlg;
        setColour(dlg, {c.given, 0, 0});
        const int result = runModal(dlg, [&] {
            // The clamping is done by the time the dialog is up, before a slider is moved.
            expectShows(dlg, {c.clamped, 0, 0});
            clickButton(dlg, IDOK_BUTTON);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(dlg.m_red, c.clamped);
    }
}

// The caller's side: one value in, one value out, through the members the
// sliders and the field are bound to; a component outside the range comes
// back clamped, a moved slider with its new position.
TEST_F(SpherePropDlgTest, TakesAndGivesOneValueOfTheSpheresProperties) {
    CSpherePropDlg dlg;
    dlg.SetProperties({300, 20, -4, 2.5});
    // SetProperties stores the values unchanged; the clamping to 0 to 255 comes with the run.
    EXPECT_EQ(dlg.Properties(), (SphereProperties{300, 20, -4, 2.5})) << "as given, before the run";
    const int result = runModal(dlg, [&] {
        expectShows(dlg, {255, 20, 0});
        EXPECT_EQ(editOf(dlg, IDC_RADIUS)->text(), QStringLiteral("2.5"));
        QTest::keyClick(sliderOf(dlg, IDC_SLIDER_GREEN), Qt::Key_Right);
        typeInto(editOf(dlg, IDC_RADIUS), QStringLiteral("7.25"));
        clickButton(dlg, IDOK_BUTTON);
    });
    EXPECT_EQ(result, 1);
    // Red and blue come back clamped though their sliders were not touched, green is 20 plus one
    // line of 10, and the radius is the typed one.
    EXPECT_EQ(dlg.Properties(), (SphereProperties{255, 30, 0, 7.25}));
}

// Opened with nothing set, the dialog shows green and a radius of 1, and OK
// gives them back.
TEST_F(SpherePropDlgTest, OpenedWithNothingSetShowsGreenAndRadiusOne) {
    CSpherePropDlg dlg;
    QString radius;
    const int result = runModal(dlg, [&] {
        expectShows(dlg, {0, 255, 0});
        radius = editOf(dlg, IDC_RADIUS)->text();
        clickButton(dlg, IDOK_BUTTON);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(radius, "1");
    EXPECT_EQ(dlg.m_radius, 1.0);
    // The default is checked after OK as well, so the values shown are also the ones handed back.
    EXPECT_EQ(dlg.m_green, 255);
}

}  // namespace
