// The frames of the dialogs: exactly the buttons their templates' styles
// name. The Properties dialog and the About box have a caption and a system
// menu only (a close box, no minimise or maximise button, no sizing border),
// as have the program's message boxes. What the program asks of the window
// manager is the window's _MOTIF_WM_HINTS (what frame managers read); under
// a real manager (openbox) what it then allows is _NET_WM_ALLOWED_ACTIONS.
// Openbox gives every dialog a minimise button whatever it is asked (its
// frames never let a program take one away), so that one is not asked of it.
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProcess>

#include "dialogs/spherepropdlg.h"
#include "workspacetestsupport.h"

namespace {

// What the window manager lets the user do with a window, by name
// ("_NET_WM_ACTION_CLOSE" ...); empty on a server without a manager.
QStringList allowedActions(WId window) {
    QProcess query;
    query.start("xprop", {"-id", QString::number(window), "_NET_WM_ALLOWED_ACTIONS"});
    query.waitForFinished();
    const QString out = QString::fromUtf8(query.readAllStandardOutput());
    QStringList actions;
    for (const QString& a : out.section('=', 1).split(',', Qt::SkipEmptyParts)) actions << a.trimmed();
    return actions;
}

// The program's request: _MOTIF_WM_HINTS is flags, functions, decorations, ...
struct MotifHints {
    unsigned flags = 0, functions = 0, decorations = 0;
};
MotifHints motifHints(WId window) {
    QProcess query;
    query.start("xprop", {"-id", QString::number(window), "_MOTIF_WM_HINTS"});
    query.waitForFinished();
    const QStringList v = QString::fromUtf8(query.readAllStandardOutput()).section('=', 1).split(',', Qt::SkipEmptyParts);
    MotifHints h;
    if (v.size() >= 3) {
        h.flags = v[0].trimmed().toUInt(nullptr, 16);
        h.functions = v[1].trimmed().toUInt(nullptr, 16);
        h.decorations = v[2].trimmed().toUInt(nullptr, 16);
    }
    return h;
}
// The bits of the Motif hints, as every frame manager reads them.
constexpr unsigned kHasFunctions = 1, kHasDecorations = 2;
constexpr unsigned kFuncAll = 1, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
constexpr unsigned kDecorAll = 1, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32, kDecorMaximize = 64;

enum class Opening { About, Properties, SelectSphere };

class DialogFrames : public WorkspaceApp, public ::testing::WithParamInterface<Opening> {};

TEST_P(DialogFrames, HaveTheButtonsTheirStylesName) {
    const bool managed = !qEnvironmentVariableIsEmpty("VELTRANE_WINDOW_MANAGER");
    start();
    QStringList actions;
    MotifHints hints;
    QString title;
    whenModalAppears([&](QWidget* w) {
        title = w->windowTitle();
        hints = motifHints(w->winId());
        if (managed) guitest::waitUntil([&] { return !(actions = allowedActions(w->winId())).isEmpty(); });
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    switch (GetParam()) {
    case Opening::About: ASSERT_TRUE(frame()->routeCommand(ID_APP_ABOUT)); break;
    case Opening::Properties: {
        CSpherePropDlg dlg;
        dlg.DoModal();
        break;
    }
    case Opening::SelectSphere: ASSERT_TRUE(frame()->routeCommand(ID_EDIT_PROPERTIES)); break;
    }
    settle();
    cancelModalAnswer();
    SCOPED_TRACE(title.toStdString() + ": " + actions.join(' ').toStdString());

    // Asked: a title with its menu and a close box, moved but neither
    // minimised nor maximised.
    ASSERT_EQ(hints.flags & (kHasFunctions | kHasDecorations), kHasFunctions | kHasDecorations);
    EXPECT_EQ(hints.functions & kFuncAll, 0u);
    EXPECT_EQ(hints.functions & (kFuncMove | kFuncClose), kFuncMove | kFuncClose);
    EXPECT_EQ(hints.functions & (kFuncMinimize | kFuncMaximize), 0u);
    EXPECT_EQ(hints.decorations & kDecorAll, 0u);
    EXPECT_EQ(hints.decorations & (kDecorTitle | kDecorMenu), kDecorTitle | kDecorMenu);
    EXPECT_EQ(hints.decorations & (kDecorMinimize | kDecorMaximize), 0u);
    if (!managed) return;

    // Allowed by the manager: moving and closing, no sizing, no maximising.
    ASSERT_FALSE(actions.isEmpty()) << "the window manager said nothing";
    EXPECT_TRUE(actions.contains("_NET_WM_ACTION_CLOSE"));
    EXPECT_TRUE(actions.contains("_NET_WM_ACTION_MOVE"));
    for (const char* absent : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(actions.contains(absent)) << absent;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogFrames,
                         ::testing::Values(Opening::About, Opening::Properties, Opening::SelectSphere),
                         [](const auto& info) {
                             switch (info.param) {
                             case Opening::About: return std::string("About");
                             case Opening::Properties: return std::string("Properties");
                             case Opening::SelectSphere: return std::string("SelectSphere");
                             }
                             return std::string();
                         });

// The frame extents a manager drew around a window: left, right, top, bottom.
QList<int> frameExtents(WId window) {
    QProcess query;
    query.start("xprop", {"-id", QString::number(window), "_NET_FRAME_EXTENTS"});
    query.waitForFinished();
    QList<int> extents;
    for (const QString& v : QString::fromUtf8(query.readAllStandardOutput()).section('=', 1).split(',', Qt::SkipEmptyParts))
        extents << v.trimmed().toInt();
    return extents;
}

// The "Select sphere!" box is wide enough for its title: openbox's title
// bar (its default layout: the icon, the title in a bold 8-point sans font,
// then minimise, maximise and close, each button about as wide as the bar is
// high, with room between them) shows "Veltrane" whole, not cut to "V...",
// which it does in a frame 132 pixels wide.
TEST_F(WorkspaceApp, AMessageBoxIsWideEnoughForItsTitle) {
    if (qEnvironmentVariableIsEmpty("VELTRANE_WINDOW_MANAGER")) GTEST_SKIP() << "title bars come from a window manager";
    start();
    QString title;
    int width = 0;
    QList<int> extents;
    whenModalAppears([&](QWidget* w) {
        title = w->windowTitle();
        guitest::waitUntil([&] { return (extents = frameExtents(w->winId())).size() == 4; });
        width = w->width();
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    ASSERT_TRUE(frame()->routeCommand(ID_EDIT_PROPERTIES));
    settle();
    cancelModalAnswer();
    ASSERT_EQ(title, "Veltrane");
    ASSERT_EQ(extents.size(), 4);
    const int bar = extents[2];
    QFont titleFont("Sans");
    titleFont.setPointSize(8);
    titleFont.setBold(true);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(title) + 6 * bar;
    EXPECT_GE(width + extents[0] + extents[1], needed) << "title bar " << bar << " high";
}

}  // namespace
