#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <thread>

#include "filenameanswers.h"
#include "resources/resources.h"
#include "ui/desktop/desktopintegration.h"
#include "ui/documents/doctemplate.h"
#include "ui/application/singleinstance.h"
#include "childprocess.h"
#include "specialfiles.h"
#include "uitestsupport.h"

namespace {

// A file that cannot be opened reads as an empty array, just like an empty file. Where the
// difference matters, a test checks QFile::exists as well.
QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Data directories of the test's own, in place of the user's and the
/// system's for its life.
class Desktop : public ShellApp {
protected:
    // The variables are replaced before the test body runs, so they are in place when startFresh()
    // or a direct registration looks for the data directories.
    void SetUp() override {
        previous_ = qgetenv("XDG_DATA_HOME");
        previousSystem_ = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
        qputenv("XDG_DATA_DIRS", system_.path().toLocal8Bit());
    }
    void TearDown() override {
        // The base class goes first, while the variables still name the temporary directories, so
        // that whatever the application does on its way out stays inside them.
        ShellApp::TearDown();
        // A variable that was unset before comes back set but empty, which the XDG base directory
        // rules treat as unset.
        qputenv("XDG_DATA_HOME", previous_);
        qputenv("XDG_DATA_DIRS", previousSystem_);
    }
    QString data(const QString& relative) const { return data_.filePath(relative); }
    QString userEntry() const { return data(QStringLiteral("applications/%1.desktop").arg(veltrane_resources::DesktopId)); }
    // By default the registration is for this test executable, which is the running program as far
    // as the start-up code can tell. Tests pass another path to play an older build.
    fw::DesktopRegistration registration(const QString& program = QCoreApplication::applicationFilePath()) const {
        // The template below takes its strings from the resources by id, and some tests build a
        // registration before any startFresh(), so the resources are set up here.
        initVeltraneResources();
        const fw::DocTemplate docTemplate(IDR_VELTRANETYPE, nullptr, nullptr, nullptr);
        return fw::registrationFor(docTemplate, "veltrane", veltrane_resources::DesktopId, program,
                                   veltrane_resources::DesktopEntryPath, ":/desktop/icons");
    }
    /// A system-wide desktop entry, as a package installs it under /usr/share.
    void installSystemEntry(const QString& name, const QString& exec) {
        const QString path = system_.filePath("applications/" + name);
        // The name may hold a folder, as in "vendor/other.desktop", so the entry's own parent
        // directory is made, not just applications/.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The document type stands second in the MimeType list, after text/plain, so a lookup that
        // compared only the first type, or the whole value, would miss this entry.
        f.write(("[Desktop Entry]\nType=Application\nName=Veltrane\nExec=" + exec +
                 "\nMimeType=text/plain;application/x-veltrane-document;\n")
                    .toUtf8());
    }
    /// Every file under the user's data directory, relative to it.
    QStringList userFiles() const {
        // Hidden files and empty directories do not show up here. An empty list therefore means
        // that no ordinary file was written, not that no folder was made.
        QStringList files;
        QDirIterator it(data_.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(data_.path()).relativeFilePath(it.next());
        return files;
    }

    /// Saves the active document under `name` in the test's folder and closes its window.
    QString saveScene(const QString& name) {
        const QString path = files_.filePath(name);
        // The answer stands in for the file dialog, so Save As gets the path without anyone at the
        // screen. It is taken away again right after the command, so later commands do not get
        // this name.
        guitest::answerFileNames(theApp, [path](bool, const QString&) { return path; });
        frame()->routeCommand(ID_FILE_SAVE_AS);
        guitest::answerFileNames(theApp, nullptr);
        // With the window closed, the file is open nowhere, and a test that opens it later can
        // count it as a new child window.
        closeAllWindows();
        return path;
    }

    QTemporaryDir data_;
    QTemporaryDir system_;
    // Kept apart from data_, so that saved scenes do not appear among userFiles().
    QTemporaryDir files_;
    QByteArray previous_, previousSystem_;
};

TEST_F(Desktop, StartUpRegistersTheDocumentTypeUnderTheUsersDataDirectory) {
    startFresh();
    // Everything below looks under data_, so the test stops here if the program settled on another
    // directory.
    ASSERT_EQ(fw::userDataDir(), data_.path());

    // The MIME type, from the document string, is the one the program installs.
    const QString mime = data("mime/packages/veltrane.xml");
    ASSERT_TRUE(QFile::exists(mime));
    EXPECT_EQ(contentsOf(mime), contentsOf(veltrane_resources::MimePackagePath));
    const QString xml = QString::fromUtf8(contentsOf(mime));
    // The comparison above only says that both copies agree. These lines pin down what they say:
    // the type, the file pattern and the description.
    EXPECT_TRUE(xml.contains("type=\"application/x-veltrane-document\""));
    EXPECT_TRUE(xml.contains("<glob pattern=\"*.vlt\"/>"));
    EXPECT_TRUE(xml.contains("<comment>Veltrane scene</comment>"));
    EXPECT_EQ(fw::mimeTypeFor("Veltrane.Document"), veltrane_resources::DocumentMimeType);

    // The desktop entry runs this program on one file of that type.
    const QStringList entry = QString::fromUtf8(contentsOf(userEntry())).split('\n');
    EXPECT_TRUE(entry.contains("[Desktop Entry]"));
    EXPECT_TRUE(entry.contains("Exec=" + QCoreApplication::applicationFilePath() + " %f"));
    EXPECT_TRUE(entry.contains("MimeType=application/x-veltrane-document;"));
    EXPECT_TRUE(entry.contains("Icon=veltrane"));

    // The icons of both, as embedded.
    int icons = 0;
    QDirIterator it(QStringLiteral(":/desktop/icons"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Drops the resource prefix and keeps the rest of the path:
        // ":/desktop/icons/hicolor/48x48/apps/veltrane.png" is expected at
        // "icons/hicolor/48x48/apps/veltrane.png" under the data directory.
        const QString target = data("icons/" + source.mid(QStringLiteral(":/desktop/icons/").size()));
        EXPECT_EQ(contentsOf(target), contentsOf(source)) << target.toStdString();
        ++icons;
    }
    // Without a lower bound, an icon folder missing from the resources would leave the loop with
    // nothing to compare and the test would still pass.
    EXPECT_GE(icons, 5);
    EXPECT_TRUE(QFile::exists(data("icons/hicolor/48x48/apps/veltrane.png")));
    EXPECT_TRUE(QFile::exists(data("icons/hicolor/32x32/mimetypes/application-x-veltrane-document.png")));

    // Where the desktop's tool is installed, its database knows the type.
    if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        // This file is not written by the registration itself: update-mime-database generates it
        // from the package in mime/packages.
        EXPECT_TRUE(QFile::exists(data("mime/application/x-veltrane-document.xml")));
    }
}

TEST_F(Desktop, FilesAreWrittenOnceAndOnlyRewrittenWhenDifferent) {
    startFresh();
    // The start has already registered the same thing in the same place, so the direct call has
    // nothing to write and returns an empty list.
    EXPECT_TRUE(fw::registerDocumentType(registration(), data_.path(), {system_.path()}).isEmpty());

    // A second start finds everything in place and writes nothing.
    // Its time is set far back, so that any rewrite shows in it.
    const QString entry = userEntry();
    const QDateTime written(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        QFile f(entry);
        // ReadWrite keeps the contents, where WriteOnly would empty the file. The entry has to
        // stay as it was, with only its time changed.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    // The application has to be down for the next startFresh() to go through the whole start-up
    // again.
    theApp.shutdown();
    startFresh();
    EXPECT_EQ(QFileInfo(entry).lastModified().toUTC(), written);

    // A file changed by someone else is put right, and only that one.
    {
        QFile f(entry);
        // WriteOnly truncates, so these two lines become the whole entry.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nExec=elsewhere\n");
    }
    // A missing file counts as different too, so one call has both a changed and a missing file to
    // restore.
    QFile::remove(data("icons/hicolor/16x16/apps/veltrane.png"));
    const QStringList again = fw::registerDocumentType(registration(), data_.path(), {system_.path()});
    // The exact list, in order, also shows that the MIME package and the remaining icons were left
    // alone.
    EXPECT_EQ(again, QStringList({entry, data("icons/hicolor/16x16/apps/veltrane.png")}));
    EXPECT_TRUE(QString::fromUtf8(contentsOf(entry)).contains("Exec=" + QCoreApplication::applicationFilePath()));
}

// An installed copy -- an entry for the type in the system's data directories
// that runs this program, or that has the program's desktop id -- is never
// hidden behind a user-level registration: nothing is written.
TEST_F(Desktop, AnInstalledCopyOfThisProgramIsNeverShadowed) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString id = QString(veltrane_resources::DesktopId) + ".desktop";
    // The same program by a bare name, found in $PATH through a symbolic link.
    const QString bin = system_.filePath("bin");
    QDir().mkpath(bin);
    // Finding this program behind "veltrane-linked" takes two steps: the bare name is looked up in
    // $PATH, which gives the link in bin, and the link is then followed to the test executable.
    ASSERT_TRUE(QFile::link(self, bin + "/veltrane-linked"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ":" + path);

    // The first three entries run this program, under its own or another id, by full path, bare
    // name or quoted path. The last runs another program and counts by its id alone.
    const struct {
        const char* name;
        QString entry;
        QString exec;
    } cases[] = {
        {"its own id, this program", id, self + " %f"},
        {"another id, this program by a linked name in $PATH", "vendor/other.desktop", "veltrane-linked %f"},
        {"another id, this program quoted", "quoted.desktop", "\"" + self + "\" %f"},
        {"its own id, another program (run from a build tree)", id, "/usr/bin/veltrane-elsewhere %f"},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must see its own entry only; one left from the case before could be found in
        // its place.
        QDir(system_.path() + "/applications").removeRecursively();
        installSystemEntry(c.entry, c.exec);
        EXPECT_EQ(fw::installedEntry(registration(), {system_.path()}), system_.filePath("applications/" + c.entry));
        if (first) {
            // Through the real start-up.
            startFresh();
            theApp.shutdown();
            first = false;
        } else {
            EXPECT_TRUE(fw::registerDocumentType(registration(), data_.path(), {system_.path()}).isEmpty());
        }
        // The user's directory is not emptied between cases, so a file written in an earlier one
        // would show up here as well.
        EXPECT_EQ(userFiles(), QStringList());
    }
    qputenv("PATH", path);
}

TEST_F(Desktop, OtherProgramsEntriesForTheTypeLeaveTheRegistrationToIt) {
    const QString self = QCoreApplication::applicationFilePath();
    // Each entry fails in one way: it runs another program, does not list the type, is marked
    // Hidden, or has the matching keys only in an action's group.
    const struct {
        const char* name;
        QString entry;
        QString keys;
    } cases[] = {
        {"another program", "viewer.desktop", "Exec=/usr/bin/scene-viewer %f\nMimeType=application/x-veltrane-document;"},
        {"this program for other types", "plain.desktop", "Exec=" + self + " %f\nMimeType=text/plain;"},
        {"this program, hidden", "hidden.desktop",
         "Exec=" + self + " %f\nMimeType=application/x-veltrane-document;\nHidden=true"},
        {"this program in another group", "group.desktop",
         "Exec=/usr/bin/x\n[Desktop Action New]\nExec=" + self + "\nMimeType=application/x-veltrane-document;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(system_.path() + "/applications").removeRecursively();
        // This removes the directory itself, so the registration has to make it again. It also
        // makes the entry new in each case; an unchanged one would not be in the list of written
        // files.
        QDir(data_.path()).removeRecursively();
        QDir().mkpath(system_.path() + "/applications");
        QFile f(system_.filePath("applications/" + c.entry));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[Desktop Entry]\nType=Application\nName=Other\n" + c.keys + "\n").toUtf8());
        // Closing flushes the entry to disk before the registration reads it.
        f.close();
        EXPECT_EQ(fw::installedEntry(registration(), {system_.path()}), QString());
        const QStringList written = fw::registerDocumentType(registration(), data_.path(), {system_.path()});
        EXPECT_TRUE(written.contains(userEntry()));
        EXPECT_TRUE(QString::fromUtf8(contentsOf(userEntry())).contains("Exec=" + self + " %f"));
    }
}

// What the user put in a file's place stays: a named pipe (which would hold
// the start-up, read or written) and a link to a device are left as they are,
// and a socket is not replaced; the other files are written as ever.
TEST_F(Desktop, APipeADeviceOrASocketInAFilesPlaceIsLeftAsItIs) {
    const QString pipe = userEntry();
    const QString link = data("mime/packages/veltrane.xml");
    const QString null = data("null");
    const QString socketName = data("icons/hicolor/48x48/apps/veltrane.png");
    for (const QString& p : {pipe, link, socketName}) QDir().mkpath(QFileInfo(p).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString whyNot = testsupport::makeNode(null, S_IFCHR, testsupport::nullDevice());
    if (!whyNot.isEmpty()) GTEST_SKIP() << whyNot.toStdString();
    ASSERT_TRUE(QFile::link(null, link));
    const testsupport::BoundSocket socket(socketName);
    ASSERT_TRUE(socket.whyNot().isEmpty()) << socket.whyNot().toStdString();

    // On a thread of its own: held by the pipe, it is let go by a reader and
    // a writer of the test's, and fails.
    const auto registerBesideThePipe = [&] {
        std::atomic<bool> done{false};
        QStringList written;
        std::thread registering([&] {
            written = fw::registerDocumentType(registration(), data_.path(), {system_.path()});
            done = true;
        });
        const bool finished = guitest::waitUntil([&] { return done.load(); }, guitest::kPatienceMs);
        while (!done.load()) {
            for (const int flags : {O_RDONLY, O_WRONLY}) {
                const int fd = ::open(QFile::encodeName(pipe).constData(), flags | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            std::this_thread::yield();
        }
        registering.join();
        EXPECT_TRUE(finished) << "the start-up waited on the pipe";
        return written;
    };
    const QStringList written = registerBesideThePipe();

    EXPECT_EQ(testsupport::kindOf(pipe), S_IFIFO);
    EXPECT_EQ(testsupport::kindOf(link), S_IFLNK);
    EXPECT_EQ(testsupport::kindOf(null), S_IFCHR);
    EXPECT_EQ(testsupport::kindOf(socketName), S_IFSOCK);
    EXPECT_FALSE(written.contains(pipe));
    EXPECT_FALSE(written.contains(link));
    EXPECT_FALSE(written.contains(socketName));
    // The icons the user left alone are there.
    EXPECT_TRUE(written.contains(data("icons/hicolor/16x16/apps/veltrane.png"))) << written.join(' ').toStdString();
    EXPECT_EQ(contentsOf(data("icons/hicolor/16x16/apps/veltrane.png")),
              contentsOf(":/desktop/icons/hicolor/16x16/apps/veltrane.png"));

    // Once a copy is installed, the user's entry is read to see whether an
    // earlier start wrote it: a pipe is not.
    installSystemEntry(QString(veltrane_resources::DesktopId) + ".desktop", QCoreApplication::applicationFilePath());
    EXPECT_TRUE(registerBesideThePipe().isEmpty());
    EXPECT_EQ(testsupport::kindOf(pipe), S_IFIFO);
}

TEST_F(Desktop, AUserEntryFromAnOlderBuildTreeIsRewrittenForThisOne) {
    // The space in the path matters: it makes the entry writer put the program in quotes, so the
    // old and the new Exec lines differ in form as well as in path.
    const QString older = "/home/someone/old build/app/veltrane";
    QDir().mkpath(data("applications"));
    {
        QFile f(userEntry());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Made by the same writer as a real registration, so the file is just what a start of that
        // build would have left.
        f.write(fw::desktopEntry(registration(older)));
    }
    // Makes sure the old path really is in the file; otherwise its absence after the start would
    // prove nothing.
    ASSERT_TRUE(contentsOf(userEntry()).contains("Exec=\"" + older.toUtf8() + "\" %f"));
    startFresh();
    const QString entry = QString::fromUtf8(contentsOf(userEntry()));
    EXPECT_TRUE(entry.contains("Exec=" + QCoreApplication::applicationFilePath() + " %f")) << entry.toStdString();
    EXPECT_FALSE(entry.contains(older));
    EXPECT_TRUE(QFile::exists(data("mime/packages/veltrane.xml")));
}

// Once a copy is installed, the entry an earlier start left in the user's
// folder would hide it: it goes, unless the user has edited it.
TEST_F(Desktop, WithAnInstalledCopyAnEarlierUserEntryGoesUnlessEdited) {
    const QString older = "/home/someone/build/app/veltrane";
    installSystemEntry(QString(veltrane_resources::DesktopId) + ".desktop", "/usr/bin/veltrane %f");
    // Both cases start from the same generated bytes. One extra line is enough to make the entry
    // the user's own.
    const struct {
        const char* name;
        QByteArray contents;
        bool kept;
    } cases[] = {
        {"as written", fw::desktopEntry(registration(older)), false},
        {"edited", fw::desktopEntry(registration(older)) + "X-Mine=true\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(data("applications"));
        QFile f(userEntry());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.contents);
        f.close();
        // The list names files written, not files removed, so it is empty even in the case where
        // the old entry is deleted.
        EXPECT_TRUE(fw::registerDocumentType(registration(), data_.path(), {system_.path()}).isEmpty());
        EXPECT_EQ(QFile::exists(userEntry()), c.kept);
        if (c.kept) {
            EXPECT_EQ(contentsOf(userEntry()), c.contents);
        }
    }

    // An entry that a start from a build tree registered, with the desktop's
    // database of it: both forget it once it goes.
    QDir(data_.path()).removeRecursively();
    // Stands in for the system's directory, since system_ still holds the installed entry and
    // would keep the older build from being registered at all.
    const QTemporaryDir nothingInstalled;
    ASSERT_TRUE(fw::registerDocumentType(registration(older), data_.path(), {nothingInstalled.path()}).contains(userEntry()));
    const QString cache = data("applications/mimeinfo.cache");
    const bool databaseTool = !QStandardPaths::findExecutable("update-desktop-database").isEmpty();
    if (databaseTool) {
        // The cache must name the entry first, so that its absence further down is a change.
        ASSERT_TRUE(contentsOf(cache).contains(veltrane_resources::DesktopId));
    }
    EXPECT_TRUE(fw::registerDocumentType(registration(), data_.path(), {system_.path()}).isEmpty());
    EXPECT_FALSE(QFile::exists(userEntry()));
    if (databaseTool) {
        // If the cache file has been removed altogether, it reads as empty and passes too.
        EXPECT_FALSE(contentsOf(cache).contains(veltrane_resources::DesktopId));
    }
}

// A desktop id names the entry's path below applications/ with "-" for "/",
// and only keys of the [Desktop Entry] group count.
TEST_F(Desktop, InstalledEntriesAreFoundByTheirDesktopIdAndTheirOwnGroup) {
    const QString self = QCoreApplication::applicationFilePath();
    fw::DesktopRegistration r = registration(self);
    // The id has a dash of its own, so the place of the folder decides:
    // "org.example.my/app.desktop" becomes "org.example.my-app" and matches, while
    // "org.example/my-app.desktop" becomes "org.example-my-app" and does not.
    r.desktopId = "org.example.my-app";
    // The first two entries run another program, so only the id can match them. The last runs this
    // program under another id, so it would match if keys before the group header counted.
    const struct {
        const char* name;
        QString file;
        QByteArray contents;
        bool installed;
    } cases[] = {
        {"the id in a folder", "org.example.my/app.desktop",
         "[Desktop Entry]\nExec=/usr/bin/other %f\nMimeType=application/x-veltrane-document;\n", true},
        {"another id in a folder", "org.example/my-app.desktop",
         "[Desktop Entry]\nExec=/usr/bin/other %f\nMimeType=application/x-veltrane-document;\n", false},
        {"keys before the group", "before.desktop",
         "Exec=" + self.toUtf8() + " %f\nMimeType=application/x-veltrane-document;\n[Desktop Entry]\nType=Application\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(system_.path() + "/applications").removeRecursively();
        const QString path = system_.filePath("applications/" + c.file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.contents);
        f.close();
        EXPECT_EQ(fw::installedEntry(r, {system_.path()}), c.installed ? path : QString());
    }
}

TEST(DesktopExec, TheProgramOfAnExecLineIsItsFirstWordUnquoted) {
    // Two layers of escaping come off in turn. The fourth line reads "/a/\\"q\\" b" %U in a file:
    // the key's own escaping turns each double backslash into one, then the quoted-word rules turn
    // \" into a plain quote, which leaves /a/"q" b. Outside that, %% stands for one percent sign.
    const struct {
        QString exec;
        QString program;
    } cases[] = {
        {"veltrane %f", "veltrane"},
        {"  /usr/bin/veltrane", "/usr/bin/veltrane"},
        {"\"/opt/my apps/veltrane\" %f", "/opt/my apps/veltrane"},
        {"\"/a/\\\\\"q\\\\\" b\" %U", "/a/\"q\" b"},
        {"/opt/100%%/veltrane %f", "/opt/100%/veltrane"},
        {"/opt/ends/in\\", "/opt/ends/in\\"},   // a last backslash escapes nothing
        {"\"/opt/never closed", "/opt/never closed"},
        {"\"/opt/quoted\\\\", "/opt/quoted\\"},   // a last backslash inside the quotes too
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fw::execProgram(c.exec), c.program) << c.exec.toStdString();
    // Whatever the registration writes reads back as the program it was given.
    for (const QString& program : {QString("/usr/bin/veltrane"), QString("/opt/my apps/100%/veltrane"),
                                   QString("/x/$HOME `y`/a\\b\"c/veltrane")}) {
        fw::DesktopRegistration r;
        r.typeId = "Veltrane.Document";
        r.program = program;
        QString exec;
        for (const QString& line : QString::fromUtf8(fw::desktopEntry(r)).split('\n'))
            if (line.startsWith("Exec=")) exec = line.mid(5);
        EXPECT_EQ(fw::execProgram(exec), program) << exec.toStdString();
    }
}

// The Exec line as the desktop itself reads it: GLib's launcher (gio, what
// GNOME's file manager uses) starts the program the entry names, with the
// file as its one argument, however awkward the program's path. (GLib looks
// for the program before it expands %%, so a path with a % in it is left out.)
TEST(DesktopExec, GLibsLauncherStartsTheProgramTheEntryNamesWithTheFile) {
    const QString gio = QStandardPaths::findExecutable("gio");
    ASSERT_FALSE(gio.isEmpty()) << "gio (libglib2.0-bin) is installed by scripts/setup.sh";
    QTemporaryDir dir;
    const QString file = dir.path() + "/a scene with spaces.vlt";
    // The last name holds a slash and so makes two nested folders, the second with a backslash and
    // a quote in its name.
    for (const QString& sub : {QString("plain"), QString("my apps"), QString("$HOME `y`/a\\b\"c")}) {
        SCOPED_TRACE(sub.toStdString());
        const QString program = dir.path() + "/" + sub + "/veltrane";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
        {
            // Stands in for the program: writes down how it was started.
            QFile script(program);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            // $0 and each argument go on a line of their own. The output is written under another
            // name and then renamed, so the file the test waits for is complete as soon as it
            // exists.
            script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$VELTRANE_TEST_OUT.part\"\n"
                         "mv \"$VELTRANE_TEST_OUT.part\" \"$VELTRANE_TEST_OUT\"\n");
        }
        // A newly written file is not executable. The script was closed at the end of the block
        // above, which matters because Linux refuses to run a file that is still open for writing.
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        fw::DesktopRegistration r;
        r.typeId = "Veltrane.Document";
        r.program = program;
        const QString entry = dir.path() + "/veltrane.desktop";
        {
            QFile f(entry);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(fw::desktopEntry(r));
        }
        const QString out = dir.path() + "/started";
        // The file of the round before would end the wait below at once and be read as this
        // round's result.
        QFile::remove(out);
        QProcess launch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The launched program inherits gio's environment, which tells the script where to write
        // without adding an argument that would spoil the check.
        env.insert("VELTRANE_TEST_OUT", out);
        launch.setProcessEnvironment(env);
        launch.start(gio, {"launch", entry, file});
        ASSERT_TRUE(launch.waitForFinished(guitest::kPatienceMs));
        ASSERT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
        // The end of gio says nothing about how far the program it started has got, so the output
        // is waited for separately.
        ASSERT_TRUE(guitest::waitUntil([&] { return QFileInfo::exists(out); })) << "the program was not started";
        QFile started(out);
        ASSERT_TRUE(started.open(QIODevice::ReadOnly));
        // The comparison is exact: a file name split at its spaces, or an extra argument, would
        // add lines.
        EXPECT_EQ(QString::fromUtf8(started.readAll()), program + "\n" + file + "\n");
    }
}

TEST_F(Desktop, ProgramPathsAreQuotedInTheExecLineWhereNeeded) {
    fw::DesktopRegistration r;
    r.typeId = "Veltrane.Document";
    r.program = "/opt/my apps/100%/veltrane";
    const QString entry = QString::fromUtf8(fw::desktopEntry(r));
    // The space puts the path in quotes, and the percent sign is doubled because a single one
    // would begin a field code. The %f stays outside the quotes so that it is still expanded.
    EXPECT_TRUE(entry.contains("Exec=\"/opt/my apps/100%%/veltrane\" %f")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=application/x-veltrane-document;"));
}

TEST_F(Desktop, AFileDroppedOnTheMainWindowOpensAsADocument) {
    startFresh();
    const QString path = saveScene("dropped.vlt");
    // The count of one after the drop means something only if no window is open before it.
    ASSERT_TRUE(children().empty());

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint where = frame()->mdiArea()->geometry().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame(), &drop);
    settle();
    ASSERT_EQ(children().size(), 1u);
    // The document holds the canonical path, which differs from the one given if the temporary
    // folder is reached through a symbolic link.
    EXPECT_EQ(docOf(children().front())->GetPathName(), QFileInfo(path).canonicalFilePath());

    // Something that is not a file is turned away.
    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(where, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Starts as refused, so that only the window itself could turn it into accepted.
    refused.setAccepted(false);
    QApplication::sendEvent(frame(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

/// Runs the real program and lets this process's event loop run meanwhile,
/// so the instance in here can answer it.
int runProgram(const QStringList& args, QByteArray* out = nullptr, const QProcessEnvironment& env = {}) {
    QProcess program;
    // An empty environment means the child inherits this process's own.
    if (!env.isEmpty()) program.setProcessEnvironment(env);
    program.start(VELTRANE_BINARY, args);
    if (!program.waitForStarted()) return -1;
    if (!guitest::waitUntil([&] { return program.state() == QProcess::NotRunning; })) {
        testsupport::killChild(program);
        return -2;
    }
    // Read only after the program has ended, so the output is complete.
    if (out) *out = program.readAllStandardOutput();
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -3;
}

TEST_F(Desktop, ASecondStartHandsItsFileToTheRunningInstanceAndEnds) {
    startFresh();
    const QString path = saveScene("handed.vlt");
    ASSERT_TRUE(children().empty());
    // The socket is this user's alone.
    const QFileInfo socket(fw::SingleInstance::socketPath(theApp.appName()));
    ASSERT_TRUE(socket.exists());
    EXPECT_TRUE(socket.absolutePath() == qEnvironmentVariable("XDG_RUNTIME_DIR"));
    // Masks out the owner's bits: whatever is left would be access for the group or for others.
    EXPECT_EQ(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    EXPECT_EQ(runProgram({path}), 0);
    // The second program may end before this process has handled its request, so the window is
    // waited for rather than expected at once.
    EXPECT_TRUE(guitest::becomes([] { return children().size(); }, std::size_t(1)));
    EXPECT_EQ(docOf(children().front())->GetPathName(), QFileInfo(path).canonicalFilePath());
    EXPECT_TRUE(frame()->isVisible());
}

TEST(ProgramVersion, PrintsTheVersionBlockWithoutADisplayAndEndsWithStatusZero) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both variables gone, a program that tried to open a window before printing would have
    // no display to connect to.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    QByteArray out;
    ASSERT_EQ(runProgram({"--version"}, &out, env), 0);
    const QString text = QString::fromUtf8(out);
    const fw::VersionResource* v = fw::resources().version;
    // Stops the test here, since the loop below reads through the pointer.
    ASSERT_NE(v, nullptr);
    for (const char* value : {v->fileVersion, v->productVersion, v->companyName, v->fileDescription, v->internalName,
                              v->originalFilename, v->productName, v->legalCopyright})
        EXPECT_TRUE(text.contains(QString::fromUtf8(value))) << value << "\n" << text.toStdString();
    // The newline is part of the check, so nothing may follow the version number on the first
    // line.
    EXPECT_TRUE(text.startsWith("Veltrane 1.0.0.1\n")) << text.toStdString();
}

}  // namespace
