// Every seed of the fuzz targets and every input that once made one fail,
// through the same checks the fuzzers run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "scenechecks.h"
#include "seeds.h"

namespace {

using Check = std::string (*)(std::span<const std::uint8_t>);

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void runOnSavedInputs(const char* target, Check check) {
    const QDir dir(QStringLiteral(VELTRANE_FUZZ_REGRESSIONS "/") + target);
    for (const QString& name : dir.entryList(QDir::Files)) {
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

TEST(FuzzRegressions, SceneFileSeedsAndSavedInputs) {
    runOnSeeds(scenefuzz::sceneFileSeeds(), scenefuzz::checkSceneFile);
    runOnSavedInputs("scene_file", scenefuzz::checkSceneFile);
}

TEST(FuzzRegressions, SceneJsonSeedsAndSavedInputs) {
    runOnSeeds(scenefuzz::sceneJsonSeeds(), scenefuzz::checkSceneJson);
    runOnSavedInputs("scene_json", scenefuzz::checkSceneJson);
}

}  // namespace
