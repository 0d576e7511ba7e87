// The manual page names the settings as the settings file holds them: each
// group heading exactly as Qt writes it into the INI file (a space in a
// group's name is written as %20), with its keys, for every setting the
// program reads.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The settings the program reads: the recent files (the framework's list),
// the recovery copies' interval and the render threads, in the order of
// their names, which is the order Qt writes their groups in.
const struct {
    const char* key;
    const char* named;   // how the manual names the key after its group
} kSettings[] = {
    {"Recent File List/File1", "File1 ... File4"},
    {"Recovery/IntervalSeconds", "IntervalSeconds"},
    {"Render/Threads", "Threads"},
};

QString readText(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

TEST(ManualSettings, TheManualNamesEachGroupAsTheFileHoldsIt) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Veltrane.ini");
    {
        QSettings settings(ini, QSettings::IniFormat);
        for (const auto& s : kSettings) settings.setValue(QString::fromUtf8(s.key), 1);
    }
    // The headings as the file has them, in the order written.
    QStringList headings;
    const QRegularExpression heading(QStringLiteral("^\\[([^\\]]+)\\]$"), QRegularExpression::MultilineOption);
    for (auto it = heading.globalMatch(readText(ini)); it.hasNext();) headings << it.next().captured(0);
    ASSERT_EQ(headings.size(), int(std::size(kSettings)));

    const QString page = readText(QStringLiteral(VELTRANE_SOURCE_DIR "/packaging/veltrane.h2m"));
    const QString files = page.section(QStringLiteral("[FILES]"), 1).section(QStringLiteral("\n["), 0, 0);
    ASSERT_FALSE(files.isEmpty());
    for (int i = 0; i < headings.size(); ++i) {
        SCOPED_TRACE(headings[i].toStdString());
        EXPECT_TRUE(files.contains(QStringLiteral(".B ") + headings[i] + ' ' + QString::fromUtf8(kSettings[i].named)))
            << files.toStdString();
    }
}

}  // namespace
