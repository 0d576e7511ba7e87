// veltrane-scene as a user runs it: a separate process, its output, its exit
// status, and the files it writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <bit>
#include <functional>
#include <iostream>
#include <limits>

#include "core/addresssanitizer.h"
#include "resources/resources.h"
#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "faultinjection.h"
#include "testsupport.h"
#include "toolrun.h"

namespace {

// Two minutes, for the one test that starts a QProcess of its own; runTool hands no time limit on.
constexpr int kToolTimeoutMs = 120000;

using Result = toolrun::Result;

// Runs the tool by way of toolrun::run, with `input` for its standard input. The functions given
// as inChild close a descriptor, set limits or drop capabilities, which would hit the tests
// themselves if they ran in this process. They are for the child before its exec, so they must
// keep to async-signal-safe calls.
Result runTool(const QStringList& args, const QByteArray& input = {}, const std::function<void()>& inChild = {}) {
    return toolrun::run(VELTRANE_SCENE_TOOL, args, input, inChild);
}

// Empties the document when its scope ends, also when an ASSERT_ returns from the test half way,
// so that no test has to do it on its way out.
struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// Gives a path in tempDir() with no file at it, so a file found there later was written since. Two
// calls with the same name give the same path, and the second deletes what was written after the
// first: files that must exist together need different names.
QString temp(const char* name) {
    const QString path = testsupport::tempDir() + "/" + name;
    QFile::remove(path);
    return path;
}

using testsupport::readAll;

// Saves a new document through the document class in this process, which makes the file a
// reference for what the separate tool writes. The check is an EXPECT_ because an ASSERT_ cannot
// stand in a function that returns a value; after a failed save the path still comes back, and the
// caller's own checks fail as well.
QString saveDefaultScene(const char* name) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    const QString path = temp(name);
    EXPECT_TRUE(s.doc.OnSaveDocument(path));
    return path;
}

// A scene with every kind of value that is hard to carry through text.
QString saveAwkwardScene(const char* name, int spheres) {
    // The camera gets values that a plain decimal text would lose or change, and so does each
    // sphere. The tests compare the outcome as bytes or as exact text, since a comparison of
    // numbers would not do: a NaN is unequal to itself, and -0 equals 0.
    ScopedDoc s;
    CVeltraneDoc& d = s.doc;
    d.OnNewDocument();
    // Takes away the new document's spheres but leaves its camera: with two spheres asked for,
    // info counts 2 and still prints the untouched z of -15.
    d.DeleteContents();
    d.ChangeCamera([&](Camera& c) { c.transSpeed = -0.0f; });
    // A NaN with bits of its own below the exponent. The word "nan" alone would lose them, which
    // is why info prints nan:0x7fa00001.
    d.ChangeCamera([&](Camera& c) { c.rotX = std::bit_cast<float>(0x7FA00001u); });
    d.ChangeCamera([&](Camera& c) { c.rotY = -std::numeric_limits<float>::infinity(); });
    // The smallest float above zero, about 1.4e-45. Its shortest text that reads back as the same
    // float is 1e-45, as the info test expects.
    d.ChangeCamera([&](Camera& c) { c.rotZ = std::numeric_limits<float>::denorm_min(); });
    d.ChangeCamera([&](Camera& c) { c.axisY = 0; });
    d.ChangeCamera([&](Camera& c) { c.transX = 0.1f; });
    // The index is unsigned and 64 bits wide, so the product wraps by rule and spreads the x
    // values over the bit patterns of a double; sphere 0 gets plain 0. The fourth value is a NaN
    // that differs from sphere to sphere: i + 1 is never 0 here, and with 0 the pattern would be
    // infinity. 0.1 + 0.2 needs 17 digits, and the last value runs 1/3, 1/4 and so on.
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(spheres); ++i)
        d.AddSphere(std::bit_cast<double>(i * 0x9E3779B97F4A7C15ull), -0.0,
                    std::numeric_limits<double>::infinity(),
                    std::bit_cast<double>(0x7FF0000000000000ull | (i + 1)), 0.1 + 0.2,
                    std::numeric_limits<double>::denorm_min(), 1.0 / (double(i) + 3.0));
    const QString path = temp(name);
    EXPECT_TRUE(d.OnSaveDocument(path));
    return path;
}

TEST(ToolInfo, PrintsTheCameraAndTheSphereCount) {
    const Result r = runTool({"info", saveDefaultScene("info.vlt")});
    EXPECT_EQ(r.exitCode, 0);
    // The whole output is compared, so order, units and the last line break are fixed too.
    // 0.33333334 is the shortest text that gives back the float nearest to a third; with one digit
    // less it would read as another float.
    EXPECT_EQ(r.out,
              "translation speed: 0.02 units per pixel\n"
              "rotation speed: 0.33333334 degrees per pixel\n"
              "rotation: x 0, y 0, z 0 degrees\n"
              "axis toggle: 1 (turns about Y)\n"
              "translation: x 0, y 0, z -15\n"
              "spheres: 50\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// Values that are not plain numbers appear as dump writes them, unquoted.
TEST(ToolInfo, PrintsAwkwardValuesExactly) {
    const Result r = runTool({"info", saveAwkwardScene("info-awkward.vlt", 2)});
    EXPECT_EQ(r.exitCode, 0);
    // Only the fields that saveAwkwardScene changed differ from the default output: the axis
    // toggle of 0 turns about Z, not Y, and the sign of -0 is kept.
    EXPECT_EQ(r.out,
              "translation speed: -0 units per pixel\n"
              "rotation speed: 0.33333334 degrees per pixel\n"
              "rotation: x nan:0x7fa00001, y -inf, z 1e-45 degrees\n"
              "axis toggle: 0 (turns about Z)\n"
              "translation: x 0.1, y 0, z -15\n"
              "spheres: 2\n");
}

// A damaged scene is named as one; a file that cannot be a scene at all
// (too short for the camera and the count, or no sphere class record first)
// is said to be none.
TEST(ToolInfo, NamesTheByteAndTheFaultOfABadFile) {
    const QByteArray whole = readAll(saveDefaultScene("whole.vlt"));
    QByteArray schema3 = whole;
    // The byte changed is number 40, but the report expected below names byte 38, where the class
    // record begins.
    schema3[40] = 3;  // the schema of the sphere class record
    // The first sphere begins at byte 38 (36 + 2) and takes 69 bytes with its class record. The
    // file is therefore whole up to byte 107, the place that the report must name for the
    // reference added there.
    QByteArray laterReference = whole.left(36 + 2 + 69);
    // Low byte first, these two bytes are the 2 of "earlier object 2" in the message.
    laterReference += QByteArray::fromHex("0200");  // the second sphere refers back to the first
    const char* const kDamaged = "could not be opened: ";
    const char* const kNotAScene = "is not a Veltrane scene. ";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* form;
        const char* reason;
    } cases[] = {
        {"cut short", whole.left(2900), kDamaged, "unexpected end of file at byte 2900."},
        {"schema 3", schema3, kDamaged, "unsupported version 3 of class CSphere (this program reads version 2) at byte 38."},
        {"a bad object later on", laterReference, kDamaged,
         "reference to earlier object 2 where a new CSphere was expected at byte 107."},
        {"empty", QByteArray(), kNotAScene,
         "It ends at byte 0, too soon for the camera and the sphere count that every scene begins with."},
        {"a short text file", "Lights, camera and fifty spheres\n", kNotAScene,
         "It ends at byte 33, too soon for the camera and the sphere count that every scene begins with."},
        {"the first bytes of a PNG picture",
         QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000467414d410000b18f"),
         kNotAScene, "At byte 38, where a scene's first sphere begins, it holds something else."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes over the same bad.vlt, so the path in the message stays the same and
        // only the contents decide the outcome.
        const QString path = testsupport::writeTempFile("bad.vlt", c.bytes);
        // Both commands have to refuse the file in the same words and print nothing on standard
        // output, so that a reader of dump never takes half a scene for a whole one.
        for (const char* command : {"info", "dump"}) {
            const Result r = runTool({command, path});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            // One call of arg() fills in the three parts together, so a percent sign with a number
            // in the path would not be taken for a place to fill.
            EXPECT_EQ(r.err, QString("veltrane-scene: The file \"%1\" %2%3\n").arg(path, c.form, c.reason).toUtf8());
        }
    }
}

TEST(ToolMake, WritesTheNewDocumentsScene) {
    const QString made = temp("made-default.vlt");
    const Result r = runTool({"make", "-o", made});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A file that was not written reads as no bytes, which cannot equal the reference, so this
    // also checks that the tool made one.
    EXPECT_EQ(readAll(made), readAll(saveDefaultScene("reference.vlt")));
}

TEST(ToolMake, WritesTheAskedNumberOfSpheres) {
    // None, one, and more than the 65535 that a count of 16 bits can hold.
    for (const char* count : {"0", "1", "70000"}) {
        SCOPED_TRACE(count);
        const QString made = temp("grid.vlt");
        const Result r = runTool({"make", "--spheres", count, "-o", made});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        ScopedDoc s;
        // The file is read back through the document class, so it has to be well formed up to its
        // last sphere and not merely of the right length. A failed open ends the whole test, as
        // there is nothing to count.
        ASSERT_TRUE(s.doc.OnOpenDocument(made)) << s.doc.LastError().toStdString();
        EXPECT_EQ(s.doc.m_sphereList.GetCount(), QByteArray(count).toULongLong());
        EXPECT_EQ(s.doc.m_transZ, -15.0f);
    }
}

// Started with standard input closed (as some launchers do), the tool's own
// files get descriptor 0: a save and an open must take it like any other.
TEST(ToolMake, WorksWithStandardInputClosed) {
    // The next file opened takes the lowest free number, 0 here, so code that held a descriptor of
    // 0 for a failure would end with an error or leave the file unwritten.
    const auto closeInput = [] { ::close(STDIN_FILENO); };
    const QString folder = testsupport::tempDir() + "/without-input";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString made = folder + "/made.vlt";
    const Result make = runTool({"make", "-o", made}, {}, closeInput);
    EXPECT_EQ(make.exitCode, 0) << make.err.toStdString();
    EXPECT_EQ(readAll(made), readAll(saveDefaultScene("reference-without-input.vlt")));
    // Hidden names are listed too, so a temporary file left behind under a name with a leading dot
    // would show up as a second entry.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"made.vlt"});
    const Result info = runTool({"info", made}, {}, closeInput);
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.endsWith("spheres: 50\n")) << info.out.toStdString();
}

// dump, then make --from, gives back the very same file, through a file or
// through standard input.
TEST(ToolDumpAndMake, ReproduceAFileByteForByte) {
    // The scenes are saved while this table is built, before the first case runs, so each needs a
    // name of its own: temp() would delete an earlier one of the same name.
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"default", saveDefaultScene("rt-default.vlt")},
        {"awkward values", saveAwkwardScene("rt-awkward.vlt", 5)},
        {"no spheres", saveAwkwardScene("rt-empty.vlt", 0)},
        {"70,000 spheres", saveAwkwardScene("rt-large.vlt", 70000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result dump = runTool({"dump", c.path});
        ASSERT_EQ(dump.exitCode, 0) << dump.err.toStdString();
        // The dump goes into the file exactly as it came from standard output. The same bytes are
        // piped in below, so the two ways in can differ only in how make reads them.
        const QString json = testsupport::writeTempFile("dump.json", dump.out);

        const QString fromFile = temp("from-file.vlt");
        const Result make = runTool({"make", "--from", json, "-o", fromFile});
        ASSERT_EQ(make.exitCode, 0) << make.err.toStdString();
        // Bytes are compared rather than values, so the sign of a zero and the bits of a NaN count
        // as well.
        EXPECT_EQ(readAll(fromFile), readAll(c.path));

        const QString fromStdin = temp("from-stdin.vlt");
        // The options are spelt in their other forms here, --from=- in one word and --output for
        // -o, so those are covered along with standard input.
        const Result piped = runTool({"make", "--from=-", "--output", fromStdin}, dump.out);
        ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
        EXPECT_EQ(readAll(fromStdin), readAll(c.path));
    }
}

// make over an old file when the file system refuses the new one: status 1,
// the system's reason on standard error, the old file byte for byte and no
// temporary file beside it. The faults are real: a file-size limit, a full
// tmpfs, a folder or file made read-only (root's override dropped from the
// tool), a folder that is gone.
TEST(ToolMake, AFailedSaveKeepsTheOldFileAndNamesTheReason) {
    constexpr std::size_t kLimit = 65536;
    // 262,144 bytes: room for the old scene of 50 spheres, which takes under 3,000, but not for
    // the new one of 580,000. The old file can therefore be saved first, and the new one must fail
    // on the way.
    constexpr std::size_t kFileSystemSize = 256 * 1024;
    const char* const kSpheres = "10000";  // 580,000 bytes: past every limit here
    // Has to outlive the loop, for the file system is mounted only while this object lives. Its
    // case works in a folder inside it, since the loop begins by removing the folder it is given.
    const testsupport::SmallFileSystem small(kFileSystemSize);
    // Without write permission on the folder no new file can be made beside the old one, but the
    // old file itself can still be written. A save then has to write into that file, and to put
    // its bytes back when it fails.
    const auto readOnly = [](const QString& f) { QFile::setPermissions(f, QFile::ReadOwner | QFile::ExeOwner); };
    const struct {
        const char* name;
        QString folder;
        std::function<void(const QString& folder)> before;  // once the old file is there
        std::function<void()> inChild;
        QString reason;
    } cases[] = {
        {"a file-size limit", testsupport::tempDir() + "/make-limit", nullptr,
         [] { testsupport::limitFileSizeInChild(kLimit); }, QString("File too large at byte %1.").arg(kLimit)},
        {"a full file system", small.whyNot().isEmpty() ? small.path() + "/make" : QString(), nullptr, nullptr, "No space left on device at byte "},
        // Into the file itself, cut short by the limit: the old bytes come back.
        {"a read-only folder and a file-size limit", testsupport::tempDir() + "/make-read-only", readOnly,
         [] {
             // Needed when the tests run as root, whose override would let a new file be made in
             // the read-only folder: the old file would not be written into, and this case would
             // test nothing beyond the first.
             testsupport::dropPermissionOverrideInChild();
             testsupport::limitFileSizeInChild(kLimit);
         },
         QString("File too large at byte %1.").arg(kLimit)},
        {"a read-only file", testsupport::tempDir() + "/make-read-only-file",
         [](const QString& f) { QFile::setPermissions(f + "/scene.vlt", QFile::ReadOwner); },
         testsupport::dropPermissionOverrideInChild, "Permission denied."},
        {"a folder that is gone", testsupport::tempDir() + "/make-gone",
         [](const QString& f) { QDir(f).removeRecursively(); }, nullptr, "the folder \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder.isEmpty()) {
            // Only this case is passed over, with the reason printed. GTEST_SKIP would return from
            // the test and take the cases that need no mount with it.
            std::cout << "skipped: " << c.name << ": " << small.whyNot().toStdString() << "\n";
            continue;
        }
        // Begins with an empty folder, since the listing at the end must show scene.vlt and
        // nothing else.
        QDir(c.folder).removeRecursively();
        QDir().mkpath(c.folder);
        const QString path = c.folder + "/scene.vlt";
        ScopedDoc old;
        old.doc.OnNewDocument();
        ASSERT_TRUE(old.doc.OnSaveDocument(path)) << old.doc.LastError().toStdString();
        // Read before the fault is set up, as the state that has to be there again after the
        // failed save.
        const QByteArray before = readAll(path);
        // Comes after the old file was saved: in a folder that was already read-only or gone,
        // there would be no old file to keep.
        if (c.before) c.before(c.folder);

        const Result r = runTool({"make", "--spheres", kSpheres, "-o", path}, {}, c.inChild);
        // Gives the folder its write permission back before the checks, so that tempDir() can be
        // removed at exit with the file in it. Where the folder is gone this changes nothing, and
        // its result is not looked at.
        QFile::setPermissions(c.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // Compared as a beginning only, because some reasons in the table stop early: the byte at
        // which a full file system gives up is not fixed, and a missing folder's message goes on
        // with its path.
        const QString expected = QString("veltrane-scene: The file \"%1\" could not be saved: %2").arg(path, c.reason);
        EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(expected)) << r.err.toStdString();
        // What is on disk now: the old file, or, with its folder gone, none.
        const bool oldFileThere = QFileInfo::exists(c.folder);
        EXPECT_TRUE(r.err.endsWith(oldFileThere ? ". The file on disk was left as it was.\n" : ". No file was made.\n"))
            << r.err.toStdString();
        // The text for an error whose cause is not known; it would mean that the system's reason
        // got lost between the failed call and the message, for instance when a later call changed
        // errno.
        EXPECT_FALSE(r.err.contains("Unknown error")) << r.err.toStdString();
        if (oldFileThere) {
            EXPECT_EQ(readAll(path), before);
            // Hidden and system entries count too, so a temporary file that the failed save forgot
            // to remove is seen.
            EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"scene.vlt"});
        } else {
            EXPECT_FALSE(QFileInfo::exists(path));  // nothing made the folder again
        }
    }
}

TEST(ToolRender, WritesTheFrameAViewOfThatSizeDraws) {
    // A turned, moved camera and a red sphere: any step left out would show.
    ScopedDoc s;
    s.doc.OnNewDocument();
    s.doc.ChangeCamera([&](Camera& c) { c.rotX = 20.0f; });
    s.doc.ChangeCamera([&](Camera& c) { c.rotY = -35.0f; });
    s.doc.ChangeCamera([&](Camera& c) { c.transX = 40.0f; });
    s.doc.ChangeCamera([&](Camera& c) { c.transZ = -60.0f; });
    s.doc.ChangeSphere(0, [](SphereValues& v) { v.red = 1.0; });
    const QString scene = temp("render.vlt");
    ASSERT_TRUE(s.doc.OnSaveDocument(scene));

    // Without --size the picture must be 800 by 600, so the first case checks the default and the
    // second that the option is followed.
    const struct {
        QStringList sizeArgs;
        int width, height;
    } cases[] = {{{}, 800, 600}, {{"--size", "320x200"}, 320, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const QString png = temp("render.png");
        const Result r = runTool(QStringList{"render", scene, "-o", png} + c.sizeArgs);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Whatever pixel format the PNG is read as, this puts four bytes per pixel in the order
        // red, green, blue, filler, the layout in which the loop below reads the renderer's
        // pixels.
        const QImage picture = QImage(png).convertToFormat(QImage::Format_RGBX8888);
        ASSERT_EQ(picture.size(), QSize(c.width, c.height));

        ScopedDoc loaded;
        // The frame to compare with is drawn from the saved file, as the tool's was, and not from
        // the document in memory: both drawings then start from the same values.
        ASSERT_TRUE(loaded.doc.OnOpenDocument(scene));
        OffscreenRenderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.create(c.width, c.height, &error)) << error;
        renderer.drawFrame(loaded.doc);
        const std::vector<std::uint8_t> frame = renderer.pixels();
        std::size_t differing = 0, lit = 0;
        for (int y = 0; y < c.height; ++y) {
            const uchar* line = picture.constScanLine(y);
            for (int x = 0; x < c.width; ++x) {
                // Pixels lie row after row without gaps, four bytes each: in a frame 320 wide, x 5
                // and y 2 gives (2 * 320 + 5) * 4 = 2580. Row y is compared with row y, so a
                // picture written upside down would differ.
                const std::size_t at = (static_cast<std::size_t>(y) * c.width + x) * 4;
                bool same = true;
                // Only red, green and blue are compared; the fourth byte of the picture is filler
                // that carries no colour.
                for (int k = 0; k < 3; ++k) same &= line[x * 4 + k] == frame[at + k];
                differing += !same;
                lit += frame[at] || frame[at + 1] || frame[at + 2];
            }
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(lit, 100u);  // there is a picture to compare
    }
}

// Every row of the frame reaches the picture, the top one as well: a
// sphere that fills the view leaves no row dark.
TEST(ToolRender, DrawsEveryRowOfThePicture) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    // Takes out the new document's own spheres, so that the large one alone decides which rows are
    // lit. The camera stays at its distance of 15.
    s.doc.DeleteContents();
    // With a radius of 10 at that distance the sphere reaches asin(10 / 15), about 42 degrees, to
    // each side of the middle of the view.
    s.doc.AddSphere(0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 10.0);  // seen from 15 units away
    const QString scene = temp("filled.vlt");
    ASSERT_TRUE(s.doc.OnSaveDocument(scene));
    const QString png = temp("filled.png");
    const Result r = runTool({"render", scene, "-o", png, "--size", "64x48"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage picture = QImage(png).convertToFormat(QImage::Format_RGBX8888);
    ASSERT_EQ(picture.size(), QSize(64, 48));
    std::size_t darkRows = 0;
    for (int y = 0; y < picture.height(); ++y) {
        bool lit = false;
        // One pixel above black is enough for a row, so dark corners do no harm. qGray rounds
        // down: a pixel of blue 1 and nothing else gives 5 / 32, thus 0, and still counts as dark.
        for (int x = 0; x < picture.width(); ++x) lit |= qGray(picture.pixel(x, y)) > 0;
        darkRows += !lit;
    }
    EXPECT_EQ(darkRows, 0u);
}

TEST(ToolRender, TakesTheLargestSide) {
    const QString png = temp("widest.png");
    // Takes both ends of the allowed range of 1 to 16384 in one picture, which holds only 16,384
    // pixels and so stays quick to draw.
    const Result r = runTool({"render", saveDefaultScene("widest.vlt"), "-o", png, "--size", "16384x1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(16384, 1));
}

TEST(ToolRender, TimesFramesWhenAsked) {
    const QString png = temp("timed.png");
    const Result r = runTool({"render", saveDefaultScene("timed.vlt"), "-o", png, "--frames", "3", "--size", "64x48"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The time differs from run to run, so only its form is checked: digits, a point, three
    // decimals, and the number of frames asked for. The anchors allow no other line of output.
    EXPECT_TRUE(QRegularExpression("^median frame time: [0-9]+\\.[0-9]{3} ms over 3 frames\n$")
                    .match(QString::fromUtf8(r.out))
                    .hasMatch())
        << r.out.toStdString();
    // Timing must not take the place of the picture: it is written as without --frames.
    EXPECT_EQ(QImage(png).size(), QSize(64, 48));
}

// render's picture is written as a scene is saved: a limit on file size
// keeps the old picture and names the reason.
TEST(ToolRender, APictureTheFileSystemRefusesKeepsTheOldOneAndNamesTheReason) {
    constexpr std::size_t kLimit = 1000;  // a frame of 800 x 600 takes more, even as a PNG
    const QString folder = testsupport::tempDir() + "/render-limit";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString png = folder + "/frame.png";
    const QByteArray old("not a picture, but the old file");
    // The folder must exist before this, as writeTempFile makes none. Comparing the path it
    // returns makes sure that the old bytes lie where the tool will write, for otherwise the check
    // that they were kept would look at the wrong file.
    ASSERT_EQ(testsupport::writeTempFile("render-limit/frame.png", old), png);
    const Result r = runTool({"render", saveDefaultScene("limited.vlt"), "-o", png}, {},
                             [] { testsupport::limitFileSizeInChild(kLimit); });
    EXPECT_EQ(r.exitCode, 1);
    // (The PNG library says "Write Error" first, on its own.)
    EXPECT_TRUE(r.err.contains(
        QString("veltrane-scene: the picture could not be written to \"%1\": File too large\n").arg(png).toUtf8()))
        << r.err.toStdString();
    // The old bytes are no PNG, so neither a whole new picture nor the first part of one could be
    // taken for them.
    EXPECT_EQ(readAll(png), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"frame.png"});
}

// A file that cannot be read or written ends with status 1; a command line
// that fits no usage with status 2 and the usage after the message.
TEST(ToolErrors, GoToStandardErrorWithTheirStatusAndWriteNothing) {
    // A good scene, so that in the cases using it the refusal comes from the arguments and not
    // from the file.
    const QString scene = saveDefaultScene("errors.vlt");
    // The unknown name "size" begins with its quotation mark at column 23, counted from 1, which
    // is the place the message must give.
    const QString badJson = testsupport::writeTempFile("bad.json", R"({"spheres": [{"x": 1, "size": 2}]})");
    // No case may make this file, and nothing removes it between cases: if one did make it, the
    // check would fail for that case and for those after it.
    const QString out = temp("should-not-exist");
    constexpr int kFailure = 1, kUsage = 2;
    // The numbers lie at the edges of what is taken. 4294967295 is the largest 32-bit number, so
    // 4294967296 is one too many, while 99999999999999999999 does not fit in 64 bits either and
    // must not wrap round to a smaller number. For --max-size the largest is 1099511627776, or 2
    // to the power of 40. Where a bound itself is tried, a missing scene ends the command with
    // status 1, which shows that the number was taken.
    const struct {
        QStringList args;
        int status;
        const char* message;
    } cases[] = {
        {{}, kUsage, "veltrane-scene: no command given\nUsage: veltrane-scene COMMAND"},
        {{"frob"}, kUsage, "veltrane-scene: unknown command \"frob\"\nUsage: veltrane-scene COMMAND"},
        {{"--frob"}, kUsage, "veltrane-scene: Unknown option 'frob'.\nUsage: veltrane-scene COMMAND"},
        {{"info"}, kUsage, "veltrane-scene: info: needs exactly one scene file, got 0\nUsage: veltrane-scene info FILE\n"},
        {{"info", scene, scene}, kUsage, "needs exactly one scene file, got 2"},
        {{"info", "--verbose", scene}, kUsage, "veltrane-scene: info: Unknown option 'verbose'.\nUsage: veltrane-scene info"},
        {{"dump", testsupport::tempDir() + "/missing.vlt"}, kFailure, "could not be opened: it does not exist."},
        {{"dump", testsupport::tempDir()}, kFailure, "could not be opened: it is a folder, not a file."},
        {{"make"}, kUsage, "veltrane-scene: make: needs -o FILE"},
        {{"make", "-o"}, kUsage, "Missing value after '-o'."},
        {{"make", "--spheres", "many", "-o", out}, kUsage,
         "the number of spheres must be a whole number from 0 to 4294967295"},
        {{"make", "--spheres", "4294967296", "-o", out}, kUsage, "not \"4294967296\""},
        {{"make", "--spheres", "99999999999999999999", "-o", out}, kUsage, "not \"99999999999999999999\""},
        // A number must be the whole value: nothing after it, before it or instead of it.
        {{"make", "--spheres", "12abc", "-o", out}, kUsage, "whole number from 0 to 4294967295, not \"12abc\""},
        {{"make", "--spheres", "12 ", "-o", out}, kUsage, "not \"12 \""},
        {{"make", "--spheres", " 12", "-o", out}, kUsage, "not \" 12\""},
        {{"make", "--spheres", "+12", "-o", out}, kUsage, "not \"+12\""},
        {{"make", "--spheres", "-1", "-o", out}, kUsage, "not \"-1\""},
        {{"make", "--spheres", "", "-o", out}, kUsage, "not \"\""},
        {{"make", "--spheres", "0x10", "-o", out}, kUsage, "not \"0x10\""},
        {{"make", "--spheres", "3", "--from", badJson, "-o", out}, kUsage, "give either --spheres or --from, not both"},
        {{"make", "--from", badJson, "-o", out}, kFailure,
         "could not be read: line 1, column 23: unknown sphere value \"size\""},
        {{"make", "--from", testsupport::tempDir() + "/none.json", "-o", out}, kFailure, "could not be read"},
        {{"make", "-o", testsupport::tempDir() + "/no/such/folder.vlt"}, kFailure, "could not be saved: the folder"},
        {{"render", scene}, kUsage, "veltrane-scene: render: needs -o FILE, the file to write\nUsage: veltrane-scene render FILE"},
        {{"render", scene, "-o", out, "--size", "800"}, kUsage, "--size must be WIDTHxHEIGHT in pixels"},
        {{"render", scene, "-o", out, "--size", "0x600"}, kUsage, "the width must be a whole number from 1 to 16384"},
        {{"render", scene, "-o", out, "--size", "800x0"}, kUsage, "the height must be a whole number from 1 to 16384"},
        {{"render", scene, "-o", out, "--frames", "0"}, kUsage, "--frames must be a whole number from 1"},
        {{"render", scene, "-o", out, "--frames", "2x"}, kUsage, "--frames must be a whole number from 1"},
        // The bounds themselves: the largest number of frames is taken (the
        // missing scene then ends the command), one more is refused.
        {{"render", testsupport::tempDir() + "/missing.vlt", "-o", out, "--frames", "100000"}, kFailure,
         "could not be opened: it does not exist."},
        {{"render", testsupport::tempDir() + "/missing.vlt", "-o", out, "--frames", "100001"}, kUsage,
         "--frames must be a whole number from 1 to 100000, not \"100001\""},
        {{"render", scene, "-o", out, "--size", "800x600px"}, kUsage, "--size must be WIDTHxHEIGHT in pixels"},
        {{"render", scene, "-o", out, "--size", "800x6e2"}, kUsage, "--size must be WIDTHxHEIGHT in pixels"},
        {{"thumbnail", "-s", "128k", scene, out}, kUsage, "the thumbnail size must be a whole number from 1 to 16384"},
        {{"render", scene, "-o", out, "-o", out}, kUsage, "option --output is given twice"},
        {{"thumbnail", scene}, kUsage, "needs the scene file and the PNG to write, got 1 names"},
        {{"thumbnail", "-s", "0", scene, out}, kUsage, "the thumbnail size must be a whole number from 1 to 16384"},
        {{"thumbnail", "--max-size", "-1", scene, out}, kUsage, "--max-size must be a whole number from 0 to"},
        {{"thumbnail", "--max-size", "1099511627777", scene, out}, kUsage, "not \"1099511627777\""},
        {{"thumbnail", "--max-size", "1099511627776", testsupport::tempDir() + "/missing.vlt", out}, kFailure,
         "could not be opened: it does not exist."},
        {{"thumbnail", "--max-size", "0", scene, out}, kFailure,
         "gets no thumbnail: it holds 0.0 MB, more than the 0 MB of --max-size."},
        // Only a size known beforehand is bounded: nothing is read from these.
        {{"thumbnail", "--max-size", "1", "-", out}, kFailure,
         "The file \"-\" gets no thumbnail: with --max-size only a regular file"},
        {{"thumbnail", "--max-size", "1", testsupport::tempDir(), out}, kFailure, "only a regular file"},
        {{"thumbnail", "--max-size", "1", testsupport::tempDir() + "/missing.vlt", out}, kFailure,
         "could not be opened: it does not exist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The status tells the two kinds of failure apart. A wrong --frames beside a missing scene
        // must give 2, so the command line has to be checked before the scene is opened.
        const Result r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

// A scene larger than the memory the tool may have ends with status 1 and
// the reason, and writes nothing.
TEST(ToolErrors, NotEnoughMemoryIsAFailureWithItsReason) {
    if (fw::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
    const QString out = temp("too-large.vlt");
    // At 58 bytes a sphere in the file, so many would come to about 249 GB, far past the 512 MB
    // that the child is allowed. The number itself is within what --spheres takes, so the command
    // line is not what fails.
    const Result r = runTool({"make", "--spheres", "4294967295", "-o", out}, {}, [] {
        constexpr rlim_t kAddressSpace = 512ull << 20;
        const rlimit limit{kAddressSpace, kAddressSpace};
        // If the limit cannot be set the tool must not start, for it would then ask for the memory
        // of the whole machine. Status 125 cannot be mistaken for the 1 expected below, and _Exit
        // leaves without running the exit handlers copied from the test process.
        if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(125);
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "veltrane-scene: there is not enough memory for this scene\n");
    EXPECT_FALSE(QFile::exists(out));
}

TEST(ToolHelp, DescribesTheToolAndEachCommandWithItsOptions) {
    const struct {
        QStringList args;
        // The beginning of the output, compared exactly: asking by "help make" or by "make --help"
        // has to lead to the same usage line.
        const char* firstLine;
        QStringList options;   // each listed with what it is for
    } cases[] = {
        {{"--help"}, "Usage: veltrane-scene COMMAND [OPTIONS] ...\n", {"-h, --help", "-v, --version"}},
        {{"-h"}, "Usage: veltrane-scene COMMAND [OPTIONS] ...\n", {"-v, --version"}},
        {{"help"}, "Usage: veltrane-scene COMMAND [OPTIONS] ...\n", {"-v, --version"}},
        {{"help", "make"}, "Usage: veltrane-scene make [--spheres N | --from JSON] -o FILE\n", {"--spheres <N>"}},
        {{"--help", "dump"}, "Usage: veltrane-scene dump FILE\n", {"-h, --help"}},
        {{"info", "--help"}, "Usage: veltrane-scene info FILE\n", {"-h, --help"}},
        {{"dump", "-h"}, "Usage: veltrane-scene dump FILE\n", {"-h, --help"}},
        {{"make", "--help"},
         "Usage: veltrane-scene make [--spheres N | --from JSON] -o FILE\n",
         {"--spheres <N>", "--from <JSON>", "-o, --output <FILE>"}},
        {{"render", "--help"},
         "Usage: veltrane-scene render FILE -o PNG [--size WxH] [--frames N]\n",
         {"-o, --output <PNG>", "--size <WxH>", "--frames <N>"}},
        {{"thumbnail", "--help"},
         "Usage: veltrane-scene thumbnail [--size N] [--max-size MB] FILE PNG\n",
         {"-s, --size <N>", "--max-size <MB>"}},
    };
    // The commands in a column, each with what it does.
    EXPECT_TRUE(runTool({"--help"}).out.contains("\nCommands:\n"
                                                 "  info       Prints the camera state and the number of spheres of a scene.\n"
                                                 "  dump       Prints a whole scene as JSON, with exact numbers.\n"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = runTool(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(c.firstLine)) << r.out.toStdString();
        // More than three lines, so a usage line alone does not pass for help.
        EXPECT_GT(r.out.count('\n'), 3);
        // The option must stand at the start of a line after two spaces, with its explanation
        // after it on that same line: the pattern allows only spaces between them, so an option
        // listed with nothing beside it does not match. escape() has its text matched as it
        // stands.
        for (const QString& option : c.options) {
            // The option, then on its line the words that explain it.
            const QRegularExpression line("\n  " + QRegularExpression::escape(option) + " +[A-Z][a-z]+ ");
            EXPECT_TRUE(line.match(QString::fromUtf8(r.out)).hasMatch()) << option.toStdString();
        }
        EXPECT_TRUE(r.err.isEmpty());
    }
}

TEST(ToolVersion, PrintsTheProgramsVersionAndEndsWithStatusZero) {
    for (const char* option : {"--version", "-v"}) {
        const Result r = runTool({option});
        EXPECT_EQ(r.exitCode, 0);
        // The number comes from the program's own resources, so this test needs no change when the
        // version does.
        EXPECT_EQ(r.out, QByteArray("veltrane-scene ") + veltrane_resources::version()->productVersion + "\n");
        EXPECT_TRUE(r.err.isEmpty());
    }
}

// "-" is standard input for the commands that read a scene and standard output
// for make, so the tool can sit in a pipe.
TEST(ToolStandardStreams, CarryScenesThroughAPipe) {
    const QString awkward = saveAwkwardScene("piped.vlt", 7);
    const QByteArray bytes = readAll(awkward);

    const Result dumped = runTool({"dump", "-"}, bytes);
    ASSERT_EQ(dumped.exitCode, 0) << dumped.err.toStdString();
    // Compared with the dump of the same bytes read by name, so the way in must not show in the
    // output.
    EXPECT_EQ(dumped.out, runTool({"dump", awkward}).out);

    // Standard output carries the scene itself here. A single word of progress printed there would
    // become part of the file, and the comparison of bytes below would find it.
    const Result made = runTool({"make", "--from", "-", "-o", "-"}, dumped.out);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(made.out, bytes);
    EXPECT_EQ(runTool({"make", "-o", "-"}).out, readAll(saveDefaultScene("piped-default.vlt")));

    const Result info = runTool({"info", "-"}, bytes);
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_EQ(info.out, runTool({"info", awkward}).out);

    // render reads the scene and writes the picture through the pipe too.
    const Result drawn = runTool({"render", "-", "-o", "-", "--size", "64x48"}, bytes);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err.toStdString();
    // Data that is not a readable PNG gives an empty image, whose size is not 64 by 48, so this
    // checks the format as well.
    EXPECT_EQ(QImage::fromData(drawn.out, "PNG").size(), QSize(64, 48));

    // Nothing is written under the name "-".
    EXPECT_FALSE(QFile::exists("-"));

    // A bad scene on standard input is reported as a file's would be, and
    // every command calls standard input by the same words.
    const struct {
        QStringList args;
        QByteArray input;
        // What follows the fixed words about standard input. The 100 bytes kept in the first cases
        // end inside the first sphere, which lies from byte 38 to 106: enough to be known as a
        // scene, so the report is an unexpected end. No bytes at all are reported as no scene. In
        // the JSON, column 13 is where the 1 stands.
        QByteArray report;
    } refused[] = {
        {{"dump", "-"}, bytes.left(100), "could not be read: unexpected end of file at byte 100."},
        {{"info", "-"}, bytes.left(100), "could not be read: unexpected end of file at byte 100."},
        {{"render", "-", "-o", "-"}, bytes.left(100), "could not be read: unexpected end of file at byte 100."},
        {{"dump", "-"}, QByteArray(), "could not be read: it is not a Veltrane scene. It ends at byte 0, too soon for "
                                      "the camera and the sphere count that every scene begins with."},
        {{"make", "--from", "-", "-o", "-"}, "{\"spheres\": 1}",
         "could not be read: line 1, column 13: expected an array ('[')"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = runTool(c.args, c.input);
        EXPECT_EQ(r.exitCode, 1);
        // A refused scene must leave standard output empty, also for make and render, which would
        // write their result there: the next program in the pipe then gets nothing rather than a
        // part.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err, "veltrane-scene: the scene on standard input " + c.report + "\n");
    }
}

// Output that cannot be written, as to a full disk, is a failure, not a
// success with a part missing.
TEST(ToolStandardStreams, AFullOutputIsAFailure) {
    const QString scene = saveDefaultScene("full.vlt");
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"dump", scene}, "could not write to standard output"},
        {{"info", scene}, "could not write to standard output"},
        {{"make", "-o", "-"}, "the scene could not be written to standard output"},
        {{"render", scene, "-o", "-", "--size", "64x48"}, "the picture could not be written to standard output"},
        {{"make", "--help"}, "could not write to standard output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess process;
        // Writing to this device fails with "No space left on device". Output held in a buffer
        // meets that error only when it is flushed, so a tool that did not check its last flush
        // would end with status 0 here. The test drives QProcess itself because runTool collects
        // the output instead of sending it to a file.
        process.setStandardOutputFile("/dev/full");
        process.start(VELTRANE_SCENE_TOOL, c.args);
        // False when the tool could not be started as well as when the time ran out. In both cases
        // the exit code would mean nothing, so the test ends here.
        ASSERT_TRUE(process.waitForFinished(kToolTimeoutMs));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(process.readAllStandardError().contains(c.message));
    }
}

}  // namespace
