// The thumbnailer entry that file managers run: its own Exec line, with the
// file, the picture and the size put in, draws the scene with no display.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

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
EntryRun runEntry(const QString& input, const QString& output, int size,
                  const std::function<void()>& inChild = {}) {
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
    if (inChild) program.setChildProcessModifier(inChild);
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
// at every size a file manager asks for, and is the view's own drawing of
// the scene at that size wherever the spheres are more than points (here
// from 128 pixels up: at 10 they are a pixel or two, drawn as points).
TEST(Thumbnailer, DrawsTheSceneWithItsLongerSideTheAskedSize) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    s.doc.ChangeCamera([&](Camera& c) { c.rotY = 30.0f; });
    s.doc.ChangeCamera([&](Camera& c) { c.transZ = -40.0f; });
    s.doc.ChangeSphere(0, [](SphereValues& v) { v.red = 1.0; });
    const QString scene = testsupport::tempDir() + "/thumbnailed.vlt";
    ASSERT_TRUE(s.doc.OnSaveDocument(scene));

    const struct {
        int size;
        QSize picture;
    } cases[] = {{128, {128, 96}}, {256, {256, 192}}, {512, {512, 384}}, {1024, {1024, 768}},
                 {10, {10, 8}},    {1, {1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QString png = testsupport::tempDir() + "/thumbnail.png";
        QFile::remove(png);
        const EntryRun r = runEntry(scene, png, c.size);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QImage picture = QImage(png).convertToFormat(QImage::Format_RGBX8888);
        ASSERT_EQ(picture.size(), c.picture);
        if (c.size < 128) continue;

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
        EXPECT_GT(lit, static_cast<std::size_t>(c.size));  // the spheres are there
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

// A scene of one sphere whose list claims 4,294,967,295: the count as the
// archive writes a large one (0xFFFF, then 32 bits) in place of the real one.
QByteArray claimingAllSpheres() {
    ScopedDoc s;
    s.doc.OnNewDocument();
    s.doc.DeleteContents();
    s.doc.AddSphere(0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0);
    const QString path = testsupport::tempDir() + "/one.vlt";
    EXPECT_TRUE(s.doc.OnSaveDocument(path));
    QByteArray bytes = testsupport::readAll(path);
    // The count, then the first object's new-class tag, schema and name.
    const qsizetype name = bytes.indexOf("CSphere");
    const qsizetype count = name - 8;
    EXPECT_EQ(bytes.mid(count, 4), QByteArray::fromHex("0100ffff"));
    return bytes.replace(count, 2, QByteArray::fromHex("ffffffffffff"));
}

// The thumbnailer's memory is bounded here (address space, which no
// reading of a file's claimed count within it could stay below); the
// address sanitizer reserves terabytes up front, so its runs keep only the
// checks of the outcome.
#if defined(__SANITIZE_ADDRESS__)
#define VELTRANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRANE_ASAN 1
#endif
#endif
constexpr rlim_t kAddressSpace = 512ull << 20;
void limitAddressSpace() {
#ifndef VELTRANE_ASAN
    const rlimit limit{kAddressSpace, kAddressSpace};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(125);
#endif
}

// A file that is not a whole scene makes no picture and a failure, within
// little memory whatever it claims to hold, and a pipe that nobody writes
// to does not hold the thumbnailer up.
TEST(Thumbnailer, ADamagedFileMakesNoPictureAndFails) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    const QString whole = testsupport::tempDir() + "/whole.vlt";
    ASSERT_TRUE(s.doc.OnSaveDocument(whole));
    const QByteArray bytes = testsupport::readAll(whole);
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
        {"4,294,967,295 spheres claimed, one held", testsupport::writeTempFile("claims.vlt", claimingAllSpheres())},
        {"missing", testsupport::tempDir() + "/missing.vlt"},
        {"a pipe with no writer", fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString png = testsupport::tempDir() + "/none.png";
        QFile::remove(png);
        const EntryRun r = runEntry(c.path, png, 256, limitAddressSpace);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("veltrane-scene: The file")) << r.err.toStdString();
        // Refused for what it holds, not for the memory it asked for.
        EXPECT_FALSE(r.err.contains("memory")) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(png));
    }
}

// The entry's bound: a file larger than it gets no picture, before any of
// it is read; the bound is in megabytes of 1,000,000 bytes, a file of just
// the bound's size is read (zeros: an empty scene, as the loader takes it).
TEST(Thumbnailer, AFileBeyondTheBoundMakesNoPicture) {
    const QStringList exec = entryKey("Exec").split(' ');
    const qsizetype option = exec.indexOf("--max-size");
    ASSERT_GE(option, 0);
    const long long bound = exec.value(option + 1).toLongLong();
    ASSERT_GT(bound, 0);
    // Sparse: only the size matters, and it costs no disk.
    const auto sized = [](const char* name, long long bytes) {
        const QString path = testsupport::writeTempFile(name, QByteArray());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(bytes));
        return path;
    };
    const QString png = testsupport::tempDir() + "/bounded.png";
    QFile::remove(png);
    const EntryRun r = runEntry(sized("beyond.vlt", bound * 1000000 + 1), png, 256);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("gets no thumbnail: it holds " + QByteArray::number(bound) + ".0 MB, more than the " +
                               QByteArray::number(bound) + " MB of --max-size."))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));

    const struct {
        long long bytes;
        int status;
        const char* said;
    } cases[] = {{1000001, 1, "veltrane-scene: The file \"" "%1\" gets no thumbnail: it holds 1.0 MB, more than the 1 MB"},
                 {1000000, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        QFile::remove(png);
        const QString file = sized("sized.vlt", c.bytes);
        QProcess tool;
        tool.start(QString(VELTRANE_TOOL_DIR) + "/veltrane-scene", {"thumbnail", "--max-size", "1", file, png});
        ASSERT_TRUE(tool.waitForFinished(kBound));
        EXPECT_EQ(tool.exitCode(), c.status);
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        if (c.status != 0) {
            EXPECT_TRUE(err.startsWith(QString(c.said).arg(file))) << err.toStdString();
        }
        EXPECT_EQ(QFile::exists(png), c.status == 0);
    }
}

// A scene of many small spheres and a few large ones: on the left, a
// cluster of spheres under a pixel and one of about a pixel and a half
// across at 256 pixels; on the right, three spheres of about 15 pixels.
void fillMixedScene(CVeltraneDoc& doc) {
    doc.OnNewDocument();
    doc.DeleteContents();
    const auto cluster = [&](int side, double spacing, double radius, double top) {
        for (int i = 0; i < side * side; ++i) {
            const double shade = (i % 7) / 6.0;
            doc.AddSphere(-7.0 + (i % side) * spacing, top - (i / side) * spacing, 0.0, shade,
                          1.0 - shade, 0.5, radius);
        }
    };
    cluster(100, 0.05, 0.02, 5.5);
    cluster(20, 0.25, 0.1, -0.5);
    doc.AddSphere(3.0, 2.0, 0.0, 1.0, 0.0, 0.0, 1.0);
    doc.AddSphere(5.0, -2.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    doc.AddSphere(3.0, -3.0, -1.0, 1.0, 1.0, 1.0, 1.0);
}

QImage drawnExactly(CVeltraneDoc& doc, QSize size) {
    OffscreenRenderer renderer;
    std::string error;
    EXPECT_TRUE(renderer.create(size.width(), size.height(), &error)) << error;
    renderer.drawFrame(doc);
    const std::vector<std::uint8_t> pixels = renderer.pixels();
    return QImage(pixels.data(), size.width(), size.height(), size.width() * 4, QImage::Format_RGBX8888).copy();
}

// The mean distance of each colour channel, from 0 to 1, between `picture`
// and `detailed` scaled down to its size by the mean of each block of
// pixels, over the columns from `fromX` to `toX`.
double distanceFromScaledDown(const QImage& picture, const QImage& detailed, int fromX, int toX) {
    const int factor = detailed.width() / picture.width();
    double sum = 0.0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                double block = 0.0;
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                        block += detailed.constScanLine(y * factor + dy)[(x * factor + dx) * 4 + channel];
                block /= factor * factor;
                sum += std::abs(picture.constScanLine(y)[x * 4 + channel] - block);
            }
    return sum / (255.0 * 3 * picture.height() * (toX - fromX));
}

// Small spheres are points of their colour, nearer to the detailed drawing
// scaled down than the full drawing at the thumbnail's size is;
// large ones are drawn exactly, pixel for pixel.
TEST(Thumbnailer, SmallSpheresArePointsNearTheDetailedDrawingLargeOnesExact) {
    ScopedDoc s;
    fillMixedScene(s.doc);
    const QString scene = testsupport::tempDir() + "/mixed.vlt";
    ASSERT_TRUE(s.doc.OnSaveDocument(scene));
    const QString png = testsupport::tempDir() + "/mixed.png";
    QFile::remove(png);
    const EntryRun r = runEntry(scene, png, 256);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QImage thumbnail = QImage(png).convertToFormat(QImage::Format_RGBX8888);
    ASSERT_EQ(thumbnail.size(), QSize(256, 192));
    const QImage full = drawnExactly(s.doc, thumbnail.size());
    const QImage detailed = drawnExactly(s.doc, thumbnail.size() * 4);

    // The small spheres lie left of column 112, the large ones right of 128.
    constexpr int kSmallUpTo = 112, kLargeFrom = 128;
    const double points = distanceFromScaledDown(thumbnail, detailed, 0, kSmallUpTo);
    const double wires = distanceFromScaledDown(full, detailed, 0, kSmallUpTo);
    std::printf("distance from the detailed drawing scaled down: thumbnail %.4f, full drawing %.4f\n", points, wires);
    EXPECT_LT(points, wires);
    QImage black(thumbnail.size(), QImage::Format_RGBX8888);
    black.fill(Qt::black);
    EXPECT_GT(distanceFromScaledDown(black, detailed, 0, kSmallUpTo), 2 * points)
        << "the small spheres are there";

    std::size_t differing = 0;
    for (int y = 0; y < thumbnail.height(); ++y)
        for (int x = kLargeFrom; x < thumbnail.width(); ++x)
            differing += std::memcmp(thumbnail.constScanLine(y) + x * 4, full.constScanLine(y) + x * 4, 3) != 0;
    EXPECT_EQ(differing, 0u);
}

}  // namespace
