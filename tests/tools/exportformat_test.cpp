// Which format a file name asks the export for: by its ending in any case,
// standard output the binary glTF, any other name refused with every ending
// the export knows; and the switches a form refuses before anything is read.
#include <gtest/gtest.h>

#include "scene/veltranedoc.h"
#include "tools/exportformats.h"
#include "tools/toolargs.h"

namespace {

TEST(ExportFormatFor, TheEndingInAnyCaseChoosesAndAnyOtherNameIsRefused) {
    const ExportFormat& gltf = ExportFormats().front();
    EXPECT_EQ(gltf.name, "glTF 2.0");
    for (const char* path : {"scene.gltf", "scene.glb", "/a b/SCENE.GLB", "x.GlTf", "-"})
        EXPECT_EQ(&ExportFormatFor(path), &gltf) << path;
    for (const char* path : {"scene.obj", "scene", "glb", "scene.gltf.txt", "scene.gl", ""}) {
        SCOPED_TRACE(path);
        try {
            ExportFormatFor(path);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("the file to write must end in .gltf or .glb, not \"") + path + "\"");
        }
    }
    EXPECT_EQ(ExportOutputs(), "OUT.gltf|OUT.glb");
}

// Every ending of every format leads to that format: none is taken by a
// format before it.
TEST(ExportFormatFor, EveryEndingLeadsToItsOwnFormat) {
    for (const ExportFormat& format : ExportFormats())
        for (std::string_view suffix : format.suffixes) {
            if (!suffix.empty()) {
                EXPECT_EQ(&ExportFormatFor("scene" + std::string(suffix)), &format) << suffix;
            }
        }
}

TEST(GltfExportCheck, BinIsRefusedWhereTheBinaryFormHoldsItsBuffer) {
    CVeltraneDoc doc;
    const struct {
        const char* path;
        bool sideCar;
        bool refused;
    } cases[] = {
        {"scene.gltf", true, false}, {"scene.gltf", false, false}, {"scene.glb", false, false},
        {"scene.glb", true, true},   {"SCENE.GLB", true, true},    {"-", true, true},
        {"-", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << (c.sideCar ? " --bin" : ""));
        ExportJob job(doc, c.path);
        job.sideCar = c.sideCar;
        const ExportFormat& format = ExportFormatFor(c.path);
        if (c.refused) {
            try {
                format.check(job);
                ADD_FAILURE() << "accepted";
            } catch (const UsageError& e) {
                EXPECT_STREQ(e.what(), "--bin is for a .gltf file: a .glb holds its buffer itself");
            }
        } else {
            EXPECT_NO_THROW(format.check(job));
        }
    }
}

}  // namespace
