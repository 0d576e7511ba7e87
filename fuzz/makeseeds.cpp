// fuzz_seeds DIR: writes the seed corpus of each fuzz target into DIR/<target>/.
#include <QDir>
#include <QFile>
#include <cstdio>

#include "seeds.h"

namespace {
// Stops at the first failure and leaves the files already written in place.
bool writeAll(const QString& dir, const std::vector<scenefuzz::Seed>& seeds) {
    // Succeeds too when the directory already exists, so a rerun works.
    if (!QDir().mkpath(dir)) return false;
    for (const scenefuzz::Seed& seed : seeds) {
        QFile file(dir + "/" + QString::fromStdString(seed.name));
        // A seed replaces any file of its name, while files of other names stay; a short write
        // counts as failure.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(seed.bytes.data(), static_cast<qint64>(seed.bytes.size())) !=
                static_cast<qint64>(seed.bytes.size()))
            return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: fuzz_seeds DIR\n");
        return 1;
    }
    const QString root = QFile::decodeName(argv[1]);
    // The second corpus is tried only once the first is written whole.
    if (!writeAll(root + "/scene_file", scenefuzz::sceneFileSeeds()) ||
        !writeAll(root + "/scene_json", scenefuzz::sceneJsonSeeds())) {
        std::fprintf(stderr, "fuzz_seeds: could not write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
