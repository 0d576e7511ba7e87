// The recent-file list and its settings, without a window: what is saved is
// what comes back, in order, and nothing of an older list lingers.
#include "ui/documents/recentfiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include "testsupport.h"

namespace {

QString settingsPath(const char* name) {
    const QString path = testsupport::tempDir() + "/" + name + ".ini";
    QFile::remove(path);
    return path;
}

fw::RecentFileList listOf(const QStringList& paths) {
    fw::RecentFileList list;
    // add() puts each path in front: add the oldest first.
    for (auto it = paths.crbegin(); it != paths.crend(); ++it) list.add(*it);
    return list;
}

const QStringList kFour = {"/scenes/d.vlt", "/scenes/c.vlt", "/scenes/b.vlt", "/scenes/a.vlt"};

TEST(RecentFileList, WhatIsSavedLoadsBackInOrderEvenAfterAShorterListReplacedIt) {
    const struct {
        const char* name;
        QStringList first;   // saved first
        QStringList second;  // then saved over it
    } cases[] = {
        {"four", kFour, kFour},
        {"four then two", kFour, {"/scenes/e.vlt", "/scenes/d.vlt"}},
        {"four then none", kFour, {}},
        {"one then four", {"/scenes/a.vlt"}, kFour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings settings(settingsPath(c.name), QSettings::IniFormat);
        listOf(c.first).save(settings);
        listOf(c.second).save(settings);
        fw::RecentFileList loaded;
        loaded.load(settings);
        EXPECT_EQ(loaded.files(), c.second);
    }
}

TEST(RecentFileList, LoadingReplacesWhatTheListHeld) {
    QSettings settings(settingsPath("replace"), QSettings::IniFormat);
    listOf({"/scenes/new.vlt"}).save(settings);
    fw::RecentFileList list = listOf({"/scenes/old1.vlt", "/scenes/old2.vlt"});
    list.load(settings);
    EXPECT_EQ(list.files(), QStringList{"/scenes/new.vlt"});
}

// Another program (a second start, or this one after a crash) reads the
// file: the list is on disk as soon as it is saved, not when the settings go.
TEST(RecentFileList, ASavedListIsOnDiskAtOnce) {
    const QString path = settingsPath("on-disk");
    QSettings settings(path, QSettings::IniFormat);
    listOf(kFour).save(settings);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[Recent%20File%20List]")) << text.toStdString();
    for (int i = 0; i < kFour.size(); ++i)
        EXPECT_TRUE(text.contains(QString("File%1=%2").arg(i + 1).arg(kFour[i]).toUtf8())) << text.toStdString();
}

}  // namespace
