// The main of every test program: a private home and settings folder, so no
// test writes into the real home directory; under GUI a QApplication.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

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
    QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VELTRANE_GUI_TEST
    QApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
