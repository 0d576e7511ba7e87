// veltrane-scene export as a user runs it, checked by tools this project did
// not write: the Khronos glTF validator (on Node.js) and assimp read every
// form back; the command's own errors, pipes and failed saves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "faultinjection.h"
#include "scene/veltranedoc.h"
#include "testsupport.h"
#include "toolrun.h"
#include "tools/scenegrid.h"

namespace {


using Result = toolrun::Result;

// Node.js finds the validator in the cache folder the set-up installs it in.
Result run(const QString& program, const QStringList& args, const QByteArray& input = {},
           const std::function<void()>& inChild = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NODE_PATH", VELTRANE_NODE_MODULES);
    return toolrun::run(program, args, input, inChild, env);
}

Result tool(const QStringList& args, const QByteArray& input = {}, const std::function<void()>& inChild = {}) {
    return run(VELTRANE_SCENE_TOOL, args, input, inChild);
}

struct ScopedDoc {
    CVeltraneDoc doc;
    ScopedDoc() { doc.OnNewDocument(); }
    ~ScopedDoc() { doc.DeleteContents(); }
};

QString folder(const char* name) {
    const QString path = testsupport::tempDir() + "/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QStringList filesIn(const QString& path) { return QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

/// A scene to export, with what assimp must count in it.
struct TestScene {
    const char* name;
    QString path;
    int nodes;        // one per sphere (instanced: per colour), the camera, assimp's root
    int instancedNodes;
    int colours;
    bool undrawn;     // has spheres GLU does not draw (their nodes are empty)
};

QString save(CVeltraneDoc& doc, const char* name) {
    const QString path = testsupport::tempDir() + "/" + name;
    EXPECT_TRUE(doc.OnSaveDocument(path)) << doc.LastError().toStdString();
    return path;
}

// Spheres coloured as the Properties dialog leaves them (a value past 1
// among them, drawn as 1; one of radius 0, not drawn), seen from a camera
// turned about every axis. The pick that the dialog needs is not kept in a
// file, so no export shows its square.
QString colouredScene() {
    ScopedDoc s;
    CVeltraneDoc& d = s.doc;
    d.ChangeCamera([&](Camera& c) { c.rotX = 30, c.rotY = -20, c.rotZ = 10, c.transX = 1, c.transY = -2, c.transZ = -20; });
    d.ChangeSphere(20, [](SphereValues& v) { v.red = 1, v.blue = 0; });
    d.ChangeSphere(21, [](SphereValues& v) { v.red = 0.5, v.green = 0.25, v.radius = 2; });
    d.ChangeSphere(22, [](SphereValues& v) { v.green = 1, v.radius = 0.5; });
    d.ChangeSphere(23, [](SphereValues& v) { v.red = 1, v.green = 3, v.blue = 0; });
    d.ChangeSphere(24, [](SphereValues& v) { v.radius = 0; });
    return save(d, "coloured.vlt");
}

const std::vector<TestScene>& scenes() {
    static const std::vector<TestScene> all = [] {
        std::vector<TestScene> list;
        {
            ScopedDoc s;
            list.push_back({"default", save(s.doc, "default.vlt"), 52, 3, 1, false});
        }
        {
            ScopedDoc s;
            s.doc.DeleteContents();
            // With nothing but the camera, assimp makes the camera's node its root.
            list.push_back({"empty", save(s.doc, "empty.vlt"), 1, 1, 0, false});
        }
        list.push_back({"coloured", colouredScene(), 52, 7, 5, true});
        {
            ScopedDoc s;
            s.doc.DeleteContents();
            fillGrid(s.doc, 100000);
            list.push_back({"100,000 spheres", save(s.doc, "grid.vlt"), 100002, 3, 1, false});
        }
        return list;
    }();
    return all;
}

struct Report {
    int errors = -1, warnings = -1, infos = -1;
    std::set<std::string> codes;
    std::string text;
};

Report validate(const QString& file) {
    const Result r = run(VELTRANE_NODE, {VELTRANE_GLTF_VALIDATE, file});
    Report report;
    report.text = (r.out + r.err).toStdString();
    const QRegularExpressionMatch counts =
        QRegularExpression("^errors (\\d+) warnings (\\d+) infos (\\d+)").match(QString::fromUtf8(r.out));
    EXPECT_TRUE(counts.hasMatch()) << report.text;
    if (!counts.hasMatch()) return report;
    report.errors = counts.captured(1).toInt();
    report.warnings = counts.captured(2).toInt();
    report.infos = counts.captured(3).toInt();
    for (const QString& line : QString::fromUtf8(r.out).split('\n').mid(1))
        if (!line.isEmpty()) report.codes.insert(line.section(' ', 1, 1).toStdString());
    EXPECT_EQ(r.exitCode, report.errors + report.warnings ? 1 : 0) << report.text;
    return report;
}

struct Form {
    const char* file;
    QStringList options;
};

std::vector<Form> formsFor(const TestScene& scene) {
    std::vector<Form> forms = {{"scene.gltf", {}}, {"scene.gltf", {"--bin"}}, {"scene.glb", {}},
                               {"scene.glb", {"--instanced"}}};
    if (scene.nodes < 1000) {
        forms.push_back({"scene.glb", {"--solid"}});
        forms.push_back({"scene.gltf", {"--solid", "--instanced", "--bin"}});
    }
    return forms;
}

// No error and no warning for any form. What the validator notes only for
// information is what it cannot know: the instancing extension (so the
// instance values look unused to it), and the empty nodes of spheres that
// are not drawn.
TEST(ToolExport, TheKhronosValidatorFindsNoErrorAndNoWarning) {
    for (const TestScene& scene : scenes()) {
        for (const Form& form : formsFor(scene)) {
            SCOPED_TRACE(std::string(scene.name) + " " + form.file + " " + form.options.join(' ').toStdString());
            const QString out = folder("validated") + "/" + form.file;
            const Result r = tool(QStringList{"export", scene.path, "-o", out} + form.options);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const Report report = validate(out);
            EXPECT_EQ(report.errors, 0) << report.text;
            EXPECT_EQ(report.warnings, 0) << report.text;
            std::set<std::string> allowed;
            if (form.options.contains("--instanced") && scene.colours > 0)
                allowed = {"UNSUPPORTED_EXTENSION", "UNUSED_OBJECT"};
            else if (scene.undrawn)
                allowed = {"NODE_EMPTY"};
            for (const std::string& code : report.codes) EXPECT_TRUE(allowed.count(code)) << report.text;
        }
    }
}

std::map<std::string, int> assimpCounts(const QString& file) {
    // A raw import: assimp's clean-up refuses a scene without meshes; raw, it
    // adds a default material of its own to the file's.
    const Result r = run(VELTRANE_ASSIMP, {"info", file, "-r"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    std::map<std::string, int> counts;
    for (const char* what : {"Nodes", "Meshes", "Materials", "Cameras"}) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString("^%1:\\s+(\\d+)$").arg(what), QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(r.out));
        EXPECT_TRUE(m.hasMatch()) << what << "\n" << r.out.toStdString();
        counts[what] = m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    return counts;
}

TEST(ToolExport, AssimpReadsEveryFormBackWithItsNodesMeshesAndMaterials) {
    for (const TestScene& scene : scenes()) {
        for (const Form& form : formsFor(scene)) {
            SCOPED_TRACE(std::string(scene.name) + " " + form.file + " " + form.options.join(' ').toStdString());
            const QString out = folder("assimp") + "/" + form.file;
            ASSERT_EQ(tool(QStringList{"export", scene.path, "-o", out} + form.options).exitCode, 0);
            const auto counts = assimpCounts(out);
            EXPECT_EQ(counts.at("Nodes"), form.options.contains("--instanced") ? scene.instancedNodes : scene.nodes);
            EXPECT_EQ(counts.at("Meshes"), scene.colours);
            EXPECT_EQ(counts.at("Materials"), scene.colours + 1);
            EXPECT_EQ(counts.at("Cameras"), 1);
        }
    }
}

// "-" reads the scene from standard input, "-o -" writes the .glb to
// standard output: the same bytes as the file.
TEST(ToolExport, ReadsStandardInputAndWritesABinaryToStandardOutput) {
    const QString path = scenes().front().path;
    const QString glb = folder("piped") + "/scene.glb";
    ASSERT_EQ(tool({"export", path, "-o", glb}).exitCode, 0);
    const Result piped = tool({"export", "-", "-o", "-"}, testsupport::readAll(path));
    EXPECT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    EXPECT_TRUE(piped.err.isEmpty());
    EXPECT_EQ(piped.out, testsupport::readAll(glb));
    EXPECT_TRUE(piped.out.startsWith("glTF"));
    const Result solid = tool({"export", path, "--output=-", "--solid"});
    EXPECT_EQ(solid.exitCode, 0);
    EXPECT_NE(solid.out, piped.out);
}

// What goes to standard output goes nowhere else: no file named "-" is
// left in the folder the tool runs in.
TEST(ToolExport, StandardOutputLeavesNoFileBehind) {
    const QString path = scenes().front().path;
    const QString here = folder("export-here");
    QProcess process;
    process.setWorkingDirectory(here);
    process.start(VELTRANE_SCENE_TOOL, {"export", path, "-o", "-"});
    ASSERT_TRUE(process.waitForFinished(300000));   // only a hang reaches it
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("glTF"));
    EXPECT_EQ(QDir(here).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

TEST(ToolExport, CommandLinesThatFitNoUsageEndWithStatus2) {
    const QString path = scenes().front().path;
    const QString out = folder("usage");
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{path}, "export: needs -o FILE, the file to write"},
        {{path, "-o", out + "/scene.obj"}, "export: the file to write must end in .gltf or .glb, not \""},
        {{path, "-o", out + "/scene", "--solid"}, "export: the file to write must end in .gltf or .glb, not \""},
        {{path, "-o", out + "/scene.glb", "--bin"}, "export: --bin is for a .gltf file: a .glb holds its buffer itself"},
        {{path, "-o", "-", "--bin"}, "export: --bin is for a .gltf file: a .glb holds its buffer itself"},
        {{path, path, "-o", out + "/scene.glb"}, "export: needs exactly one scene file, got 2"},
        {{"-o", out + "/scene.glb"}, "export: needs exactly one scene file, got 0"},
        {{path, "-o", out + "/scene.glb", "--lit"}, "export: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = tool(QStringList{"export"} + c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(QByteArray("veltrane-scene: ") + c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage: veltrane-scene export FILE -o OUT.gltf|OUT.glb")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(filesIn(out), QStringList{});
    const Result help = tool({"export", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"-o, --output <FILE>", "--bin", "--solid", "--instanced"})
        EXPECT_TRUE(help.out.contains(option)) << help.out.toStdString();
}

// A scene that cannot be read, or that glTF cannot hold, is reported with
// status 1 and writes nothing.
TEST(ToolExport, ABadSceneEndsWithStatus1AndWritesNothing) {
    const QString out = folder("bad-scene");
    const QByteArray whole = testsupport::readAll(scenes().front().path);
    const QString cut = testsupport::writeTempFile("cut.vlt", whole.left(2900));
    Result r = tool({"export", cut, "-o", out + "/scene.glb"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QString("veltrane-scene: The file \"%1\" could not be opened: unexpected end of file at byte "
                             "2900.\n")
                         .arg(cut)
                         .toUtf8());
    r = tool({"export", "-", "-o", out + "/scene.glb"}, whole.left(100));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "veltrane-scene: the scene on standard input could not be read: unexpected end of file at byte "
                     "100.\n");

    ScopedDoc s;
    s.doc.ChangeCamera([&](Camera& c) { c.transY = std::numeric_limits<float>::infinity(); });
    const QString infinite = save(s.doc, "infinite.vlt");
    r = tool({"export", infinite, "-o", out + "/scene.gltf", "--bin"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QString("veltrane-scene: the scene in \"%1\" cannot be exported: the camera's y translation is "
                             "not a finite number, and glTF holds only finite numbers.\n")
                         .arg(infinite)
                         .toUtf8());
    EXPECT_EQ(filesIn(out), QStringList{});
}

// A write the file system refuses keeps the old files byte for byte, leaves
// no temporary file and names the system's reason. The faults are real: a
// file-size limit, and a read-only folder with root's override dropped.
TEST(ToolExport, AFailedSaveKeepsTheOldFilesAndNamesTheReason) {
    constexpr std::size_t kLimit = 4096;   // the default scene's glTF is larger
    const QString path = scenes().front().path;
    const QString limited = folder("export-limit");
    testsupport::writeTempFile("export-limit/scene.glb", "old glb");
    Result r = tool({"export", path, "-o", limited + "/scene.glb"}, {},
                    [] { testsupport::limitFileSizeInChild(kLimit); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(), QString("veltrane-scene: The file \"%1/scene.glb\" could not be saved: File too large at byte %2. "
                             "The file on disk was left as it was.\n")
                         .arg(limited)
                         .arg(kLimit)
                         .toStdString());
    EXPECT_EQ(testsupport::readAll(limited + "/scene.glb"), "old glb");
    EXPECT_EQ(filesIn(limited), QStringList{"scene.glb"});

    // tinygltf writes the side-car form into a private folder first, and
    // says nothing when a write there fails: the copy it left is checked.
    const QString sideCar = folder("export-limit-side-car");
    testsupport::writeTempFile("export-limit-side-car/scene.gltf", "old json");
    r = tool({"export", path, "-o", sideCar + "/scene.gltf", "--bin"}, {},
             [] { testsupport::limitFileSizeInChild(kLimit); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("could not be saved: the copy that the glTF library wrote in \"")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("\" is not whole (is that disk full?). The files on disk were left as they were.\n"))
        << r.err.toStdString();
    EXPECT_EQ(testsupport::readAll(sideCar + "/scene.gltf"), "old json");
    EXPECT_EQ(filesIn(sideCar), QStringList{"scene.gltf"});

    // A folder that takes no new files, with files in it that may be
    // written: both are written in place, as every save does there.
    const QString readOnly = folder("export-read-only");
    testsupport::writeTempFile("export-read-only/scene.gltf", "old json");
    testsupport::writeTempFile("export-read-only/scene.bin", "old bin");
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    r = tool({"export", path, "-o", readOnly + "/scene.gltf", "--bin"}, {}, testsupport::dropPermissionOverrideInChild);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(testsupport::readAll(readOnly + "/scene.gltf").startsWith("{\"accessors\""));
    EXPECT_NE(testsupport::readAll(readOnly + "/scene.bin"), "old bin");
    EXPECT_EQ(filesIn(readOnly), (QStringList{"scene.bin", "scene.gltf"}));
}

}  // namespace
