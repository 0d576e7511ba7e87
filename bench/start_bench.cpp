// Start-up benchmark: from launch to the first presented frame of the
// default scene, against a minimal Qt window with one QOpenGLWidget; and from
// launch with a file of 200,000 spheres to the first presented frame of its
// window (the window mapped with its scene view, before the scene is drawn),
// against the default scene's start. All are started as separate processes
// from here, alternately; each prints the monotonic clock at its first frame
// and ends.
//
//   start_bench [--quick]   (needs a display; run with a private HOME)
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "benchsupport.h"
#include "scene/veltranedoc.h"

namespace {
constexpr int kRepeats = 11;
constexpr int kQuickRepeats = 3;
constexpr int kTimeoutMs = 60000;
constexpr double kGoalRatio = 1.2;
constexpr double kLargeFileGoalRatio = 1.5;
constexpr int kLargeFileSpheres = 200000;
constexpr double kMilli = 1e3;
constexpr double kNano = 1e-9;

long long monotonicNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Seconds from launch to the program's first frame, or a negative value.
double timeToFirstFrame(const QString& program, const QStringList& args = {}) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const long long launched = monotonicNanoseconds();
    child.start(program, args);
    if (!child.waitForFinished(kTimeoutMs) || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        return -1.0;
    }
    long long firstFrame = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "first-frame %lld", &firstFrame) != 1) return -1.0;
    return static_cast<double>(firstFrame - launched) * kNano;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const QDir here(QCoreApplication::applicationDirPath());
    const QString probe = here.filePath("start_probe");
    const QString minimal = here.filePath("minimal_window");

    // The first start writes the program's settings and desktop files and
    // fills the file cache: not counted.
    if (timeToFirstFrame(probe) < 0 || timeToFirstFrame(minimal) < 0) {
        std::fprintf(stderr, "start_bench: a program did not show its first frame\n");
        return 1;
    }
    std::vector<double> program, reference;
    for (int i = 0; i < (quick ? kQuickRepeats : kRepeats); ++i) {
        program.push_back(timeToFirstFrame(probe));
        reference.push_back(timeToFirstFrame(minimal));
        if (program.back() < 0 || reference.back() < 0) {
            std::fprintf(stderr, "start_bench: a program did not show its first frame\n");
            return 1;
        }
    }
    const double p = bench::median(program), r = bench::median(reference);
    bench::printRow({"start, default scene", p * kMilli, r * kMilli, "ms", "minimal QOpenGLWidget window",
                     "ratio <= 1.2", p <= kGoalRatio * r});

    // A large file: its window is on screen as soon as the default scene's.
    QTemporaryDir folder;
    const QString file = folder.filePath("large.vlt");
    {
        CVeltraneDoc doc;
        bench::makeGridScene(doc, kLargeFileSpheres);
        const bool saved = doc.OnSaveDocument(file);
        doc.DeleteContents();
        if (!saved) {
            std::fprintf(stderr, "start_bench: the large scene could not be written\n");
            return 1;
        }
    }
    std::vector<double> large, plain;
    for (int i = 0; i < (quick ? kQuickRepeats : kRepeats); ++i) {
        large.push_back(timeToFirstFrame(probe, {file}));
        plain.push_back(timeToFirstFrame(probe));
        if (large.back() < 0 || plain.back() < 0) {
            std::fprintf(stderr, "start_bench: a program did not show its first frame\n");
            return 1;
        }
    }
    const double l = bench::median(large), d = bench::median(plain);
    bench::printRow({"start with 200,000 spheres, window mapped", l * kMilli, d * kMilli, "ms",
                     "the default scene's start", "ratio <= 1.5", l <= kLargeFileGoalRatio * d});
    return 0;
}
