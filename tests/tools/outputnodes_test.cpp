// veltrane-scene's outputs where the name holds no regular file: every
// command that writes a file (make, render, thumbnail, export) writes into a
// device or a named pipe as it is, and refuses a folder, a socket or a block
// device with the reason and status 1; the name holds what it held before.
// The nodes are the test's own, in a folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "scene/veltranedoc.h"
#include "specialfiles.h"
#include "testsupport.h"
#include "toolrun.h"
#include "tools/gltfscene.h"
#include "tools/gltfwriter.h"

namespace {

using testsupport::kindOf;
using testsupport::entriesOf;
using testsupport::freshFolder;
using testsupport::readAll;

using Result = toolrun::Result;

Result runTool(const QStringList& args) { return toolrun::run(VELTRANE_SCENE_TOOL, args); }

QString defaultScene() {
    static const QString path = [] {
        CVeltraneDoc doc;
        doc.OnNewDocument();
        const QString p = freshFolder("scene") + "/scene.vlt";
        EXPECT_TRUE(doc.OnSaveDocument(p)) << doc.LastError().toStdString();
        doc.DeleteContents();
        return p;
    }();
    return path;
}

/// A command that writes one file, and how it says that it could not.
struct Command {
    const char* name;
    const char* file;                                     // the output's name, as the command wants it
    std::function<QStringList(const QString& out)> args;
    const char* failure;                                  // %1 the output, %2 why
    const char* atByte;                                   // what a refused write adds to the reason
    const char* folderReason;                             // what it says of a folder
};

const char* const kSaveFailure = "veltrane-scene: The file \"%1\" could not be saved: %2. The file on disk was left as it was.\n";
const char* const kPictureFailure = "veltrane-scene: the picture could not be written to \"%1\": %2\n";
const char* const kFolder = "it is a folder, not a file";
const char* const kFolderWithReason = "it is a folder, not a file (Is a directory)";

const Command kCommands[] = {
    {"make", "out.vlt", [](const QString& out) { return QStringList{"make", "-o", out}; }, kSaveFailure, " at byte 0",
     kFolder},
    {"render", "out.png",
     [](const QString& out) { return QStringList{"render", defaultScene(), "-o", out, "--size", "64x48"}; },
     kPictureFailure, "", kFolderWithReason},
    {"thumbnail", "out.png",
     [](const QString& out) { return QStringList{"thumbnail", "--size", "32", defaultScene(), out}; },
     kPictureFailure, "", kFolderWithReason},
    {"export to .glb", "out.glb", [](const QString& out) { return QStringList{"export", defaultScene(), "-o", out}; },
     kSaveFailure, " at byte 0", kFolder},
    {"export to .gltf", "out.gltf",
     [](const QString& out) { return QStringList{"export", defaultScene(), "-o", out, "--solid"}; }, kSaveFailure,
     " at byte 0", kFolder},
};

/// What the command writes into a regular file.
QByteArray reference(const Command& c) {
    const QString out = freshFolder("reference") + "/" + c.file;
    const Result r = runTool(c.args(out));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return readAll(out);
}

// Into a pipe (itself, or through a link), the whole output, as a regular
// file would hold it, and the pipe stays; so too into the tool's standard
// output named as /dev/stdout, here a pipe to this test.
TEST(ToolOutputNodes, EveryCommandWritesIntoANamedPipeAsIntoAFile) {
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        const QByteArray want = reference(c);
        ASSERT_FALSE(want.isEmpty());
        for (const bool throughALink : {false, true}) {
            SCOPED_TRACE(throughALink ? "through a link" : "the pipe itself");
            const QString folder = freshFolder("pipe");
            const QString pipe = folder + "/" + c.file;
            const QString name = throughALink ? folder + "/link-" + c.file : pipe;
            testsupport::PipeReader reader(pipe);
            ASSERT_TRUE(reader.whyNot().isEmpty()) << reader.whyNot().toStdString();
            if (throughALink) {
                ASSERT_EQ(::symlink(QFile::encodeName(pipe).constData(), QFile::encodeName(name).constData()), 0);
            }
            const Result r = runTool(c.args(name));
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            EXPECT_EQ(reader.finish(), want);
            EXPECT_EQ(kindOf(pipe), S_IFIFO);
            EXPECT_EQ(kindOf(name), throughALink ? S_IFLNK : S_IFIFO);
            EXPECT_EQ(entriesOf(folder).size(), throughALink ? 2 : 1) << entriesOf(folder).join(' ').toStdString();
        }
        // A link with the name the command wants, to the tool's own standard output.
        const QString toOutput = freshFolder("standard-output") + "/" + c.file;
        ASSERT_EQ(::symlink("/dev/stdout", QFile::encodeName(toOutput).constData()), 0);
        const Result r = runTool(c.args(toOutput));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(kindOf(toOutput), S_IFLNK);
    }
}

// The tool's help says so.
TEST(ToolOutputNodes, TheHelpSaysWhatBecomesOfAnOutputThatIsNoFile) {
    const Result r = runTool({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("\nA file to write that is a device or a named pipe (/dev/stdout, /dev/null, a FIFO)\n"
                               "is written into as it is; a folder, a socket or a block device is refused.\n"))
        << r.out.toStdString();
}

// Into a device: all of it taken by one like /dev/null, which stays a
// device; refused by one like /dev/full, which says why.
TEST(ToolOutputNodes, EveryCommandWritesIntoADeviceAndSaysWhyItRefused) {
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        // Named as the command wants its output named.
        const QString folder = freshFolder("devices");
        const QString null = folder + "/null-" + c.file;
        const QString full = folder + "/full-" + c.file;
        for (const auto& [name, device] : {std::pair{null, testsupport::nullDevice()}, {full, testsupport::fullDevice()}})
            if (const QString whyNot = testsupport::makeNode(name, S_IFCHR, device); !whyNot.isEmpty())
                GTEST_SKIP() << whyNot.toStdString();
        const Result taken = runTool(c.args(null));
        EXPECT_EQ(taken.exitCode, 0) << taken.err.toStdString();
        EXPECT_TRUE(taken.err.isEmpty()) << taken.err.toStdString();
        const Result refused = runTool(c.args(full));
        EXPECT_EQ(refused.exitCode, 1);
        // The PNG library's own line may come first.
        const QString says = QString(c.failure).arg(full, QString("No space left on device") + c.atByte);
        EXPECT_TRUE(refused.err.endsWith(says.toUtf8())) << refused.err.toStdString();
        EXPECT_EQ(kindOf(null), S_IFCHR);
        EXPECT_EQ(kindOf(full), S_IFCHR);
        EXPECT_EQ(entriesOf(folder).size(), 2) << entriesOf(folder).join(' ').toStdString();
    }
}

// The way to time frames with no picture kept: a render of several frames
// into a device, which stays one.
TEST(ToolOutputNodes, FramesTimedIntoADeviceLeaveItADevice) {
    const QString folder = freshFolder("timed");
    const QString null = folder + "/null.png";
    if (const QString whyNot = testsupport::makeNode(null, S_IFCHR, testsupport::nullDevice()); !whyNot.isEmpty())
        GTEST_SKIP() << whyNot.toStdString();
    const Result r = runTool({"render", defaultScene(), "-o", null, "--frames", "3", "--size", "64x48"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("median frame time: ")) << r.out.toStdString();
    EXPECT_EQ(kindOf(null), S_IFCHR);
    EXPECT_EQ(entriesOf(folder), QStringList{"null.png"});
}

// A socket, a block device or a folder: status 1, the reason, and the name
// as it was.
TEST(ToolOutputNodes, EveryCommandRefusesASocketABlockDeviceAndAFolder) {
    const QString folder = freshFolder("refused");
    const testsupport::BoundSocket socket(folder + "/socket");
    ASSERT_TRUE(socket.whyNot().isEmpty()) << socket.whyNot().toStdString();
    ASSERT_TRUE(QDir().mkdir(folder + "/folder"));
    const bool blockMade = testsupport::makeNode(folder + "/disk", S_IFBLK, testsupport::unusedBlockDevice()).isEmpty();
    if (!blockMade) std::cout << "skipped: a block device: only root may make one\n";
    for (const Command& c : kCommands) {
        SCOPED_TRACE(c.name);
        // The names the command takes: a link with the output's name to each node.
        const struct {
            const char* node;
            mode_t kind;
            QString reason;
        } cases[] = {
            {"socket", S_IFSOCK, "it is a socket, not a file (No such device or address)"},
            {"folder", S_IFDIR, c.folderReason},
            {"disk", S_IFBLK, "it is a block device, not a file"},
        };
        for (const auto& k : cases) {
            SCOPED_TRACE(k.node);
            if (k.kind == S_IFBLK && !blockMade) continue;
            const QString name = folder + "/" + k.node + "-" + c.file;
            QFile::remove(name);
            ASSERT_EQ(::symlink(k.node, QFile::encodeName(name).constData()), 0);
            const Result r = runTool(c.args(name));
            EXPECT_EQ(r.exitCode, 1);
            QString failure = QString(c.failure).arg(name, k.reason);
            // A scene's save into a folder says that no file was made.
            if (k.kind == S_IFDIR && std::string(c.name).rfind("make", 0) == 0) failure.replace("The file on disk was left as it was.", "No file was made.");
            EXPECT_EQ(r.err, failure.toUtf8());
            EXPECT_EQ(kindOf(name), S_IFLNK);
            EXPECT_EQ(kindOf(folder + "/" + k.node), k.kind);
            QFile::remove(name);
        }
    }
    EXPECT_EQ(entriesOf(folder), blockMade ? QStringList({"disk", "folder", "socket"}) : QStringList({"folder", "socket"}));
    EXPECT_TRUE(entriesOf(folder + "/folder").isEmpty());
}

// A .gltf with its buffer beside it: either file, or both, may be a pipe;
// a socket in the buffer's place refuses the pair.
TEST(ToolOutputNodes, AGltfAndItsBufferEachGoIntoAPipe) {
    const QString ref = freshFolder("side-car-reference");
    const Result made = runTool({"export", defaultScene(), "-o", ref + "/out.gltf", "--bin"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QByteArray json = readAll(ref + "/out.gltf"), bin = readAll(ref + "/out.bin");
    ASSERT_FALSE(json.isEmpty());
    ASSERT_FALSE(bin.isEmpty());
    const struct {
        const char* name;
        bool jsonPipe, binPipe;
    } cases[] = {{"the buffer into a pipe", false, true}, {"the JSON into a pipe", true, false}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder("side-car");
        std::optional<testsupport::PipeReader> jsonReader, binReader;
        if (c.jsonPipe) jsonReader.emplace(folder + "/out.gltf");
        if (c.binPipe) binReader.emplace(folder + "/out.bin");
        const Result r = runTool({"export", defaultScene(), "-o", folder + "/out.gltf", "--bin"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(c.jsonPipe ? jsonReader->finish() : readAll(folder + "/out.gltf"), json);
        EXPECT_EQ(c.binPipe ? binReader->finish() : readAll(folder + "/out.bin"), bin);
        EXPECT_EQ(kindOf(folder + "/out.gltf"), c.jsonPipe ? S_IFIFO : S_IFREG);
        EXPECT_EQ(kindOf(folder + "/out.bin"), c.binPipe ? S_IFIFO : S_IFREG);
        EXPECT_EQ(entriesOf(folder), QStringList({"out.bin", "out.gltf"}));
    }
    const QString folder = freshFolder("side-car-socket");
    const testsupport::BoundSocket socket(folder + "/out.bin");
    ASSERT_TRUE(socket.whyNot().isEmpty()) << socket.whyNot().toStdString();
    const Result r = runTool({"export", defaultScene(), "-o", folder + "/out.gltf", "--bin"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(), QString("veltrane-scene: The files \"%1/out.gltf\" and \"%1/out.bin\" could not be "
                                           "saved: it is a socket, not a file (No such device or address). The files "
                                           "on disk were left as they were.\n")
                                       .arg(folder)
                                       .toStdString());
    EXPECT_EQ(kindOf(folder + "/out.bin"), S_IFSOCK);
    EXPECT_EQ(entriesOf(folder), QStringList{"out.bin"});
}

// A buffer written into a pipe has nothing to put back when the JSON then
// fails: the name that led to the pipe (here a link to a descriptor of this
// process, which names no file) stays as it was.
TEST(ToolOutputNodes, ABufferWrittenIntoAPipeIsNotUndoneWhenTheJsonFails) {
    CVeltraneDoc doc;
    doc.OnNewDocument();
    tinygltf::Model model = SceneToGltf(doc, {});
    doc.DeleteContents();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    QByteArray arrived;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) arrived.append(buffer, n);
    });
    const QString folder = freshFolder("side-car-json-fails");
    const QString bin = folder + "/scene.bin";
    const QByteArray descriptor = "/proc/self/fd/" + QByteArray::number(ends[1]);
    ASSERT_EQ(::symlink(descriptor.constData(), QFile::encodeName(bin).constData()), 0);
    fw::SaveCalls calls = fw::SaveCalls::system();
    calls.rename = [](const char*, const char*) { return errno = EXDEV, -1; };
    try {
        WriteGltf(model, folder + "/scene.gltf", GltfForm::SideCar, calls);
        ADD_FAILURE() << "saved";
    } catch (const GltfWriteError& e) {
        EXPECT_TRUE(std::string(e.what()).find(": Invalid cross-device link. ") != std::string::npos) << e.what();
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_FALSE(arrived.isEmpty()) << "the buffer went into the pipe";
    EXPECT_EQ(kindOf(bin), S_IFLNK);
    EXPECT_EQ(entriesOf(folder), QStringList{"scene.bin"});
}

}  // namespace
