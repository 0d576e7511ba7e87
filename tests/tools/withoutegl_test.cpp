// veltrane-scene on a machine whose EGL has no driver (glvnd pointed at a
// vendor list of the test's own that names none): the picture commands say
// why and end with status 1, writing nothing; the others need no GL.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "testsupport.h"
#include "toolrun.h"

namespace {

using Result = toolrun::Result;

// The tool with an EGL whose only vendor file names nothing.
Result runWithoutEgl(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("__EGL_VENDOR_LIBRARY_FILENAMES", testsupport::tempDir() + "/no-such-vendor.json");
    return toolrun::run(VELTRANE_SCENE_TOOL, args, {}, {}, env);
}

TEST(ToolWithoutEgl, ThePictureCommandsSayWhyAndWriteNothing) {
    const QString folder = testsupport::tempDir() + "/without-egl";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString scene = folder + "/scene.vlt";
    const Result made = runWithoutEgl({"make", "-o", scene});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const Result exported = runWithoutEgl({"export", scene, "-o", folder + "/scene.glb"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const struct {
        const char* name;
        QStringList args;
        const char* size;
    } cases[] = {
        {"render", {"render", scene, "-o", folder + "/render.png", "--size", "64x48"}, "64x48"},
        {"thumbnail", {"thumbnail", scene, folder + "/thumbnail.png"}, "256x192"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = runWithoutEgl(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(), std::string("veltrane-scene: no off-screen OpenGL picture of ") + c.size +
                                           " pixels: no GL context for a render thread: no surfaceless EGL display "
                                           "(eglGetPlatformDisplayEXT: EGL_BAD_PARAMETER)\n");
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"scene.glb", "scene.vlt"}));
}

}  // namespace
