// The program's command line: what it is parsed into, and the real program
// printing its help, its version and its usage errors with no display at all,
// and saying why when it finds no display to start on.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <QDir>
#include <cerrno>

#include "childprocess.h"
#include "ui/application/commandline.h"
#include "ui/application/displaycheck.h"

namespace {

using fw::CommandLineInfo;

constexpr int kPatienceMs = 20000;

TEST(CommandLine, ParsesIntoWhatTheProgramDoes) {
    const struct {
        QStringList args;
        CommandLineInfo::Action action;
        const char* fileName;
        const char* error;
    } cases[] = {
        {{}, CommandLineInfo::FileNew, "", ""},
        {{"scene.vlt"}, CommandLineInfo::FileOpen, "scene.vlt", ""},
        {{"--", "-odd name.vlt"}, CommandLineInfo::FileOpen, "-odd name.vlt", ""},
        {{"--help"}, CommandLineInfo::PrintHelp, "", ""},
        {{"-h", "scene.vlt"}, CommandLineInfo::PrintHelp, "", ""},
        {{"--version"}, CommandLineInfo::PrintVersion, "", ""},
        {{"-v"}, CommandLineInfo::PrintVersion, "", ""},
        {{"-v", "scene.vlt"}, CommandLineInfo::PrintVersion, "", ""},
        // Qt's own options are left to Qt, with or without a value.
        {{"-platform", "offscreen", "scene.vlt"}, CommandLineInfo::FileOpen, "scene.vlt", ""},
        {{"scene.vlt", "-style=Fusion", "-reverse"}, CommandLineInfo::FileOpen, "scene.vlt", ""},
        {{"--bogus"}, CommandLineInfo::Invalid, "", "Unknown option 'bogus'."},
        {{"--bogus", "scene.vlt"}, CommandLineInfo::Invalid, "", "Unknown option 'bogus'."},
        {{"-x"}, CommandLineInfo::Invalid, "", "Unknown option 'x'."},
        {{"a.vlt", "b.vlt"}, CommandLineInfo::Invalid, "", "only one file can be named, not 2."},
        {{"-platform"}, CommandLineInfo::Invalid, "", "Missing value after '-platform'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLineInfo info = CommandLineInfo::parse(c.args);
        EXPECT_EQ(info.action, c.action);
        EXPECT_EQ(info.fileName, QString(c.fileName));
        EXPECT_EQ(info.error, QString(c.error));
    }
}

struct ProgramRun {
    int status = -1;
    QByteArray out, err;
};

/// The real program with no display to connect to, or (`display`) the X
/// display named, on the X11 platform that Qt picks by itself.
ProgramRun runWithoutDisplay(const QStringList& args, const QString& display = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (!display.isEmpty()) {
        env.insert("DISPLAY", display);
        env.insert("XAUTHORITY", "/nonexistent");  // no cookie to show a server that asks for one
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(VELTRANE_BINARY, args);
    EXPECT_TRUE(program.waitForFinished(60000));
    ProgramRun r;
    r.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    r.out = program.readAllStandardOutput();
    r.err = program.readAllStandardError();
    return r;
}

TEST(ProgramCommandLine, HelpVersionAndUsageErrorsNeedNoDisplay) {
    const struct {
        QStringList args;
        int status;
        const char* out;   // what standard output starts with
        const char* err;   // what standard error is
    } cases[] = {
        {{"--help"}, 0, "Usage: veltrane [options] [FILE.vlt]\nVeltrane sphere scene editor\n\nOptions:\n", ""},
        {{"-h"}, 0, "Usage: veltrane [options] [FILE.vlt]\n", ""},
        {{"--version"}, 0, "Veltrane 1.0.0.1\n", ""},
        {{"-v"}, 0, "Veltrane 1.0.0.1\n", ""},
        {{"--bogus"}, 2, "",
         "veltrane: Unknown option 'bogus'.\nUsage: veltrane [options] [FILE.vlt]\nRun 'veltrane --help' for its options.\n"},
        {{"one.vlt", "two.vlt"}, 2, "",
         "veltrane: only one file can be named, not 2.\nUsage: veltrane [options] [FILE.vlt]\n"
         "Run 'veltrane --help' for its options.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun r = runWithoutDisplay(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
        if (*c.out) {
            EXPECT_GT(r.out.count('\n'), 2);
        } else {
            EXPECT_TRUE(r.out.isEmpty());
        }
        EXPECT_EQ(r.err, QByteArray(c.err));
    }
    // The help lists each option with what it does.
    const QByteArray help = runWithoutDisplay({"--help"}).out;
    EXPECT_TRUE(help.contains("\n  -h, --help     Shows this help and exits.\n")) << help.toStdString();
    EXPECT_TRUE(help.contains("\n  -v, --version  Prints the version and exits.\n")) << help.toStdString();
}

// Without a display a start says so in one line and ends with 1, for no
// display named, a display nobody serves and a server that refuses.
TEST(ProgramCommandLine, WithoutADisplayAStartSaysWhyAndEndsWithOne) {
    // A display number that no server here has taken.
    int unserved = 900;
    while (unserved < 999 && (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unserved)) ||
                              QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(unserved))))
        ++unserved;
    // A server that lets in only those with its cookie.
    QTemporaryDir dir;
    const QString cookies = dir.filePath("cookies");
    ASSERT_EQ(QProcess::execute("xauth", {"-q", "-f", cookies, "add", ":0", ".", "0123456789abcdef0123456789abcdef"}), 0);
    QProcess server;
    server.start("Xvfb", {"-displayfd", "1", "-auth", cookies, "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted());
    // It writes its display number once it is ready.
    QByteArray number;
    while (!number.endsWith('\n') && server.waitForReadyRead(kPatienceMs)) number += server.readAllStandardOutput();
    ASSERT_TRUE(number.endsWith('\n')) << "the X server did not start";
    const QString refusing = ":" + QString::fromLatin1(number.trimmed());

    const struct {
        QString display;
        QStringList args;
        QString reason;
    } cases[] = {
        {{}, {}, "\"\": no display is named (DISPLAY is not set)"},
        {{}, {"scene.vlt"}, "\"\": no display is named (DISPLAY is not set)"},
        {QStringLiteral(":%1").arg(unserved), {}, QStringLiteral("\":%1\": Connection refused").arg(unserved)},
        {refusing, {}, "\"" + refusing + "\": the X server refused the connection (not authorized?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        const ProgramRun r = runWithoutDisplay(c.args, c.display);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty());
        // The X library may say the server's own words first, on a line of their own.
        EXPECT_TRUE(r.err.endsWith(("veltrane: cannot open the display " + c.reason + "\n").toUtf8()))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Reinstalling")) << r.err.toStdString();
    }

    // The check itself, in this process: which platform it leaves to Qt,
    // which display it names, and that a display that answers passes.
    const struct Env {
        const char* name;
        QByteArray saved;
        bool was;
    } names[] = {{"DISPLAY", qgetenv("DISPLAY"), qEnvironmentVariableIsSet("DISPLAY")},
                 {"WAYLAND_DISPLAY", qgetenv("WAYLAND_DISPLAY"), qEnvironmentVariableIsSet("WAYLAND_DISPLAY")},
                 {"QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM"), qEnvironmentVariableIsSet("QT_QPA_PLATFORM")},
                 {"XAUTHORITY", qgetenv("XAUTHORITY"), qEnvironmentVariableIsSet("XAUTHORITY")}};
    const struct {
        const char* platform;
        const char* wayland;
        QString display;
        QStringList args;
        bool answers;
        QString why;
    } checks[] = {
        {"offscreen", "", "", {}, true, ""},
        {"", "wayland-0", "", {}, true, ""},
        {"", "", "", {"-platform", "offscreen"}, true, ""},
        {"xcb", "wayland-0", "", {}, false, "cannot open the display \"\": no display is named (DISPLAY is not set)"},
        {"", "", "", {"-platform", "xcb"}, false, "cannot open the display \"\": no display is named (DISPLAY is not set)"},
        {"", "", "", {"-display", "nonsense"}, false, "cannot open the display \"nonsense\": it is not the name of a display"},
        {"", "", refusing, {}, true, ""},
        {"xcb", "", refusing + ".7", {}, false, "cannot open the display \"" + refusing + ".7\": "},
        {"", "", "", {"scene.vlt", "-platform"}, false, "cannot open the display \"\": no display is named (DISPLAY is not set)"},
    };
    // This time with the server's cookie, for its display.
    ASSERT_EQ(QProcess::execute("xauth", {"-q", "-f", cookies, "add", refusing, ".", "0123456789abcdef0123456789abcdef"}),
              0);
    qputenv("XAUTHORITY", QFile::encodeName(cookies));
    for (const auto& c : checks) {
        SCOPED_TRACE((c.display + " " + c.args.join(' ')).toStdString());
        qputenv("QT_QPA_PLATFORM", c.platform);
        qputenv("WAYLAND_DISPLAY", c.wayland);
        qputenv("DISPLAY", c.display.toLocal8Bit());
        const qsizetype descriptors = QDir("/proc/self/fd").count();
        QString why;
        EXPECT_EQ(fw::displayAnswers(c.args, &why), c.answers);
        // A screen the server lacks fails with the library's reason (or, on a
        // busy machine, a refusal): the display is named either way.
        if (c.display.endsWith(".7")) EXPECT_TRUE(why.startsWith(c.why)) << why.toStdString();
        else EXPECT_EQ(why, c.why);
        EXPECT_EQ(QDir("/proc/self/fd").count(), descriptors) << "a connection was left open";
    }
    for (const Env& e : names) {
        if (e.was) qputenv(e.name, e.saved);
        else qunsetenv(e.name);
    }
    EXPECT_TRUE(testsupport::killChild(server, kPatienceMs));
}

// Why a connection failed, in words: the X library's own reasons, the
// system's where nothing answered, and a refusal otherwise.
TEST(DisplayCheck, SaysWhyAConnectionFailed) {
    const struct {
        int xcbError;
        int connectErrno;
        const char* reason;
    } cases[] = {
        {XCB_CONN_CLOSED_PARSE_ERR, 0, "it is not the name of a display"},
        {XCB_CONN_CLOSED_INVALID_SCREEN, ECONNREFUSED, "the display has no such screen"},
        {XCB_CONN_CLOSED_MEM_INSUFFICIENT, 0, "there is not enough memory"},
        {XCB_CONN_ERROR, ECONNREFUSED, "Connection refused"},
        {XCB_CONN_ERROR, ENOENT, "the X server refused the connection (not authorized?)"},
        {XCB_CONN_ERROR, ETIMEDOUT, "Connection timed out"},
        {XCB_CONN_ERROR, EHOSTUNREACH, "No route to host"},
        {XCB_CONN_ERROR, ENETUNREACH, "Network is unreachable"},
        {XCB_CONN_ERROR, EAGAIN, "the X server refused the connection (not authorized?)"},
        {XCB_CONN_ERROR, 0, "the X server refused the connection (not authorized?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(fw::displayConnectReason(c.xcbError, c.connectErrno), c.reason);
    }
}

}  // namespace
