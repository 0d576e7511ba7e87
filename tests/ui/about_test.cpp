/*
 * Checks the About box as a user meets it: what it shows, each way of closing it, and that open
 * documents stay as they were. A modal box holds up the code that opened it, so each test first
 * starts a polling timer, then opens the box. The timer fires inside the box's own event loop,
 * copies what it sees into a `Seen`, and closes the box. Control then returns to the test, which
 * checks the copy.
 */
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "uitestsupport.h"

namespace {

/// What the about box showed while it was up.
struct Seen {
    bool shown = false;
    QString caption;
    QStringList texts;
    bool iconShown = false;
    QString defaultButton;
    bool modal = false;
};

/// Waits for the modal box from inside its own run, looks at it, then ends it by `close`.
void whenBoxIsUp(Seen& seen, std::function<void(QDialog*)> close) {
    QTimer* poll = new QTimer;
    // `seen` is captured by reference, so it must outlive the polling, which ends at the first
    // visible modal dialog.
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, close] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // Stopped before `close` handles events, so no later tick records the box twice;
        // deleteLater because the timer is still emitting its signal.
        poll->stop();
        poll->deleteLater();
        seen.shown = true;
        seen.modal = box->isModal();
        seen.caption = box->windowTitle();
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) seen.texts << label->text();
            if (!label->pixmap().isNull()) seen.iconShown = true;
        }
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->isDefault()) seen.defaultButton = b->text();
        close(box);
    });
    poll->start(20);
}

struct CloseCase {
    const char* name;
    std::function<void(QDialog*)> close;
};

const CloseCase kCloses[] = {
    {"OkButton",
     [](QDialog* box) {
         for (QPushButton* b : box->findChildren<QPushButton*>())
             if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
     }},
    {"EnterKey", [](QDialog* box) { QTest::keyClick(box, Qt::Key_Return); }},
    {"EscapeKey", [](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); }},
    {"CloseBox", [](QDialog* box) { box->close(); }},
};

class AboutBox : public ShellApp, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AboutBox, ShowsItsTextsAndClosingItChangesNoDocument) {
    startFresh();
    // Two documents: one modified, one not.
    frame()->routeCommand(ID_FILE_NEW);
    settle();
    ASSERT_EQ(children().size(), 2u);
    CVeltraneDoc* modified = docOf(children()[0]);
    CVeltraneDoc* clean = docOf(children()[1]);
    modified->SetModifiedFlag(true);
    // Taken after the flag is set, so a redraw caused by the flag cannot count as a change made by
    // the box.
    const QImage before = picture(activeView());

    Seen seen;
    whenBoxIsUp(seen, GetParam().close);
    // From the toolbar, as the user would.
    QTest::mouseClick(button(ID_APP_ABOUT), Qt::LeftButton);
    settle();

    // Fatal, because without a box the other fields hold only their defaults.
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.caption, "About Veltrane");
    // The version line and a second line of text.
    ASSERT_EQ(seen.texts.size(), 2) << seen.texts.join(" | ").toStdString();
    EXPECT_TRUE(seen.texts.contains("Veltrane Version 1.0"));
    EXPECT_TRUE(seen.iconShown);
    EXPECT_EQ(seen.defaultButton, "OK");

    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(modified->IsModified());
    EXPECT_FALSE(clean->IsModified());
    EXPECT_EQ(children().size(), 2u);
    EXPECT_EQ(picture(activeView()), before);
}

// The name ends the test's name, as in `/EscapeKey`, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Shell, AboutBox, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellApp, AboutBoxOpensFromTheHelpMenuWithNoDocument) {
    startFresh();
    closeAllWindows();
    Seen seen;
    whenBoxIsUp(seen, [](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QMenu* help = popupTitled("&Help");
    choose(help, itemOf(help, ID_APP_ABOUT));
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, "About Veltrane");
    EXPECT_TRUE(children().empty());
}

}  // namespace
