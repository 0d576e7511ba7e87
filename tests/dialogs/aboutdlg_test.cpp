// The about box in a real window: what it shows and every way it ends.
#include "dialogs/aboutdlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "dialogtestsupport.h"
#include "resources/resource.h"
#include "ui/controls/dialogunits.h"

using namespace dialogtest;

namespace {

// Each test gives runModal a callback that examines the open dialog and then ends it with a key, a
// button or the close box; the result and the state left behind are checked once runModal has
// returned. The fixture installs the program's resources before each test, and the parameterized
// fixture derives from it so that its cases start the same way.
class AboutDlgTest : public ::testing::Test {
protected:
    void SetUp() override { useProgramResources(); }
};

// The texts of the dialog's labels, sorted.
QStringList labelTexts(const QWidget& dialog) {
    QStringList texts;
    // Labels without text, such as the one carrying the icon, are skipped, and the rest are sorted
    // so that the comparison does not hang on the order of creation.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    texts.sort();
    return texts;
}

TEST_F(AboutDlgTest, ShowsTheCaptionNameVersionAndDefaultOk) {
    // Set up before the run, so that a message box raised at any moment of it would be counted;
    // none may be.
    MessageBoxRecorder boxes;
    CAboutDlg dlg;
    runModal(dlg, [&] {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About Veltrane"));
        EXPECT_EQ(labelTexts(dlg), (QStringList{QStringLiteral("A wire-frame editor of sphere scenes"),
                                                QStringLiteral("Veltrane Version 1.0")}));
        auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK_BUTTON));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(dlg.focusWidget(), ok);
        // The application's icon, at the template's place, as large as an icon is.
        QLabel* icon = nullptr;
        // The icon's label is recognised by its pixmap, since it has no text to find it by.
        for (QLabel* label : dlg.findChildren<QLabel*>())
            if (!label->pixmap().isNull()) icon = label;
        ASSERT_NE(icon, nullptr);
        // The expected place is worked out from the dialog's own font, because the pixels of a
        // dialog unit change with it.
        const fw::DialogBaseUnits units = fw::DialogBaseUnits::of(dlg.font());
        EXPECT_EQ(icon->pos(), QPoint(units.toPixelsX(11), units.toPixelsY(17)));
        // Device-independent size is compared, so the check also holds where the screen is scaled.
        EXPECT_EQ(icon->pixmap().deviceIndependentSize().toSize(), icon->size());
        EXPECT_EQ(icon->width(), dlg.style()->pixelMetric(QStyle::PM_LargeIconSize));
        clickButton(dlg, IDOK_BUTTON);
    });
    EXPECT_EQ(boxes.count(), 0);
}

enum class End { EnterKey, EscapeKey, OkButton, CloseBox };

struct Ending {
    End how;
    int result;
};

class AboutDlgEnds : public AboutDlgTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(AboutDlgEnds, WithTheResultOfTheWay) {
    const Ending& c = GetParam();
    CAboutDlg dlg;
    const int result = runModal(dlg, [&] {
        switch (c.how) {
        case End::EnterKey:
            // Keys go to the control with the focus, so they travel the way a user's key does
            // before they end the dialog.
            QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
            break;
        case End::EscapeKey:
            QTest::keyClick(dlg.focusWidget(), Qt::Key_Escape);
            break;
        case End::OkButton:
            clickButton(dlg, IDOK_BUTTON);
            break;
        case End::CloseBox:
            pressCloseBox(dlg);
            break;
        }
    });
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(dlg.isVisible());
    // The window and its controls are gone with the run.
    EXPECT_EQ(dlg.GetDlgItem(IDOK_BUTTON), nullptr);
}

// Enter must act as OK (1), and the close box as Escape does (2).
INSTANTIATE_TEST_SUITE_P(Ways, AboutDlgEnds,
                         ::testing::Values(Ending{End::EnterKey, 1}, Ending{End::EscapeKey, 2},
                                           Ending{End::OkButton, 1}, Ending{End::CloseBox, 2}));

TEST_F(AboutDlgTest, RunsAgainAfterARun) {
    CAboutDlg dlg;
    // The first run's controls are gone when it ends, so the second has to build its window anew
    // from the same object.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(runModal(dlg, [&] { clickButton(dlg, IDOK_BUTTON); }), 1) << "run " << run;
}

}  // namespace
