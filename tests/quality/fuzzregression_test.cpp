// Every seed of the fuzz targets and every input that once made one fail,
// through the same checks the fuzzers run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "scene/veltranedoc.h"
#include "scenechecks.h"
#include "seeds.h"

namespace {

using Check = std::string (*)(std::span<const std::uint8_t>);

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A folder that is missing or empty is a fault of its own: the inputs that
// once made the target fail would then go unreplayed without a word.
void runOnSavedInputs(const char* target, Check check) {
    const QDir dir(QStringLiteral(VELTRANE_FUZZ_REGRESSIONS "/") + target);
    ASSERT_TRUE(dir.exists()) << dir.path().toStdString();
    const QStringList names = dir.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty()) << "no saved inputs in " << dir.path().toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(check(bytesOf(file.readAll().toStdString())), "");
    }
}

void runOnSeeds(const std::vector<scenefuzz::Seed>& seeds, Check check) {
    ASSERT_FALSE(seeds.empty());
    for (const scenefuzz::Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        EXPECT_EQ(check(bytesOf(seed.bytes)), "");
    }
}

// The scene-file seeds are the envelope's forms: each opens, or is refused
// if its name says so, besides passing the fuzzer's checks.
void expectOpenedUnlessRefused(const std::vector<scenefuzz::Seed>& seeds) {
    for (const scenefuzz::Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        QFile file(QDir::temp().filePath("veltrane-seed.vlt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(seed.bytes.data(), static_cast<qint64>(seed.bytes.size()));
        file.close();
        CVeltraneDoc doc;
        const bool refused = QString::fromStdString(seed.name).startsWith("refused-");
        EXPECT_EQ(doc.OnOpenDocument(file.fileName()), !refused) << doc.LastError().toStdString();
        doc.DeleteContents();
        file.remove();
    }
}

TEST(FuzzRegressions, SceneFileSeedsAndSavedInputs) {
    runOnSeeds(scenefuzz::sceneFileSeeds(), scenefuzz::checkSceneFile);
    expectOpenedUnlessRefused(scenefuzz::sceneFileSeeds());
    runOnSavedInputs("scene_file", scenefuzz::checkSceneFile);
}

TEST(FuzzRegressions, SceneJsonSeedsAndSavedInputs) {
    runOnSeeds(scenefuzz::sceneJsonSeeds(), scenefuzz::checkSceneJson);
    runOnSavedInputs("scene_json", scenefuzz::checkSceneJson);
}

}  // namespace
