#include <QAccessible>
#include <QFile>
#include <QShortcut>
#include <QTemporaryDir>

#include "core/notice.h"
#include "core/resourcetypes.h"
#include "filenameanswers.h"
#include "resources/resources.h"
#include "ui/documents/doctemplate.h"
#include "ui/dialogs/messagebox.h"
#include "uitestsupport.h"

namespace {

// One line of a menu as the user sees it: popup title, item text (null for a
// separator), command id and whether it is enabled.
struct MenuLine {
    const char* popup;
    const char* text;
    int id;
    // Compared with the live action for real items. A separator holds false here, and its enabled
    // state is not looked at.
    bool enabled;
};

// The menu of a resource table, each line enabled unless grayed there or, with
// no document open, Close, which then has nothing to close. (What the tables
// hold is checked against the lists in tests/resources/tables_test.cpp.)
std::vector<MenuLine> linesOf(int resourceId, bool withDocument) {
    std::vector<MenuLine> lines;
    const fw::MenuResource* resource = fw::findMenu(resourceId);
    if (!resource) return lines;
    const char* popup = nullptr;
    for (const fw::MenuEntry& e : resource->entries) {
        if (e.kind == fw::MenuEntryKind::Popup) popup = e.text;
        if (e.kind == fw::MenuEntryKind::Item)
            lines.push_back({popup, e.text, e.id, !e.grayed && (withDocument || e.id != ID_FILE_CLOSE)});
        if (e.kind == fw::MenuEntryKind::Separator) lines.push_back({popup, nullptr, 0, false});
    }
    return lines;
}

struct MenuCase {
    const char* name;
    int resourceId;
    bool withDocument;
};

const MenuCase kMenuCases[] = {
    {"FrameMenuWithoutDocument", IDR_MAINFRAME, false},
    {"DocumentMenuWithDocument", IDR_VELTRANETYPE, true},
};

class Menus : public ShellApp, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(Menus, EveryItemHasItsTextIdPositionAndEnabledState) {
    const MenuCase& c = GetParam();
    startFresh();
    if (!c.withDocument) closeAllWindows();
    ASSERT_EQ(children().empty(), !c.withDocument);
    const std::vector<MenuLine> lines = linesOf(c.resourceId, c.withDocument);
    ASSERT_FALSE(lines.empty());

    // The menu bar shows the popups in order, and each popup its lines.
    std::vector<QString> titles;
    for (const MenuLine& line : lines)
        if (titles.empty() || titles.back() != line.popup) titles.push_back(line.popup);
    const auto shown = popups();
    ASSERT_EQ(shown.size(), titles.size());
    std::size_t next = 0;
    for (std::size_t p = 0; p < shown.size(); ++p) {
        QMenu* menu = shown[p];
        EXPECT_EQ(menu->title(), titles[p]);
        openPopup(menu);
        const auto items = entries(menu);
        std::size_t position = 0;
        for (; next < lines.size() && titles[p] == lines[next].popup; ++next, ++position) {
            const MenuLine& line = lines[next];
            ASSERT_LT(position, items.size()) << line.popup << " " << position;
            QAction* item = items[position];
            SCOPED_TRACE(QStringLiteral("%1 item %2").arg(line.popup).arg(position).toStdString());
            if (!line.text) {
                EXPECT_TRUE(item->isSeparator());
                continue;
            }
            // "&New\tCtrl+N" is the item "&New" with the key Ctrl+N: a
            // screen reader hears the name and the key binding apart.
            const QString shortcut = item->shortcut().toString(QKeySequence::PortableText);
            EXPECT_EQ(shortcut.isEmpty() ? item->text() : item->text() + '\t' + shortcut, QString::fromUtf8(line.text));
            EXPECT_FALSE(item->text().contains('\t'));
            EXPECT_EQ(fw::CommandActions::commandOf(item), line.id);
            EXPECT_EQ(item->isEnabled(), line.enabled);
        }
        // After the Window menu's items come the open windows; nothing else anywhere.
        if (titles[p] == "&Window")
            EXPECT_EQ(items.size(), position + 1 + children().size());
        else
            EXPECT_EQ(items.size(), position);
        closePopups();
    }
}

// The generator turns each case's name into the test suffix, so a failure reads
// FrameMenuWithoutDocument and not an index.
INSTANTIATE_TEST_SUITE_P(Shell, Menus, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return std::string(info.param.name); });

class MenuBehaviour : public ShellApp {};

// The Edit and Window popups are in the document menu and not in the frame menu, so finding them
// or not tells which of the two is in place.
TEST_F(MenuBehaviour, TheMenuFollowsTheActiveWindow) {
    startFresh();
    EXPECT_NE(popupTitled("&Edit"), nullptr);
    EXPECT_NE(popupTitled("&Window"), nullptr);
    closeAllWindows();
    EXPECT_EQ(popupTitled("&Edit"), nullptr);
    EXPECT_EQ(popupTitled("&Window"), nullptr);
    // Looked up after the windows are closed, so this is the Close item of the frame menu, where
    // it is disabled.
    QAction* close = itemOf(popupTitled("&File"), ID_FILE_CLOSE);
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isEnabled());
    // A new document by its menu item brings the document menu back.
    choose(popupTitled("&File"), itemOf(popupTitled("&File"), ID_FILE_NEW));
    ASSERT_EQ(children().size(), 1u);
    EXPECT_NE(popupTitled("&Edit"), nullptr);
}

// An action's command runs only while the route enables it, and every
// action's state follows at once: with no window, Cascade (which the frame
// answers) runs nothing; the toolbar's command hides it and unchecks its item
// before anything else looks.
TEST_F(MenuBehaviour, ActionsRunOnlyEnabledCommandsAndRefreshTheStatesAfter) {
    startFresh();
    closeAllWindows();
    // Commands are dispatched by id here, without a menu, which allows trying Cascade although the
    // frame menu has no such item.
    fw::CommandActions& actions = *frame()->commandActions();
    EXPECT_FALSE(actions.dispatch(ID_WINDOW_CASCADE));
    QAction* toolbarItem = itemOf(popupTitled("&View"), ID_VIEW_TOOLBAR);
    ASSERT_NE(toolbarItem, nullptr);
    // The starting state has to be checked, or the unchecked state below would prove nothing.
    ASSERT_TRUE(toolbarItem->isChecked());
    // No settle() follows: the hidden bar and the cleared check mark must both be there when
    // dispatch() returns.
    EXPECT_TRUE(actions.dispatch(ID_VIEW_TOOLBAR));
    EXPECT_TRUE(toolBar()->isHidden());
    EXPECT_FALSE(toolbarItem->isChecked());
    EXPECT_TRUE(actions.dispatch(ID_FILE_NEW));
    EXPECT_EQ(children().size(), 1u);
}

TEST_F(MenuBehaviour, WindowMenuListsTheWindowsChecksTheActiveOneAndActivatesTheChosen) {
    startFresh();
    // Both commands add a window to the document that startFresh() opened, giving three windows on
    // Veltrane1, numbered :1 to :3.
    frame()->routeCommand(ID_WINDOW_NEW);
    frame()->routeCommand(ID_WINDOW_NEW);
    settle();
    const auto list = children();
    ASSERT_EQ(list.size(), 3u);
    QMenu* window = popupTitled("&Window");
    ASSERT_NE(window, nullptr);
    openPopup(window);
    auto items = entries(window);
    // Four fixed items, one separator and three windows: the window entries begin at index 5.
    ASSERT_EQ(items.size(), 4u + 1u + 3u);
    EXPECT_TRUE(items[4]->isSeparator());
    const char* expected[] = {"&1 Veltrane1:1", "&2 Veltrane1:2", "&3 Veltrane1:3"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[5 + i]->text(), expected[i]);
        EXPECT_EQ(items[5 + i]->isChecked(), list[i] == frame()->activeChild()) << i;
        EXPECT_EQ(items[5 + i]->statusTip(), QString::fromUtf8(fw::findString(IDS_WINDOW_LIST)));
    }
    // If the first window were already active, the click below would show nothing.
    ASSERT_NE(frame()->activeChild(), list[0]);
    // Clicks the popup itself at the place of the first window's entry, so the popup must still be
    // open from openPopup() above.
    QTest::mouseClick(window, Qt::LeftButton, {}, window->actionGeometry(items[5]).center());
    EXPECT_TRUE(guitest::becomes([] { return frame()->activeChild(); }, list[0]));

    // The list follows the windows: one closed, two listed.
    list[2]->close();
    settle();
    openPopup(window);
    // Fetched again because the window entries change with the windows; the earlier vector
    // describes the menu with three windows.
    items = entries(window);
    EXPECT_EQ(items.size(), 4u + 1u + 2u);
    // Index 5 is still the first window, which the click made active; closing the third does not
    // change that.
    EXPECT_TRUE(items[5]->isChecked());
    closePopups();
}

// A changed document's windows carry the mark in their captions, where a
// screen reader hears it too; the main window's title and the Window menu
// name the windows without it.
TEST_F(MenuBehaviour, TheModifiedMarkIsInEachCaptionAndItsAccessibleNameOnly) {
    startFresh();
    frame()->routeCommand(ID_WINDOW_NEW);
    settle();
    fw::Document* doc = frame()->activeDocument();
    ASSERT_NE(doc, nullptr);
    QMenu* window = popupTitled("&Window");
    ASSERT_NE(window, nullptr);
    // The second pass clears the flag on the same windows, so it shows that the mark goes away
    // again as well as that it appears.
    for (const bool modified : {true, false}) {
        SCOPED_TRACE(modified ? "modified" : "saved");
        doc->SetModifiedFlag(modified);
        settle();
        const auto list = children();
        ASSERT_EQ(list.size(), 2u);
        const char* captions[] = {"Veltrane1:1", "Veltrane1:2"};
        for (int i = 0; i < 2; ++i) {
            // For the first window this is "Veltrane1:1*" in the modified pass and "Veltrane1:1"
            // in the saved one. caption() must equal the plain form in both passes, windowTitle()
            // the marked one.
            const QString marked = QString::fromUtf8(captions[i]) + (modified ? "*" : "");
            EXPECT_EQ(list[i]->caption(), captions[i]);
            EXPECT_EQ(list[i]->windowTitle(), marked);
            QAccessibleInterface* named = QAccessible::queryAccessibleInterface(list[i]);
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(named->text(QAccessible::Name), marked);
        }
        // Built from caption(), not windowTitle(), so a mark that slipped into the main title
        // would fail the modified pass.
        EXPECT_EQ(frame()->windowTitle(), "Veltrane - " + frame()->activeChild()->caption());
        openPopup(window);
        const auto items = entries(window);
        ASSERT_EQ(items.size(), 4u + 1u + 2u);
        EXPECT_EQ(items[5]->text(), "&1 Veltrane1:1");
        EXPECT_EQ(items[6]->text(), "&2 Veltrane1:2");
        closePopups();
    }
}

TEST_F(MenuBehaviour, ArrangeIconsLinesUpTheMinimisedWindowsAlongTheBottom) {
    startFresh();
    frame()->routeCommand(ID_WINDOW_NEW);
    frame()->routeCommand(ID_WINDOW_NEW);
    settle();
    auto list = children();
    ASSERT_EQ(list.size(), 3u);
    // Minimises the first and third windows and leaves the second normal, so the test covers both
    // what must move and what must not.
    list[0]->showMinimized();
    list[2]->showMinimized();
    settle();
    // Puts the minimised windows at scattered places, neither starting at the left edge, so the
    // positions checked below can come only from the command.
    list[0]->move(150, 40);
    list[2]->move(10, 90);
    const QRect normal = list[1]->geometry();
    settle();

    QMenu* window = popupTitled("&Window");
    choose(window, itemOf(window, ID_WINDOW_ARRANGE));
    const int bottom = frame()->mdiArea()->viewport()->height();
    // QRect::bottom() is top + height - 1, hence the + 1: in a viewport 600 high, a window
    // touching the lower edge has bottom() 599. The same holds for right() below.
    EXPECT_EQ(list[0]->geometry().bottom() + 1, bottom);
    EXPECT_EQ(list[2]->geometry().bottom() + 1, bottom);
    EXPECT_EQ(list[0]->x(), 0);
    // The windows stand side by side without a gap, in the order of children().
    EXPECT_EQ(list[2]->x(), list[0]->geometry().right() + 1);
    EXPECT_EQ(list[1]->geometry(), normal) << "a window that is not minimised stays where it is";
}

TEST_F(MenuBehaviour, RecentFilesReplaceThePlaceHolderUpToFourAndItComesBackWhenTheyAreGone) {
    startFresh();
    QTemporaryDir dir;
    QString answer;
    // Captures answer by reference, so one installed callback gives a new path each time the loop
    // changes the string.
    guitest::answerFileNames(theApp, [&answer](bool, const QString&) { return answer; });
    QStringList saved;
    for (int i = 1; i <= 5; ++i) {
        // The ampersand in the name is deliberate input: in a menu text a single one would mark a
        // mnemonic.
        answer = dir.filePath(QStringLiteral("scene&%1.vlt").arg(i));
        ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
        // Newest first, the order the menu uses. After five saves the list runs from scene&5 to
        // scene&1, and scene&1 is the one that no longer fits among the four entries.
        saved.prepend(answer);
    }
    // Removed as soon as the saves are done, since the callback refers to a local of this test.
    guitest::answerFileNames(theApp, nullptr);
    QMenu* file = popupTitled("&File");
    openPopup(file);
    auto items = entries(file);
    // New, Open, Close, Save, Save As, separator, four files, separator, Exit.
    ASSERT_EQ(items.size(), 12u);
    for (int i = 0; i < 4; ++i) {
        QString shown = saved[i];
        // Qt shows a doubled ampersand as a literal one, so the first entry's text is "&1 ", the
        // folder, then "/scene&&5.vlt".
        shown.replace("&", "&&");
        EXPECT_EQ(items[6 + i]->text(), QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        // The recent entries take consecutive ids from ID_FILE_MRU_FILE1, so an id minus that base
        // is the index in the list.
        EXPECT_EQ(fw::CommandActions::commandOf(items[6 + i]), ID_FILE_MRU_FILE1 + i);
        EXPECT_TRUE(items[6 + i]->isEnabled());
        EXPECT_EQ(items[6 + i]->statusTip(), "Open this document");
    }
    closePopups();

    // Choosing an entry opens its file.
    closeAllWindows();
    // Offset 2 is the third newest file, saved[2], which is scene&3.
    choose(popupTitled("&File"), itemOf(popupTitled("&File"), ID_FILE_MRU_FILE1 + 2));
    ASSERT_EQ(children().size(), 1u);
    // canonicalFilePath() returns an empty string for a file that does not exist, so this
    // comparison has to come before the files are removed.
    EXPECT_EQ(docOf(children().front())->GetPathName(), QFileInfo(saved[2]).canonicalFilePath());
    closeAllWindows();

    // Files that are gone leave the list when chosen; with none left the
    // grayed place holder is back.
    for (const QString& path : saved) QFile::remove(path);
    // Accepts message boxes as they appear, so that none waits for a user. The watcher that was
    // set before is kept and put back after the loop.
    auto previous = fw::setMessageBoxWatcher([](QMessageBox& box) { box.accept(); });
    // Choosing the first id each time is enough: when an entry goes, the next moves up to that id,
    // so four rounds empty the list.
    for (int i = 0; i < 4; ++i) choose(popupTitled("&File"), itemOf(popupTitled("&File"), ID_FILE_MRU_FILE1));
    fw::setMessageBoxWatcher(previous);
    EXPECT_TRUE(theApp.recentFiles().files().isEmpty());
    // The earlier pointer was taken with a document open. With the windows closed the frame menu
    // is in place, so the popup is looked up again.
    file = popupTitled("&File");
    openPopup(file);
    QAction* placeHolder = itemOf(file, ID_FILE_MRU_FILE1);
    ASSERT_NE(placeHolder, nullptr);
    EXPECT_EQ(placeHolder->text(), "Recent File");
    EXPECT_FALSE(placeHolder->isEnabled());
    closePopups();
}

// Notices reach every listener: one more listener on a document with two
// windows and on the recent files takes nothing from the windows' captions
// or the File menu, and hears each change once.
TEST_F(MenuBehaviour, AnotherListenerTakesNothingFromTheCaptionsOrTheRecentFiles) {
    startFresh();
    ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_NEW));
    settle();
    ASSERT_EQ(children().size(), 2u);
    fw::Document* doc = frame()->activeDocument();
    ASSERT_NE(doc, nullptr);
    // Declared before the subscriptions, so the counters outlive the listeners that refer to them:
    // locals are destroyed in reverse order.
    int documentNotices = 0, recentNotices = 0;
    // The subscription is kept in a local for the length of the test, so the listener is still
    // there for the changes that follow.
    const fw::Notice::Subscription onDocument = doc->stateChanged.listen([&] { ++documentNotices; });
    const fw::Notice::Subscription onRecent = theApp.recentFilesChanged().listen([&] { ++recentNotices; });

    doc->SetModifiedFlag(true);
    // Read without settle(), so the notice must have been delivered by the time SetModifiedFlag()
    // returns.
    EXPECT_EQ(documentNotices, 1);
    for (fw::MdiChild* child : children()) EXPECT_TRUE(child->isWindowModified()) << child->windowTitle().toStdString();

    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("listened.vlt"));
    guitest::answerFileNames(theApp, [&saved](bool, const QString&) { return saved; });
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
    guitest::answerFileNames(theApp, nullptr);
    settle();
    EXPECT_EQ(recentNotices, 1);
    // One notice came from SetModifiedFlag(true) above; the save adds two more.
    EXPECT_EQ(documentNotices, 3) << "the modified flag, then the title";
    QStringList captions;
    for (fw::MdiChild* child : children()) {
        EXPECT_FALSE(child->isWindowModified());
        captions << child->windowTitle();
    }
    // Sorted so that the comparison does not depend on the order of children().
    captions.sort();
    EXPECT_EQ(captions.join(" | ").toStdString(), "listened.vlt:1 | listened.vlt:2");

    QMenu* file = popupTitled("&File");
    openPopup(file);
    QAction* newest = itemOf(file, ID_FILE_MRU_FILE1);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->text().toStdString(), QStringLiteral("&1 %1").arg(saved).toStdString());
    EXPECT_TRUE(newest->isEnabled());
    closePopups();
}

TEST_F(MenuBehaviour, ViewMenuHidesAndShowsEachBarAndChecksItWhileVisible) {
    startFresh();
    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        SCOPED_TRACE(id);
        QWidget* bar = frame()->controlBar(id);
        ASSERT_NE(bar, nullptr);
        // Remembered while the bar is shown, to check later that hiding and showing it brings it
        // back to exactly the same place.
        const QRect where = bar->geometry();
        QMenu* view = popupTitled("&View");
        openPopup(view);
        EXPECT_TRUE(itemOf(view, id)->isChecked());
        closePopups();

        choose(view, itemOf(view, id));
        EXPECT_FALSE(bar->isVisible());
        // The check mark is read with the popup open, as the user would see it.
        openPopup(view);
        EXPECT_FALSE(itemOf(view, id)->isChecked());
        closePopups();

        choose(view, itemOf(view, id));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->geometry(), where);
        openPopup(view);
        EXPECT_TRUE(itemOf(view, id)->isChecked());
        closePopups();
    }
}

// What a file command did: documents, file names asked for (and whether for
// saving), files written.
struct Outcome {
    // Counted after the command. run() starts it with one document open, so 2 means that one was
    // added.
    std::size_t documents = 0;
    // One word per prompt, "save" or "open", in the order asked.
    QStringList asked;
    bool written = false;
    // Compares all three members, which lets a single EXPECT_EQ hold two whole outcomes against
    // each other.
    bool operator==(const Outcome&) const = default;
};

// Holds the bare key; the test adds Ctrl when it presses it.
struct KeyCase {
    const char* name;
    int id;
    Qt::Key key;
};

const KeyCase kFileKeys[] = {
    {"CtrlN", ID_FILE_NEW, Qt::Key_N},
    {"CtrlO", ID_FILE_OPEN, Qt::Key_O},
    {"CtrlS", ID_FILE_SAVE, Qt::Key_S},
};

class FileKeys : public ShellApp, public ::testing::WithParamInterface<KeyCase> {
protected:
    /// Starts afresh, makes one scene file to open, runs the command by
    /// `how` and says what came of it.
    Outcome run(const std::function<void()>& how) {
        startFresh();
        // The folder and its files are deleted when run() returns, so the outcome has to be
        // gathered before then.
        QTemporaryDir dir;
        const QString existing = dir.filePath("existing.vlt");
        const QString target = dir.filePath("target.vlt");
        guitest::answerFileNames(theApp, [&](bool, const QString&) { return existing; });
        // Writes existing.vlt by saving the starting document. Its windows are then closed and a
        // new document made, so the command starts with one unnamed document and a file on disk
        // that is not open.
        frame()->routeCommand(ID_FILE_SAVE_AS);
        closeAllWindows();
        frame()->routeCommand(ID_FILE_NEW);
        settle();

        Outcome outcome;
        // Replaces the set-up callback, so the prompt made while preparing the file is not counted
        // in the outcome.
        guitest::answerFileNames(theApp, [&](bool save, const QString&) {
            outcome.asked << (save ? "save" : "open");
            return save ? target : existing;
        });
        how();
        settle();
        // The callback refers to outcome and both paths, which are locals here, so it must be gone
        // before run() returns.
        guitest::answerFileNames(theApp, nullptr);
        outcome.documents = theApp.docTemplates().front()->documents().size();
        outcome.written = QFile::exists(target);
        // Ends this run completely: the test calls run() twice, and the second must not meet
        // documents or windows of the first.
        theApp.shutdown();
        return outcome;
    }
};

TEST_P(FileKeys, ActExactlyAsTheirMenuItems) {
    const KeyCase& c = GetParam();
    // For Ctrl+N, for instance, both runs should give two documents, no prompts and no file
    // written.
    const Outcome byMenu = run([&] {
        QMenu* file = popupTitled("&File");
        choose(file, itemOf(file, c.id));
    });
    const Outcome byKey = run([&] {
        // Qt matches window shortcuts against the active window, so the main window has to be
        // active before the key is sent.
        activate();
        QTest::keyClick(activeView(), c.key, Qt::ControlModifier);
    });
    // Equality alone would also hold if neither way did anything, so the check below is needed as
    // well.
    EXPECT_EQ(byKey, byMenu);
    // And the command did something.
    EXPECT_TRUE(byKey.documents == 2 || !byKey.asked.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Shell, FileKeys, ::testing::ValuesIn(kFileKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBehaviour, KeysWithoutAHandlerChangeNothing) {
    startFresh();
    // Pairs the key to press with its PortableText spelling, which is how the shortcuts are looked
    // up below.
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* portable;
    };
    const Key keys[] = {
        {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
        {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
        {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
        {Qt::Key_F6, Qt::NoModifier, "F6"},
        {Qt::Key_Backspace, Qt::AltModifier, "Alt+Backspace"},
        {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Del"},
        {Qt::Key_Insert, Qt::ControlModifier, "Ctrl+Ins"},
        {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Ins"},
        {Qt::Key_F6, Qt::ShiftModifier, "Shift+F6"},
    };
    // Every one of them is a key of the frame's table...
    QStringList shortcuts;
    // findChildren() searches the whole tree below the frame, so shortcuts owned by nested widgets
    // are found too.
    for (QShortcut* s : frame()->findChildren<QShortcut*>()) shortcuts << s->key().toString(QKeySequence::PortableText);
    for (const Key& k : keys) EXPECT_TRUE(shortcuts.contains(k.portable)) << k.portable;

    // ...and pressing it leaves the document and its picture as they were.
    activate();
    CVeltraneView* view = activeView();
    CVeltraneDoc* doc = docOf(children().front());
    // Taken once, before the first key, so each later picture is compared with the untouched one
    // and a change by one key cannot become the baseline for the next.
    const QImage before = picture(view);
    for (const Key& k : keys) {
        QTest::keyClick(view, k.key, k.modifiers);
        settle();
        EXPECT_FALSE(doc->IsModified()) << k.portable;
        EXPECT_EQ(children().size(), 1u) << k.portable;
        EXPECT_EQ(picture(view), before) << k.portable;
    }
}

}  // namespace

// The main window's title names the active document once: "Veltrane -
// name" at its normal size, and maximised as the platform's frame shows a
// maximised document window, "Veltrane - [name]" (with the document
// window's own modified mark); the same after the document changes, after
// another window becomes the active one and after the window is restored.
TEST_F(Menus, TheMainTitleNamesTheDocumentOnceMaximisedOrNot) {
    const auto title = [] { return frame()->windowTitle().toStdString(); };
    startFresh();
    frame()->routeCommand(ID_FILE_NEW);
    settle();
    ASSERT_EQ(children().size(), 2u);
    fw::MdiChild* second = children().back();
    ASSERT_EQ(frame()->activeChild(), second);
    EXPECT_EQ(title(), "Veltrane - Veltrane2");

    second->showMaximized();
    settle();
    EXPECT_EQ(title(), "Veltrane - [Veltrane2]");
    docOf(second)->SetModifiedFlag(true);
    settle();
    EXPECT_EQ(title(), "Veltrane - [Veltrane2*]");
    docOf(second)->SetModifiedFlag(false);
    settle();
    EXPECT_EQ(title(), "Veltrane - [Veltrane2]");

    // The next window comes maximised in its turn.
    frame()->mdiArea()->activateNextSubWindow();
    settle();
    ASSERT_EQ(frame()->activeChild(), children().front());
    EXPECT_EQ(title(), "Veltrane - [Veltrane1]");

    children().front()->showNormal();
    settle();
    EXPECT_EQ(title(), "Veltrane - Veltrane1");
}
