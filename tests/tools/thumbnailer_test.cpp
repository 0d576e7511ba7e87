// The thumbnailer entry that file managers run: its own Exec line, with the
// file, the picture and the size put in, draws the scene with no display.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <sys/stat.h>

#include "childprocess.h"
#include "resources/resources.h"
#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "testsupport.h"

namespace {

constexpr int kBound = 120000;  // far beyond any real run: only a hang reaches it

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

/// A key of the thumbnailer entry's [Thumbnailer Entry] group.
QString entryKey(const QString& key) {
    QFile file(VELTRANE_THUMBNAILER_ENTRY);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    bool inEntry = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith('[')) inEntry = line == "[Thumbnailer Entry]";
        else if (inEntry && line.startsWith(key + "=")) return line.mid(key.size() + 1);
    }
    return {};
}

struct EntryRun {
    int status = -1;
    QByteArray err;
};

/// The entry's Exec line with %i, %o and %s put in, run as a file manager
/// would: the program by its name from $PATH, with no display.
EntryRun runEntry(const QString& input, const QString& output, int size) {
    QStringList words = entryKey("Exec").split(' ', Qt::SkipEmptyParts);
    for (QString& w : words) {
        if (w == "%i") w = input;
        else if (w == "%o") w = output;
        else if (w == "%s") w = QString::number(size);
    }
    EXPECT_FALSE(words.isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", QString(VELTRANE_TOOL_DIR) + ":" + env.value("PATH"));
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    QProcess program;
    program.setProcessEnvironment(env);
    // Found in the $PATH the entry runs with, as the file manager finds it.
    const QString name = words.takeFirst();
    const QString tool = QStandardPaths::findExecutable(name, env.value("PATH").split(':'));
    EXPECT_FALSE(tool.isEmpty()) << name.toStdString();
    program.start(tool, words);
    EntryRun r;
    if (!program.waitForFinished(kBound)) {
        testsupport::killChild(program);
        ADD_FAILURE() << "the thumbnailer did not finish";
        return r;
    }
    r.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    r.err = program.readAllStandardError();
    return r;
}

TEST(Thumbnailer, EntryRunsTheToolForTheDocumentType) {
    EXPECT_EQ(entryKey("MimeType"), QString(veltrane_resources::DocumentMimeType) + ";");
    EXPECT_EQ(entryKey("TryExec"), "veltrane-scene");
    const QString exec = entryKey("Exec");
    for (const char* code : {"%i", "%o", "%s"}) EXPECT_TRUE(exec.contains(code)) << exec.toStdString();
}

// The picture keeps the view's shape with its longer side the asked size,
// and is the view's own drawing of the scene at that size.
TEST(Thumbnailer, DrawsTheSceneWithItsLongerSideTheAskedSize) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    s.doc.m_rotY = 30.0f;
    s.doc.m_transZ = -40.0f;
    s.doc.m_sphereList.GetHead()->m_red = 1.0;
    const QString scene = testsupport::tempDir() + "/thumbnailed.vlt";
    ASSERT_TRUE(s.doc.OnSaveDocument(scene));

    const struct {
        int size;
        QSize picture;
    } cases[] = {{128, {128, 96}}, {256, {256, 192}}, {512, {512, 384}}, {10, {10, 8}}, {1, {1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QString png = testsupport::tempDir() + "/thumbnail.png";
        QFile::remove(png);
        const EntryRun r = runEntry(scene, png, c.size);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QImage picture = QImage(png).convertToFormat(QImage::Format_RGBX8888);
        ASSERT_EQ(picture.size(), c.picture);

        OffscreenRenderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.create(c.picture.width(), c.picture.height(), &error)) << error;
        renderer.drawFrame(s.doc);
        const std::vector<std::uint8_t> frame = renderer.pixels();
        std::size_t differing = 0, lit = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const uchar* p = picture.constScanLine(y) + x * 4;
                const std::uint8_t* f = frame.data() + (static_cast<std::size_t>(y) * picture.width() + x) * 4;
                differing += p[0] != f[0] || p[1] != f[1] || p[2] != f[2];
                lit += p[0] || p[1] || p[2];
            }
        EXPECT_EQ(differing, 0u);
        if (c.size >= 128) {
            EXPECT_GT(lit, static_cast<std::size_t>(c.size));  // the spheres are there
        }
    }
}

// Without a size, the picture is the freedesktop "large" thumbnail: 256 pixels.
TEST(Thumbnailer, TheDefaultSizeIsTheLargeThumbnail) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    const QString scene = testsupport::tempDir() + "/default-size.vlt";
    ASSERT_TRUE(s.doc.OnSaveDocument(scene));
    const QString png = testsupport::tempDir() + "/default-size.png";
    QProcess tool;
    tool.start(QString(VELTRANE_TOOL_DIR) + "/veltrane-scene", {"thumbnail", scene, png});
    ASSERT_TRUE(tool.waitForFinished(kBound));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(256, 192));
}

// A file that is not a whole scene makes no picture and a failure, and a
// pipe that nobody writes to does not hold the thumbnailer up.
TEST(Thumbnailer, ADamagedFileMakesNoPictureAndFails) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    const QString whole = testsupport::tempDir() + "/whole.vlt";
    ASSERT_TRUE(s.doc.OnSaveDocument(whole));
    QFile wholeFile(whole);
    ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = wholeFile.readAll();
    const QString fifo = testsupport::tempDir() + "/silent.fifo";
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"cut short", testsupport::writeTempFile("cut.vlt", bytes.left(1000))},
        {"not a scene", testsupport::writeTempFile("text.vlt", "[Desktop Entry]\n")},
        {"empty", testsupport::writeTempFile("empty.vlt", QByteArray())},
        {"missing", testsupport::tempDir() + "/missing.vlt"},
        {"a pipe with no writer", fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString png = testsupport::tempDir() + "/none.png";
        QFile::remove(png);
        const EntryRun r = runEntry(c.path, png, 256);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("veltrane-scene: The file")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(png));
    }
}

}  // namespace
