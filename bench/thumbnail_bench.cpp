// Thumbnail benchmark: the whole `veltrane-scene thumbnail` command a file
// manager runs (start, read, draw, write the PNG) at the freedesktop "large"
// size, on the software rasteriser, for grid scenes of 1,000, 100,000 and
// 1,000,000 spheres, against the thumbnail of the default scene (50 spheres).
//
//   thumbnail_bench [--quick]
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>

#include "benchsupport.h"
#include "scene/veltranedoc.h"

namespace {

constexpr double kGoalSeconds = 1.0;
constexpr int kRepeats = 5;
constexpr int kQuickRepeats = 2;
constexpr int kBoundMs = 600000;   // only a hang reaches it

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

bool run(const QStringList& args) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // As a file manager runs it: no display.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    tool.setProcessEnvironment(env);
    tool.start(VELTRANE_SCENE_TOOL, args);
    if (!tool.waitForFinished(kBoundMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "thumbnail_bench: veltrane-scene %s failed: %s\n", args.join(' ').toLocal8Bit().constData(),
                     tool.readAllStandardError().constData());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    QTemporaryDir dir;
    const QString reference = dir.filePath("default.vlt");
    const QString png = dir.filePath("thumbnail.png");
    if (!run({"make", "-o", reference})) return 1;
    for (int spheres : {1000, 100000, 1000000}) {
        if (quick && spheres > 100000) break;
        const QString scene = dir.filePath(QString("grid-%1.vlt").arg(spheres));
        if (!run({"make", "--spheres", QString::number(spheres), "-o", scene})) return 1;
        bool ok = true;
        const auto [program, base] = bench::timeSideBySide(
            quick ? kQuickRepeats : kRepeats, [&] { ok = run({"thumbnail", "--size", "256", scene, png}) && ok; },
            [&] { ok = run({"thumbnail", "--size", "256", reference, png}) && ok; });
        if (!ok) return 1;
        bench::Row row;
        row.name = "thumbnail 256 px, llvmpipe, " + bench::withCommas(spheres) + " spheres";
        row.program = program;
        row.reference = base;
        row.unit = "s";
        row.referenceName = "default scene";
        row.goal = "<= 1 s";
        row.met = program <= kGoalSeconds;
        bench::printRow(row);
        QFile::remove(scene);
    }
    return 0;
}
