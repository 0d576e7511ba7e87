// The resource tables as the framework will read them: they hold the listed
// strings, menus, keys and buttons under their numbers (the one place these
// lists are written down in the tests), every command a menu, key or button
// carries has its prompt, and every key text means one key.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "resources/resources.h"

namespace {

// Checks the resource tables in two ways. The first tests look for faults within the tables
// themselves, such as a repeated string number, an unclosed popup or a command without a prompt.
// The ListedTables tests then compare them with the literal lists in namespace listed, which use
// plain numbers, so that a renumbered constant in resource.h fails too. The small lookups below
// return the first entry with a given id, or an empty answer that the tests must check before use.
const fw::ResourceTables& tables() { return veltraneResources(); }

// A null answer means that the number has no string, which the prompt tests use as a result in its
// own right.
const char* stringText(int id) {
    for (const fw::StringResource& s : tables().strings)
        if (s.id == id) return s.text;
    return nullptr;
}

// The pointer goes to the entry in the table itself, so the loop variable must stay a reference; a
// copy would be gone on return.
const fw::MenuResource* menu(int id) {
    for (const fw::MenuResource& m : tables().menus)
        if (m.id == id) return &m;
    return nullptr;
}

const fw::AcceleratorResource& mainFrameKeys() {
    for (const fw::AcceleratorResource& a : tables().accelerators)
        if (a.id == IDR_MAINFRAME) return a;
    // The function returns a reference, so even "not found" needs an object that outlives the
    // call. Its id 0 and empty entries make the checks for id 128 and for a filled table fail.
    static const fw::AcceleratorResource none{0, {}};
    return none;
}

// PortableText has the same spelling on every platform and in every language, so a result does not
// depend on the machine that runs the test.
QKeySequence parsedKeys(const char* text) {
    return QKeySequence::fromString(QString::fromUtf8(text), QKeySequence::PortableText);
}

TEST(StringTable, IdsAreUnique) {
    std::set<int> seen;
    for (const fw::StringResource& s : tables().strings) {
        EXPECT_TRUE(seen.insert(s.id).second) << "string " << s.id << " appears twice; the second is never found";
        EXPECT_NE(s.text, nullptr) << "string " << s.id;
    }
}

// The printer button's command is the one command that has no prompt.
TEST(Commands, EveryCarriedCommandHasAPrompt) {
    // A set, since one command often comes from several places: 57600 is in both menus, on Ctrl+N
    // and on the toolbar, yet needs one look for its prompt.
    std::set<int> carried;
    for (const fw::MenuResource& m : tables().menus)
        for (const fw::MenuEntry& e : m.entries)
            if (e.kind == fw::MenuEntryKind::Item) carried.insert(e.id);
    for (const fw::AcceleratorResource& a : tables().accelerators)
        for (const fw::AcceleratorEntry& e : a.entries) carried.insert(e.command);
    // A toolbar keeps its separators in the same list as its commands; left in, they would be
    // looked up as commands without a prompt.
    for (const fw::ToolBarResource& t : tables().toolbars)
        for (int command : t.commands)
            if (command != ID_SEPARATOR) carried.insert(command);

    // Without this the exception below could go untested: if nothing carried the printer command,
    // its branch would not run and nobody would notice.
    ASSERT_TRUE(carried.count(ID_FILE_PRINT));
    for (int id : carried) {
        if (id == ID_FILE_PRINT)
            EXPECT_EQ(stringText(id), nullptr) << "the printer command is documented to have no prompt";
        else
            EXPECT_NE(stringText(id), nullptr) << "command " << id << " has no prompt";
    }
}

// A menu is a flat list in which Popup opens a level and EndPopup closes it. The test walks it
// with a stack of letter sets, one for each open level, so letters clash only among neighbours:
// "&Close" under File and "&Cascade" under Window both use c, but the File set is gone before the
// Window set is made.
TEST(Menus, PopupsAreBalancedAndMnemonicsUniquePerLevel) {
    for (int id : {IDR_MAINFRAME, IDR_VELTRANETYPE}) {
        const fw::MenuResource* m = menu(id);
        ASSERT_NE(m, nullptr) << "menu " << id;
        ASSERT_FALSE(m->entries.empty());
        EXPECT_EQ(m->entries.front().kind, fw::MenuEntryKind::Popup) << "a menu bar holds popups";

        // The one set at the start belongs to the menu bar, so a size of 1 means that no popup is
        // open.
        std::vector<std::set<QChar>> mnemonics(1);
        for (const fw::MenuEntry& e : m->entries) {
            if (e.kind == fw::MenuEntryKind::EndPopup) {
                // This has to stop the test: popping the bar's own set would leave back() with
                // nothing to refer to on the next item.
                ASSERT_GT(mnemonics.size(), 1u) << "menu " << id << " closes a popup it never opened";
                mnemonics.pop_back();
                continue;
            }
            if (e.kind == fw::MenuEntryKind::Separator) continue;
            ASSERT_NE(e.text, nullptr);
            // The shortcut after the tab is cut off first, so that only the label is searched:
            // "&New\tCtrl+N" gives "&New".
            const QString label = QString::fromUtf8(e.text).section('\t', 0, 0);
            const qsizetype amp = label.indexOf('&');
            // A label without an ampersand, such as "Recent File", has no mnemonic and takes no
            // letter. An ampersand at the very end has no letter after it to read.
            if (amp >= 0 && amp + 1 < label.size()) {
                // Letters are compared in lower case, since a mnemonic works whichever case is
                // typed.
                EXPECT_TRUE(mnemonics.back().insert(label[amp + 1].toLower()).second)
                    << "menu " << id << ": mnemonic of \"" << e.text << "\" is taken";
            }
            // The new level is pushed after the popup's own letter has been entered, so "&File"
            // takes f on the bar and not among its own items.
            if (e.kind == fw::MenuEntryKind::Popup) mnemonics.emplace_back();
        }
        EXPECT_EQ(mnemonics.size(), 1u) << "menu " << id << " leaves a popup open";
    }
}

TEST(Accelerators, EveryKeyTextIsOneKeyCombination) {
    ASSERT_FALSE(mainFrameKeys().entries.empty());
    std::set<int> combinations;
    for (const fw::AcceleratorEntry& e : mainFrameKeys().entries) {
        const QKeySequence keys = parsedKeys(e.keys);
        // A text with a comma, such as "Ctrl+K, Ctrl+C", parses as two combinations pressed in
        // turn, and an empty one as none. Exactly one is needed before keys[0] is read.
        ASSERT_EQ(keys.count(), 1) << e.keys;
        EXPECT_NE(keys[0].key(), Qt::Key_unknown) << e.keys;
        // Reading the text back shows Qt took every part of it.
        EXPECT_EQ(keys.toString(QKeySequence::PortableText).toStdString(), e.keys);
        // The combined number holds key and modifiers together. Two keys may send one command, as
        // Ctrl+X and Shift+Delete do, but one key must not stand for two commands.
        EXPECT_TRUE(combinations.insert(keys[0].toCombined()).second) << e.keys << " is bound twice";
    }
}

// A shortcut shown after the tab of a menu item must be a key that sends that
// item's command.
TEST(Accelerators, MenuShortcutTextsMatchTheKeys) {
    // A command can have several keys, 57643 both Ctrl+Z and Alt+Backspace, and the menu may show
    // whichever of them it likes.
    std::map<int, std::set<int>> commandKeys;
    for (const fw::AcceleratorEntry& e : mainFrameKeys().entries)
        commandKeys[e.command].insert(parsedKeys(e.keys)[0].toCombined());
    // Counts the shortcuts compared, so that menus showing none at all fail at the end instead of
    // passing unchecked.
    int shown = 0;
    for (const fw::MenuResource& m : tables().menus)
        for (const fw::MenuEntry& e : m.entries) {
            if (e.kind != fw::MenuEntryKind::Item) continue;
            const QString text = QString::fromUtf8(e.text);
            if (!text.contains('\t')) continue;
            ++shown;
            // Takes what follows the first tab: "&Save\tCtrl+S" gives "Ctrl+S", which must be
            // among the keys of 57603.
            const QKeySequence keys = QKeySequence::fromString(text.section('\t', 1), QKeySequence::PortableText);
            ASSERT_EQ(keys.count(), 1) << e.text;
            // Looking up a command that has no key makes an empty set, so the count is 0 and the
            // check fails as it should.
            EXPECT_TRUE(commandKeys[e.id].count(keys[0].toCombined()))
                << e.text << " names a key that does not send " << e.id;
        }
    EXPECT_GT(shown, 0);
}

// The tables as the program's design lists them, by number and exact text,
// in this one place: what every other test of menus, keys, bars and prompts
// takes from the tables themselves.
namespace listed {

struct String {
    int id;
    const char* text;
};

// One text is shared by the sixteen numbers from kFirstRecentFile to kLastRecentFile, both ends
// included.
constexpr const char* kRecentFile = "Open this document";

// Entries are looked up by number, so their order here is free. The newline within a text is part
// of what is compared. The check goes one way: a string in the table that is not listed here does
// not fail it.
const String kStrings[] = {
    {128, "Veltrane"},
    {129, "\nVeltrane\nVeltrane\nVeltrane Files (*.vlt)\n.vlt\nVeltrane.Document\nVeltrane.Document"},
    {130, "Change Sphere Properties"},
    {57344, "Veltrane"},
    {57345, "Ready"},
    {57600, "Create a new document\nNew"},
    {57601, "Open an existing document\nOpen"},
    {57602, "Close the active document\nClose"},
    {57603, "Save the active document\nSave"},
    {57604, "Save the active document with a new name\nSave As"},
    {57632, "Erase the selection\nErase"},
    {57633, "Erase everything\nErase All"},
    {57634, "Copy the selection and put it on the Clipboard\nCopy"},
    {57635, "Cut the selection and put it on the Clipboard\nCut"},
    {57636, "Find the specified text\nFind"},
    {57637, "Insert Clipboard contents\nPaste"},
    {57640, "Repeat the last action\nRepeat"},
    {57641, "Replace specific text with different text\nReplace"},
    {57642, "Select the entire document\nSelect All"},
    {57643, "Undo the last action\nUndo"},
    {57644, "Redo the previously undone action\nRedo"},
    {57648, "Open another window for the active document\nNew Window"},
    {57649, "Arrange icons at the bottom of the window\nArrange Icons"},
    {57650, "Arrange windows so they overlap\nCascade Windows"},
    {57651, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {57652, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {57653, "Split the active window into panes\nSplit"},
    {57664, "Display program information, version number and copyright\nAbout"},
    {57665, "Quit the application; prompts to save documents\nExit"},
    {57680, "Switch to the next window pane\nNext Pane"},
    {57681, "Switch back to the previous window pane\nPrevious Pane"},
    {59392, "Show or hide the toolbar\nToggle ToolBar"},
    {59393, "Show or hide the status bar\nToggle StatusBar"},
    {59136, "EXT"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    {59140, "OVR"},
    {59141, "REC"},
    {61184, "Change the window size"},
    {61185, "Change the window position"},
    {61186, "Reduce the window to an icon"},
    {61187, "Enlarge the window to full size"},
    {61188, "Switch to the next document window"},
    {61189, "Switch to the previous document window"},
    {61190, "Close the active window and prompts to save the documents"},
    {61202, "Restore the window to normal size"},
    {61203, "Activate Task List"},
    {61215, "Activate this window"},
};
constexpr int kFirstRecentFile = 57616;
constexpr int kLastRecentFile = 57631;
constexpr int kPrint = 57607;   // a button with no prompt

// A menu line: a popup's title, then its items (text, command, grayed);
// a separator is an item without text.
struct Line {
    // The title the line stands under. Popups are not lines of their own, so they are seen only
    // through their items.
    const char* popup;
    const char* text;
    int id;
    bool grayed;
};

// Read each row from left to right, then the next row: the order is compared as well. This menu
// has no Save, Edit or Window lines.
const Line kFrameMenu[] = {
    {"&File", "&New\tCtrl+N", 57600, false},  {"&File", "&Open...\tCtrl+O", 57601, false},
    {"&File", nullptr, 0, false},             {"&File", "Recent File", 57616, true},
    {"&File", nullptr, 0, false},             {"&File", "&Close", 57602, false},
    {"&File", "E&xit", 57665, false},         {"&View", "&Toolbar", 59392, false},
    {"&View", "&Status Bar", 59393, false},   {"&Help", "&About Veltrane...", 57664, false},
};

// "Properties" sends 130, and its prompt is the string listed under the same number.
const Line kDocumentMenu[] = {
    {"&File", "&New\tCtrl+N", 57600, false},   {"&File", "&Open...\tCtrl+O", 57601, false},
    {"&File", "&Close", 57602, false},         {"&File", "&Save\tCtrl+S", 57603, false},
    {"&File", "Save &As...", 57604, false},    {"&File", nullptr, 0, false},
    {"&File", "Recent File", 57616, true},     {"&File", nullptr, 0, false},
    {"&File", "E&xit", 57665, false},          {"&Edit", "Properties", 130, false},
    {"&View", "&Toolbar", 59392, false},       {"&View", "&Status Bar", 59393, false},
    {"&Window", "&New Window", 57648, false},  {"&Window", "&Cascade", 57650, false},
    {"&Window", "&Tile", 57651, false},        {"&Window", "&Arrange Icons", 57649, false},
    {"&Help", "&About Veltrane...", 57664, false},
};

struct Key {
    // Key and modifiers as one value, the type that a parsed key sequence yields, so the two
    // compare directly. F6 alone has no modifier to join and is wrapped by hand.
    QKeyCombination keys;
    int command;
};

// In the order of the table, with one row for each key, so a command with two keys appears twice.
const Key kKeys[] = {
    {Qt::ControlModifier | Qt::Key_N, 57600},     {Qt::ControlModifier | Qt::Key_O, 57601},
    {Qt::ControlModifier | Qt::Key_S, 57603},     {Qt::ControlModifier | Qt::Key_Z, 57643},
    {Qt::ControlModifier | Qt::Key_X, 57635},     {Qt::ControlModifier | Qt::Key_C, 57634},
    {Qt::ControlModifier | Qt::Key_V, 57637},     {Qt::AltModifier | Qt::Key_Backspace, 57643},
    {Qt::ShiftModifier | Qt::Key_Delete, 57635},  {Qt::ControlModifier | Qt::Key_Insert, 57634},
    {Qt::ShiftModifier | Qt::Key_Insert, 57637},  {QKeyCombination(Qt::Key_F6), 57680},
    {Qt::ShiftModifier | Qt::Key_F6, 57681},
};

// The zeros part the buttons into groups and count in the comparison: eight entries, six of them
// commands.
constexpr int kButtons[] = {57600, 57601, 57603, 0, 130, 0, 57607, 57664};

}  // namespace listed

TEST(ListedTables, TheStringTableHoldsEveryListedTextUnderItsNumber) {
    for (const listed::String& s : listed::kStrings) {
        SCOPED_TRACE(s.id);
        const char* text = stringText(s.id);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, s.text);
    }
    // No null check is needed here: EXPECT_STREQ takes a null pointer and reports it as different
    // from the text.
    for (int id = listed::kFirstRecentFile; id <= listed::kLastRecentFile; ++id)
        EXPECT_STREQ(stringText(id), listed::kRecentFile) << "recent file " << id;
    EXPECT_EQ(stringText(listed::kPrint), nullptr) << "the printer's command has no prompt";
}

TEST(ListedTables, EachMenuHoldsItsListedLinesInOrder) {
    // A span only points at its lines, which is fine here because the listed arrays live as long
    // as the program.
    const struct {
        int id;
        std::span<const listed::Line> lines;
    } menus[] = {{128, listed::kFrameMenu}, {129, listed::kDocumentMenu}};
    for (const auto& m : menus) {
        SCOPED_TRACE(m.id);
        const fw::MenuResource* resource = menu(m.id);
        ASSERT_NE(resource, nullptr);
        std::vector<listed::Line> lines;
        // The title of the latest popup, given to each line that follows until the next popup
        // replaces it.
        const char* popup = nullptr;
        for (const fw::MenuEntry& e : resource->entries) {
            if (e.kind == fw::MenuEntryKind::Popup) popup = e.text;
            if (e.kind == fw::MenuEntryKind::Item) lines.push_back({popup, e.text, e.id, e.grayed});
            if (e.kind == fw::MenuEntryKind::Separator) lines.push_back({popup, nullptr, 0, e.grayed});
        }
        // Both lists are indexed together below, so a difference in length must end the test
        // before one is read past its end.
        ASSERT_EQ(lines.size(), m.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_STREQ(lines[i].popup, m.lines[i].popup);
            // For a separator both texts are null, which EXPECT_STREQ counts as equal.
            EXPECT_STREQ(lines[i].text, m.lines[i].text);
            EXPECT_EQ(lines[i].id, m.lines[i].id);
            EXPECT_EQ(lines[i].grayed, m.lines[i].grayed);
        }
    }
}

TEST(ListedTables, TheKeysSendTheListedCommandsInOrder) {
    const fw::AcceleratorResource& keys = mainFrameKeys();
    // Fails at once when mainFrameKeys() found no table, since its substitute has the id 0.
    ASSERT_EQ(keys.id, 128);
    ASSERT_EQ(keys.entries.size(), std::size(listed::kKeys));
    for (std::size_t i = 0; i < keys.entries.size(); ++i) {
        SCOPED_TRACE(keys.entries[i].keys);
        // Compared as parsed keys, not as text; the spelling is held by
        // EveryKeyTextIsOneKeyCombination.
        EXPECT_EQ(parsedKeys(keys.entries[i].keys)[0], listed::kKeys[i].keys);
        EXPECT_EQ(keys.entries[i].command, listed::kKeys[i].command);
    }
    EXPECT_EQ(tables().accelerators.size(), 1u) << "one table serves with and without a document";
}

TEST(ListedTables, TheToolbarHoldsTheListedButtonsInOrder) {
    // front() on an empty list is undefined, so the size has to be certain first.
    ASSERT_EQ(tables().toolbars.size(), 1u);
    const fw::ToolBarResource& bar = tables().toolbars.front();
    EXPECT_EQ(bar.id, 128);
    EXPECT_EQ(bar.version, 1);
    EXPECT_EQ(bar.buttonWidth, 16);
    EXPECT_EQ(bar.buttonHeight, 15);
    EXPECT_STREQ(bar.bitmap, veltrane_resources::ToolBarBitmapPath);
    // Both sides are copied into vectors so that length, order and values are compared at once,
    // and a failure prints the two lists in full.
    EXPECT_EQ(std::vector<int>(bar.commands.begin(), bar.commands.end()),
              std::vector<int>(std::begin(listed::kButtons), std::end(listed::kButtons)));
}

TEST(Version, EveryFieldIsFilledIn) {
    const fw::VersionResource* v = tables().version;
    ASSERT_NE(v, nullptr);
    for (const char* field : {v->fileVersion, v->productVersion, v->companyName, v->fileDescription, v->internalName,
                              v->originalFilename, v->productName, v->legalCopyright}) {
        // EXPECT_STRNE alone would let a null through, as null counts as different from the empty
        // text.
        ASSERT_NE(field, nullptr);
        EXPECT_STRNE(field, "");
    }
    EXPECT_EQ(QString::fromUtf8(v->fileVersion).split('.').size(), 4);
}

TEST(Icons, EachFrameIconHasAPath) {
    EXPECT_STREQ(veltrane_resources::iconPath(IDR_MAINFRAME), veltrane_resources::MainFrameIconPath);
    EXPECT_STREQ(veltrane_resources::iconPath(IDR_VELTRANETYPE), veltrane_resources::DocumentIconPath);
    // An id that belongs to a dialog and not to a frame gives null, not some default icon.
    EXPECT_EQ(veltrane_resources::iconPath(IDD_ABOUTBOX), nullptr);
}

}  // namespace
