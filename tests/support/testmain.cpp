// The main of every test program: a private home and settings folder, so no
// test writes into the real home directory, and a private temporary folder,
// so that what one test program (or the program it runs) leaves there, or has
// there for a moment, is never seen by another running beside it; under GUI a
// QApplication.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <sys/stat.h>

#ifdef VELTRANE_GUI_TEST
#include <QApplication>
#endif

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + "/veltrane-test-XXXXXX");
    const QByteArray path = home.path().toLocal8Bit();
    setenv("HOME", path.constData(), 1);
    setenv("XDG_CONFIG_HOME", (path + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (path + "/data").constData(), 1);
    setenv("XDG_STATE_HOME", (path + "/state").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (path + "/run").constData(), 1);
    QDir().mkpath(home.path() + "/run");
    // Open to every user, as the system's is: some tests run a save as
    // another user, whose backup copy goes there. Named without the program's
    // name, which some tests look for in messages.
    QTemporaryDir temporary(QDir::tempPath() + "/test-temporary-XXXXXX");
    ::chmod(temporary.path().toLocal8Bit().constData(), 01777);
    setenv("TMPDIR", temporary.path().toLocal8Bit().constData(), 1);
    QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VELTRANE_GUI_TEST
    QApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
