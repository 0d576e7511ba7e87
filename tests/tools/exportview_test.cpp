// A viewer that this project did not write (f3d, on the test's own X server)
// opens an export at its camera and shows the spheres where the program's
// own off-screen render of the same size puts them, in the same colours.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "testsupport.h"

namespace {

constexpr int kTimeoutMs = 300000;
constexpr int kWidth = 800, kHeight = 600;   // the default view, whose aspect the camera keeps
constexpr int kLit = 60;                     // a channel above this is a drawn pixel
constexpr double kPlacePixels = 3;           // centres within a few pixels
constexpr int kColourSteps = 12;             // colours within a few steps of 255

struct ScopedDoc {
    CVeltraneDoc doc;
    ScopedDoc() { doc.OnNewDocument(); }
    ~ScopedDoc() { doc.DeleteContents(); }
};

/// One sphere as a picture shows it: the pixels drawn next to each other.
struct Blob {
    double x = 0, y = 0;   // the middle of the box round it
    QRgb colour = 0;       // the colour most of its pixels have
    int pixels = 0;
};

std::vector<Blob> blobsOf(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    auto lit = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return std::max({qRed(p), qGreen(p), qBlue(p)}) > kLit;
    };
    std::vector<char> seen(static_cast<std::size_t>(w * h), 0);
    std::vector<Blob> blobs;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[static_cast<std::size_t>(y0 * w + x0)] || !lit(x0, y0)) continue;
            int left = x0, right = x0, top = y0, bottom = y0;
            std::vector<std::pair<int, int>> stack{{x0, y0}};
            std::vector<QRgb> colours;
            seen[static_cast<std::size_t>(y0 * w + x0)] = 1;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                colours.push_back(image.pixel(x, y) & 0xFFFFFF);
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        char& s = seen[static_cast<std::size_t>(ny * w + nx)];
                        if (!s && lit(nx, ny)) {
                            s = 1;
                            stack.push_back({nx, ny});
                        }
                    }
            }
            std::sort(colours.begin(), colours.end());
            QRgb mode = colours.front();
            std::size_t best = 0;
            for (std::size_t i = 0; i < colours.size();) {
                std::size_t j = i;
                while (j < colours.size() && colours[j] == colours[i]) ++j;
                if (j - i > best) best = j - i, mode = colours[i];
                i = j;
            }
            blobs.push_back({(left + right) / 2.0, (top + bottom) / 2.0, mode, static_cast<int>(colours.size())});
        }
    }
    std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.x < b.x; });
    return blobs;
}

QImage ownRender(CVeltraneDoc& doc) {
    OffscreenRenderer renderer;
    std::string error;
    EXPECT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
    renderer.drawFrame(doc);
    const std::vector<std::uint8_t> pixels = renderer.pixels();
    return QImage(pixels.data(), kWidth, kHeight, kWidth * 4, QImage::Format_RGBX8888).copy();
}

int runProgram(const QString& program, const QStringList& args, QByteArray* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(kTimeoutMs)) << program.toStdString();
    *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QImage f3dPicture(const QString& file) {
    const QString png = file + ".png";
    QByteArray output;
    // The file's own camera, the view's size and background; no settings
    // file of the user's.
    const int status = runProgram(VELTRANE_F3D,
                                  {"--dry-run", "--camera-index", "0", "--resolution",
                                   QString("%1,%2").arg(kWidth).arg(kHeight), "--bg-color", "0,0,0", "--output", png,
                                   file},
                                  &output);
    EXPECT_EQ(status, 0) << output.toStdString();
    const QImage picture(png);
    EXPECT_EQ(picture.size(), QSize(kWidth, kHeight)) << output.toStdString();
    return picture;
}

void expectSameSpheres(const QImage& viewer, const QImage& own) {
    const std::vector<Blob> seen = blobsOf(viewer), expected = blobsOf(own);
    ASSERT_EQ(seen.size(), expected.size());
    ASSERT_FALSE(expected.empty());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "sphere at " << expected[i].x << ", " << expected[i].y);
        EXPECT_NEAR(seen[i].x, expected[i].x, kPlacePixels);
        EXPECT_NEAR(seen[i].y, expected[i].y, kPlacePixels);
        EXPECT_NEAR(qRed(seen[i].colour), qRed(expected[i].colour), kColourSteps);
        EXPECT_NEAR(qGreen(seen[i].colour), qGreen(expected[i].colour), kColourSteps);
        EXPECT_NEAR(qBlue(seen[i].colour), qBlue(expected[i].colour), kColourSteps);
    }
}

QString exported(CVeltraneDoc& doc, const QString& name, const QStringList& options = {}) {
    const QString folder = testsupport::tempDir() + "/viewed";
    QDir().mkpath(folder);
    const QString scene = folder + "/" + name + ".vlt";
    EXPECT_TRUE(doc.OnSaveDocument(scene)) << doc.LastError().toStdString();
    const QString out = folder + "/" + name;
    QByteArray output;
    EXPECT_EQ(runProgram(VELTRANE_SCENE_TOOL, QStringList{"export", scene, "-o", out} + options, &output), 0)
        << output.toStdString();
    return out;
}

TEST(ExportInAViewer, F3dShowsTheDefaultSceneWhereTheViewDoes) {
    ScopedDoc s;
    const QImage own = ownRender(s.doc);
    ASSERT_EQ(blobsOf(own).size(), 3u) << "the three spheres the default view shows";
    for (const char* name : {"default.glb", "default.gltf"}) {
        SCOPED_TRACE(name);
        expectSameSpheres(f3dPicture(exported(s.doc, name)), own);
    }
}

// Turned about every axis and moved, with colours between 0 and 1 (a viewer
// shows a linear base colour encoded for the screen, as the view's own).
TEST(ExportInAViewer, F3dShowsATurnedColouredSceneWhereTheViewDoes) {
    ScopedDoc s;
    CVeltraneDoc& d = s.doc;
    d.DeleteContents();
    d.ChangeCamera([&](Camera& c) { c.rotX = 30, c.rotY = -20, c.rotZ = 10, c.transX = 1, c.transY = -2, c.transZ = -20; });
    d.AddSphere(-4, 0, 0, 1, 0, 0, 1);
    d.AddSphere(0, 0, 0, 0.5, 0.25, 1, 0.5);
    d.AddSphere(4, 0, 0, 1, 0.75, 0, 2);
    d.AddSphere(0, 4, -3, 0, 1, 0.5, 1);
    const QImage own = ownRender(d);
    ASSERT_EQ(blobsOf(own).size(), 4u);
    expectSameSpheres(f3dPicture(exported(d, "turned.glb")), own);
}

}  // namespace
