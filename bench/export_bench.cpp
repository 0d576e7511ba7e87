// Export benchmark: a scene of 1,000,000 spheres written as glTF the way
// `veltrane-scene export` writes it (the model built, the file written
// safely and synced), against the document's own save of the same scene;
// and the sizes of the files.
//
//   export_bench [--quick]
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "benchsupport.h"
#include "scene/veltranedoc.h"
#include "tools/gltfscene.h"
#include "tools/gltfwriter.h"

namespace {

constexpr int kSpheres = 1000000;
constexpr int kQuickSpheres = 100000;
// Odd, like the quick count, so the median is a time really measured and not a mean of two.
constexpr int kRepeats = 5;
constexpr int kQuickRepeats = 3;
constexpr double kGoalRatio = 1.5;
constexpr double kMilli = 1e3;
constexpr double kMega = 1e6;

// One way of writing the scene: the label of its rows, its file name in the temporary directory
// and the options passed to the exporter.
struct Form {
    const char* name;
    const char* file;
    GltfForm form;
    bool instanced;
    bool goal;   // the form meant for large scenes carries the goal
};

// Builds one scene and, for each form, times the export alternately with the document's own save,
// then prints a time row and a size row. The first form that fails ends the run with false. The
// files live in a temporary directory that goes away with dir.
bool measure(int spheres, int repeats) {
    QTemporaryDir dir;
    CVeltraneDoc doc;
    bench::makeGridScene(doc, spheres);
    const QString saved = dir.filePath("saved.vlt");
    const Form forms[] = {
        {".glb, instanced", "instanced.glb", GltfForm::Binary, true, true},
        {".glb, a node each", "nodes.glb", GltfForm::Binary, false, false},
        {".gltf with .bin, a node each", "nodes.gltf", GltfForm::SideCar, false, false},
    };
    bool ok = true;
    const std::string count = bench::withCommas(spheres);
    for (const Form& f : forms) {
        GltfOptions options;
        options.instanced = f.instanced;
        const QString path = dir.filePath(f.file);
        std::string error;
        const auto [exported, save] = bench::timeSideBySide(
            repeats,
            [&] {
                // Building the model, writing it and freeing it all fall inside the timed call. An
                // exception is kept as text and a flag, so the repeats run on and the failure is
                // reported after the timing.
                try {
                    tinygltf::Model model = SceneToGltf(doc, options);
                    WriteGltf(model, path, f.form);
                } catch (const std::exception& e) {
                    error = e.what();
                    ok = false;
                }
            },
            [&] { ok = doc.OnSaveDocument(saved) && ok; });
        // One failed repeat is enough to get here: the save is called before ok is tested, so it
        // runs every time yet cannot turn an earlier false back to true.
        if (!ok) {
            std::fprintf(stderr, "export_bench: %s %s\n", error.c_str(), qPrintable(doc.LastError()));
            doc.DeleteContents();
            return false;
        }
        // Times are in seconds and are scaled to milliseconds for printing. Only the form with the
        // goal gets a verdict: with a save of 400 ms, an export of up to 600 ms meets it. The
        // others pass an empty value, printed as "-".
        bench::printRow({"export, " + count + " spheres, " + f.name, exported * kMilli, save * kMilli, "ms",
                         "the document's own save", f.goal ? "ratio <= 1.5" : "-",
                         f.goal ? std::optional<bool>(exported <= kGoalRatio * save) : std::nullopt});
        double bytes = static_cast<double>(QFileInfo(path).size());
        // This form keeps its binary data in a second file, which has to be counted for the sizes
        // to be comparable.
        if (f.form == GltfForm::SideCar) bytes += static_cast<double>(QFileInfo(SideCarPath(path)).size());
        bench::printRow({"export size, " + count + " spheres, " + f.name, bytes / kMega,
                         static_cast<double>(QFileInfo(saved).size()) / kMega, "MB", "the saved .vlt file", "-",
                         std::nullopt});
    }
    doc.DeleteContents();
    return true;
}

}  // namespace

// With --quick both the scene and the repeats shrink, to 100,000 spheres and 3 rounds. The exit
// status is 1 when an export or save failed; a missed goal shows only in its row.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    return measure(quick ? kQuickSpheres : kSpheres, quick ? kQuickRepeats : kRepeats) ? 0 : 1;
}
