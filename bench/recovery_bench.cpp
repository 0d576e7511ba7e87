// Recovery benchmark: what one recovery copy of a scene costs (its record,
// the copy written safely, the user-only access set), against the document's
// own save of the same scene to a file, at 1,000 and 1,000,000 spheres.
//
//   recovery_bench [--quick]
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "benchsupport.h"
#include "core/recoverystore.h"
#include "scene/veltranedoc.h"

namespace {

constexpr int kSmallScene = 1000;
constexpr int kLargeScene = 1000000;
constexpr int kQuickLargeScene = 100000;
constexpr int kRepeats = 7;
constexpr int kQuickRepeats = 3;
// A small copy takes milliseconds, most of them waiting for the disk: more
// samples keep its median steady.
constexpr int kSmallSceneRepeats = 41;
constexpr int kQuickSmallSceneRepeats = 9;
constexpr double kGoalRatio = 1.5;
constexpr double kMilli = 1e3;

bool measure(int spheres, int repeats) {
    QTemporaryDir dir;
    CVeltraneDoc doc;
    bench::makeGridScene(doc, spheres);
    fw::RecoveryStore store(dir.filePath("state/veltrane/recovery"), ".vlt");
    const QString saved = dir.filePath("saved.vlt");
    bool ok = true;
    QString error;
    const auto [copy, save] = bench::timeSideBySide(
        repeats, [&] { ok = store.writeCopy(1, doc, "scene.vlt", saved, &error) && ok; },
        [&] { ok = doc.OnSaveDocument(saved) && ok; });
    doc.DeleteContents();
    if (!ok) {
        std::fprintf(stderr, "recovery_bench: %s %s\n", qPrintable(error), qPrintable(doc.LastError()));
        return false;
    }
    bench::printRow({"recovery copy, " + bench::withCommas(spheres) + " spheres", copy * kMilli, save * kMilli, "ms",
                     "the document's own save", "ratio <= 1.5", copy <= kGoalRatio * save});
    store.close();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const int repeats = quick ? kQuickRepeats : kRepeats;
    if (!measure(kSmallScene, quick ? kQuickSmallSceneRepeats : kSmallSceneRepeats)) return 1;
    return measure(quick ? kQuickLargeScene : kLargeScene, repeats) ? 0 : 1;
}
