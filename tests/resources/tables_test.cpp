// The resource tables as the framework will read them: every command a menu,
// key or button carries has its prompt, every key text means one key, and the
// strings other code depends on read exactly as it expects.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "resources/resources.h"

namespace {

const fw::ResourceTables& tables() { return veltraneResources(); }

// Null for an unknown id, so a test can tell a string that is not there from an empty one. The
// first entry with the id wins, which is why the ids must be unique.
const char* stringText(int id) {
    for (const fw::StringResource& s : tables().strings)
        if (s.id == id) return s.text;
    return nullptr;
}

// Points into the tables, or is null when no menu has the id.
const fw::MenuResource* menu(int id) {
    for (const fw::MenuResource& m : tables().menus)
        if (m.id == id) return &m;
    return nullptr;
}

// Returns a reference, so the stand-by for a table that is not found has to be static. It has no
// entries and a loop over it checks nothing; the tests therefore also require entries or count
// what they found.
const fw::AcceleratorResource& mainFrameKeys() {
    for (const fw::AcceleratorResource& a : tables().accelerators)
        if (a.id == IDR_MAINFRAME) return a;
    static const fw::AcceleratorResource none{0, {}};
    return none;
}

// The portable form uses the same key names in every language. A text with a comma gives a
// sequence of several keys, and an unreadable one may give none, so callers check the count before
// taking the first.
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

TEST(StringTable, TextsOtherCodeReliesOn) {
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {IDS_APP_TITLE, "Veltrane"},
        {IDR_MAINFRAME, "Veltrane"},
        {IDR_VELTRANETYPE, "\nVeltrane\nVeltrane\nVeltrane Files (*.vlt)\n.vlt\nVeltrane.Document\nVeltrane.Document"},
        {ID_EDIT_PROPERTIES, "Change Sphere Properties"},
        {IDS_IDLEMESSAGE, "Ready"},
        {ID_INDICATOR_CAPS, "CAP"},
        {ID_INDICATOR_NUM, "NUM"},
        {ID_INDICATOR_SCRL, "SCRL"},
    };
    for (const Case& c : cases) {
        const char* text = stringText(c.id);
        // Stops with the string's id when there is no such string, apart from the case where the
        // wording differs.
        ASSERT_NE(text, nullptr) << "string " << c.id;
        EXPECT_STREQ(text, c.text) << "string " << c.id;
    }
}

TEST(StringTable, DocumentTypeStringHasItsSevenFields) {
    // An unknown id gives an empty text here, which splits into one field and fails the count
    // below before any field is indexed. Six newlines make the seven fields.
    const QStringList fields = QString::fromUtf8(stringText(IDR_VELTRANETYPE)).split('\n');
    ASSERT_EQ(fields.size(), 7);
    EXPECT_TRUE(fields[0].isEmpty());
    // The filter names the extension that the filter extension field gives.
    EXPECT_TRUE(fields[3].contains("*" + fields[4])) << fields[3].toStdString();
}

TEST(StringTable, EveryRecentFileSlotHasAPrompt) {
    // Walks the ids as one unbroken range, both ends included, so every number between the first
    // and the last slot needs its string.
    for (int id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_LAST; ++id) {
        const char* text = stringText(id);
        ASSERT_NE(text, nullptr) << "recent file " << id;
        EXPECT_STREQ(text, "Open this document") << "recent file " << id;
    }
}

// The printer button's command is the one command that has no prompt.
TEST(Commands, EveryCarriedCommandHasAPrompt) {
    // Gathers the commands of menu items, keys and buttons. Popups are left out since they open a
    // menu and send nothing. As a set, it checks a command carried in several places once.
    std::set<int> carried;
    for (const fw::MenuResource& m : tables().menus)
        for (const fw::MenuEntry& e : m.entries)
            if (e.kind == fw::MenuEntryKind::Item) carried.insert(e.id);
    for (const fw::AcceleratorResource& a : tables().accelerators)
        for (const fw::AcceleratorEntry& e : a.entries) carried.insert(e.command);
    for (const fw::ToolBarResource& t : tables().toolbars)
        for (int command : t.commands)
            if (command != ID_SEPARATOR) carried.insert(command);

    // The exception below means something only while a table really carries the print command.
    ASSERT_TRUE(carried.count(ID_FILE_PRINT));
    for (int id : carried) {
        if (id == ID_FILE_PRINT)
            EXPECT_EQ(stringText(id), nullptr) << "the printer command is documented to have no prompt";
        else
            EXPECT_NE(stringText(id), nullptr) << "command " << id << " has no prompt";
    }
}

TEST(Menus, PopupsAreBalancedAndMnemonicsUniquePerLevel) {
    for (int id : {IDR_MAINFRAME, IDR_VELTRANETYPE}) {
        const fw::MenuResource* m = menu(id);
        ASSERT_NE(m, nullptr) << "menu " << id;
        ASSERT_FALSE(m->entries.empty());
        EXPECT_EQ(m->entries.front().kind, fw::MenuEntryKind::Popup) << "a menu bar holds popups";

        // A stack with one set of mnemonics for each open level. The last set belongs to the popup
        // being read, and the first, for the menu bar, stays to the end.
        std::vector<std::set<QChar>> mnemonics(1);
        for (const fw::MenuEntry& e : m->entries) {
            if (e.kind == fw::MenuEntryKind::EndPopup) {
                // Checked before the pop: without the bar's own set, the next use of back() would
                // have nothing to refer to.
                ASSERT_GT(mnemonics.size(), 1u) << "menu " << id << " closes a popup it never opened";
                mnemonics.pop_back();
                continue;
            }
            if (e.kind == fw::MenuEntryKind::Separator) continue;
            ASSERT_NE(e.text, nullptr);
            // Only the part before the tab is the label; the rest is the shortcut text.
            // "&Open\tCtrl+O" leaves "&Open".
            const QString label = QString::fromUtf8(e.text).section('\t', 0, 0);
            const qsizetype amp = label.indexOf('&');
            // Takes the character after the first ampersand, if there is one. Lower case makes
            // "&File" and "&find" clash on one level, as they would for someone typing the letter.
            if (amp >= 0 && amp + 1 < label.size()) {
                EXPECT_TRUE(mnemonics.back().insert(label[amp + 1].toLower()).second)
                    << "menu " << id << ": mnemonic of \"" << e.text << "\" is taken";
            }
            // The new level is opened only after the popup's own label is entered, because that
            // label competes with its neighbours and not with its contents.
            if (e.kind == fw::MenuEntryKind::Popup) mnemonics.emplace_back();
        }
        // Every opened popup was closed when just the bar's set is left.
        EXPECT_EQ(mnemonics.size(), 1u) << "menu " << id << " leaves a popup open";
    }
}

TEST(Menus, RecentFilePlaceHolderIsGrayed) {
    for (int id : {IDR_MAINFRAME, IDR_VELTRANETYPE}) {
        int placeHolders = 0;
        for (const fw::MenuEntry& e : menu(id)->entries) {
            if (e.kind != fw::MenuEntryKind::Item) continue;
            // Holds both ways: the place holder must be grayed, and no other item may be.
            EXPECT_EQ(e.grayed, e.id == ID_FILE_MRU_FILE1) << "menu " << id << " item " << e.id;
            placeHolders += e.id == ID_FILE_MRU_FILE1;
        }
        EXPECT_EQ(placeHolders, 1) << "menu " << id;
    }
}

TEST(Accelerators, EveryKeyTextIsOneKeyCombination) {
    // An accelerator table that was not found would otherwise pass, as the loop would have nothing
    // to visit.
    ASSERT_FALSE(mainFrameKeys().entries.empty());
    // Key and modifiers packed in one number, so two spellings of one combination would still
    // count as the same.
    std::set<int> combinations;
    for (const fw::AcceleratorEntry& e : mainFrameKeys().entries) {
        const QKeySequence keys = parsedKeys(e.keys);
        // Must hold before the first key is taken below.
        ASSERT_EQ(keys.count(), 1) << e.keys;
        EXPECT_NE(keys[0].key(), Qt::Key_unknown) << e.keys;
        // Reading the text back shows Qt took every part of it.
        EXPECT_EQ(keys.toString(QKeySequence::PortableText).toStdString(), e.keys);
        EXPECT_TRUE(combinations.insert(keys[0].toCombined()).second) << e.keys << " is bound twice";
    }
}

TEST(Accelerators, KeysWhoseNamesAreEasyToGetWrong) {
    const std::map<std::string, QKeyCombination> expected = {
        {"Alt+Backspace", QKeyCombination(Qt::AltModifier, Qt::Key_Backspace)},
        {"Shift+Del", QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete)},
        {"Ctrl+Ins", QKeyCombination(Qt::ControlModifier, Qt::Key_Insert)},
        {"Shift+Ins", QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert)},
        {"F6", QKeyCombination(Qt::Key_F6)},
        {"Shift+F6", QKeyCombination(Qt::ShiftModifier, Qt::Key_F6)},
    };
    // Counts the table entries that were compared. Without the final check, a key dropped from the
    // table would simply be skipped.
    int found = 0;
    for (const fw::AcceleratorEntry& e : mainFrameKeys().entries) {
        const auto it = expected.find(e.keys);
        if (it == expected.end()) continue;
        ++found;
        EXPECT_EQ(parsedKeys(e.keys)[0], it->second) << e.keys;
    }
    EXPECT_EQ(found, static_cast<int>(expected.size()));
}

// A shortcut shown after the tab of a menu item must be a key that sends that
// item's command.
TEST(Accelerators, MenuShortcutTextsMatchTheKeys) {
    // One command may have several keys, and a menu text may show any one of them.
    std::map<int, std::set<int>> commandKeys;
    for (const fw::AcceleratorEntry& e : mainFrameKeys().entries)
        commandKeys[e.command].insert(parsedKeys(e.keys)[0].toCombined());
    int shown = 0;
    for (const fw::MenuResource& m : tables().menus)
        for (const fw::MenuEntry& e : m.entries) {
            if (e.kind != fw::MenuEntryKind::Item) continue;
            const QString text = QString::fromUtf8(e.text);
            if (!text.contains('\t')) continue;
            ++shown;
            // Everything after the first tab, read by the same rules as the key texts of the
            // table, so that the packed numbers can be compared.
            const QKeySequence keys = QKeySequence::fromString(text.section('\t', 1), QKeySequence::PortableText);
            ASSERT_EQ(keys.count(), 1) << e.text;
            // A command with no key gets an empty set from the lookup, so its shown shortcut fails
            // here.
            EXPECT_TRUE(commandKeys[e.id].count(keys[0].toCombined()))
                << e.text << " names a key that does not send " << e.id;
        }
    // Guards against a pass in which no item had a shortcut text to compare.
    EXPECT_GT(shown, 0);
}

TEST(ToolBar, ButtonsAndBitmapPathAgree) {
    // Other tests take the first toolbar without looking, so there has to be exactly one.
    ASSERT_EQ(tables().toolbars.size(), 1u);
    const fw::ToolBarResource& bar = tables().toolbars.front();
    EXPECT_EQ(bar.id, IDR_MAINFRAME);
    // Compares the characters, since equal literals may have different addresses.
    EXPECT_STREQ(bar.bitmap, veltrane_resources::ToolBarBitmapPath);
    EXPECT_NE(bar.commands.front(), ID_SEPARATOR);
    EXPECT_NE(bar.commands.back(), ID_SEPARATOR);
}

TEST(Version, EveryFieldIsFilledIn) {
    const fw::VersionResource* v = tables().version;
    ASSERT_NE(v, nullptr);
    for (const char* field : {v->fileVersion, v->productVersion, v->companyName, v->fileDescription, v->internalName,
                              v->originalFilename, v->productName, v->legalCopyright}) {
        ASSERT_NE(field, nullptr);
        EXPECT_STRNE(field, "");
    }
    // The file version has four parts separated by dots, as in 1.2.3.4. Only their number is
    // checked, not that they are digits.
    EXPECT_EQ(QString::fromUtf8(v->fileVersion).split('.').size(), 4);
}

TEST(Icons, EachFrameIconHasAPath) {
    EXPECT_STREQ(veltrane_resources::iconPath(IDR_MAINFRAME), veltrane_resources::MainFrameIconPath);
    EXPECT_STREQ(veltrane_resources::iconPath(IDR_VELTRANETYPE), veltrane_resources::DocumentIconPath);
    // An id with no icon gives null rather than some other icon's path.
    EXPECT_EQ(veltrane_resources::iconPath(IDD_ABOUTBOX), nullptr);
}

}  // namespace
