// Every key a scene view answers is named where a user looks for it: the
// README's keyboard section, the manual page's KEYBOARD section and the
// view's own help (what a screen reader offers, Shift+F1 shows); and the
// view answers no key that these leave out.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <set>
#include <string>
#include <vector>

#include "core/resourcetypes.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "view/camerakeys.h"
#include "view/spherekeyselection.h"

namespace {

struct NamedKey {
    const char* name;   // as the README, the manual and the help write it
    int key;
    Qt::KeyboardModifiers modifiers;
};

const NamedKey kKeys[] = {
    {"Right", Qt::Key_Right, Qt::NoModifier},        {"Down", Qt::Key_Down, Qt::NoModifier},
    {"Left", Qt::Key_Left, Qt::NoModifier},          {"Up", Qt::Key_Up, Qt::NoModifier},
    {"Home", Qt::Key_Home, Qt::NoModifier},          {"End", Qt::Key_End, Qt::NoModifier},
    {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier}, {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
    {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier},     {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier},
    {"Page Up", Qt::Key_PageUp, Qt::NoModifier},      {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
    {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier},  {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
    {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier},      {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier},
    {"A", Qt::Key_A, Qt::NoModifier},
};

bool answered(int key, Qt::KeyboardModifiers modifiers) {
    return camerakeys::ActionForKey(key, modifiers).kind != camerakeys::Action::Kind::None ||
           spherekeys::StepForKey(key, modifiers) != spherekeys::Step::None;
}

QString readSource(const char* path) {
    QFile f(QString::fromUtf8(VELTRANE_SOURCE_DIR) + '/' + QString::fromUtf8(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(f.readAll());
}

// The text from the line `from` up to the next line starting with `next`.
QString section(const QString& text, const QString& from, const QString& next) {
    const qsizetype start = text.indexOf(from);
    EXPECT_GE(start, 0) << from.toStdString();
    const qsizetype end = text.indexOf('\n' + next, start + from.size());
    return text.mid(start, end < 0 ? -1 : end - start);
}

// `name` stands as a key of its own in `text`: not as part of a longer name
// ("Left" in "Ctrl+Left") nor of a word. A one-letter key counts only where
// the text lists keys, in the form `letterForm` (%1 the letter), since "A"
// also begins sentences.
bool names(const QString& text, const QString& name, const char* letterForm) {
    if (name.size() == 1) return text.contains(QString::fromUtf8(letterForm).arg(name));
    const QRegularExpression alone("(?<![\\w+])" + QRegularExpression::escape(name) + "(?![\\w+])");
    return text.contains(alone);
}

TEST(KeysNamed, EveryNamedKeyIsAnsweredAndNamedInTheReadmeTheManualAndTheHelp) {
    static const bool registered = (initVeltraneResources(), true);
    (void)registered;
    fw::setResources(&veltraneResources());
    const QString readme = section(readSource("README.md"), "### The keyboard", "###");
    const QString manual = section(readSource("packaging/veltrane.h2m"), "[KEYBOARD]", "[");
    const QString help = QString::fromUtf8(fw::findString(IDS_VIEW_HELP));
    ASSERT_FALSE(help.isEmpty());
    for (const NamedKey& k : kKeys) {
        SCOPED_TRACE(k.name);
        const QString name = QString::fromUtf8(k.name);
        EXPECT_TRUE(answered(k.key, k.modifiers)) << "the view answers it";
        EXPECT_TRUE(names(readme, name, "| %1 |")) << "the README's tables name it";
        EXPECT_TRUE(names(manual, name, ".B %1\n")) << "the manual names it";
        EXPECT_TRUE(names(help, name, "; %1 switches")) << "the help names it";
    }
}

// Every key and modifier a keyboard sends, against the list: a key the view
// answers without a name in it would be a key no user learns of.
TEST(KeysNamed, TheViewAnswersNoKeyLeftUnnamed) {
    std::set<std::pair<int, int>> named;
    for (const NamedKey& k : kKeys) named.insert({k.key, int(k.modifiers)});
    std::vector<int> keys;
    for (int key = Qt::Key_Space; key <= Qt::Key_AsciiTilde; ++key) keys.push_back(key);
    for (int key = Qt::Key_Escape; key <= Qt::Key_F35; ++key) keys.push_back(key);
    const Qt::KeyboardModifier single[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier};
    std::vector<Qt::KeyboardModifiers> held = {Qt::NoModifier};
    for (int mask = 1; mask < 16; ++mask) {
        Qt::KeyboardModifiers m;
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i)) m |= single[i];
        held.push_back(m);
    }
    int answeredCount = 0;
    for (int key : keys)
        for (Qt::KeyboardModifiers m : held)
            for (Qt::KeyboardModifiers pad : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
                if (!answered(key, m | pad)) continue;
                ++answeredCount;
                EXPECT_TRUE(named.count({key, int(m)})) << "key " << key << " with modifiers " << int(m);
            }
    // Each named key, from the main keys and from the number pad.
    EXPECT_EQ(answeredCount, 2 * int(std::size(kKeys)));
}

}  // namespace
