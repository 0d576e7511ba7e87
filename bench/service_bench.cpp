// Render service benchmark, on the software rasteriser, with no display:
// - ending a client on the caller's thread while its frame (200,000 spheres,
//   split over every core) is drawn, against a bare join of a thread told to
//   stop;
// - `veltrane-scene render` of 10,000 spheres in an 800 x 600 picture (its
//   own median frame time, `--frames`), against the same scene drawn in one
//   context as a GL 1.1 program draws it: a display list of a GLU sphere,
//   called once per sphere.
//
//   service_bench [--quick]
#include <GL/gl.h>
#include <GL/glu.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "benchsupport.h"
#include "render/glscene.h"
#include "render/headlessgl.h"
#include "render/renderservice.h"
#include "scene/veltranedoc.h"

namespace {

constexpr double kMilli = 1e3;
constexpr double kEndGoalMs = 20.0;
constexpr double kRenderGoalRatio = 0.2;
constexpr int kBoundMs = 600000;   // only a hang reaches it

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

FrameRequest requestOf(CVeltraneDoc& doc) {
    FrameRequest r;
    r.scene = SceneSnapshot::of(doc);
    r.camera = doc.GetCamera();
    r.width = bench::kViewWidth;
    r.height = bench::kViewHeight;
    return r;
}

// Seconds that ending a client takes with its frame in flight.
double endWithAFrameInFlight(RenderService& service, const FrameRequest& request) {
    std::unique_ptr<RenderClient> client = service.connect([] {});
    client->submit(request);
    while (!client->drawing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Every run under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double start = bench::now();
    client.reset();
    return bench::now() - start;
}

// Seconds that joining a waiting thread takes once it is told to stop.
double bareJoin() {
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    std::thread thread([&] {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return stop; });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double start = bench::now();
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    cv.notify_all();
    thread.join();
    return bench::now() - start;
}

// The tool's median frame time in seconds, or a negative value.
double toolFrame(const QString& scene, const QString& png, int frames) {
    QProcess tool;
    tool.start(VELTRANE_SCENE_TOOL, {"render", scene, "-o", png, "--frames", QString::number(frames)});
    if (!tool.waitForFinished(kBoundMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "service_bench: veltrane-scene render failed: %s\n",
                     tool.readAllStandardError().constData());
        return -1.0;
    }
    const QRegularExpressionMatch m =
        QRegularExpression("median frame time: ([0-9.]+) ms").match(QString::fromUtf8(tool.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toDouble() / kMilli : -1.0;
}

// The scene drawn as a GL 1.1 program draws it, one context: a display
// list of gluSphere (12 slices, 12 stacks) called for each sphere, placed,
// sized and coloured around it.
class GluDisplayList {
public:
    bool create(std::string* error) {
        if (!gl_.create(bench::kViewWidth, bench::kViewHeight, error)) return false;
        glscene::InitState();
        glscene::SetProjection(bench::kViewWidth, bench::kViewHeight);
        GLUquadric* quadric = gluNewQuadric();
        list_ = glGenLists(1);
        glNewList(list_, GL_COMPILE);
        gluSphere(quadric, 1.0, 12, 12);
        glEndList();
        gluDeleteQuadric(quadric);
        return true;
    }
    /// One frame, finished, in seconds.
    double frame(const CVeltraneDoc& doc) {
        const double start = bench::now();
        glscene::ClearFrame();
        glPushMatrix();
        glscene::ApplyCamera(doc.GetCamera());
        for (const CSphere* s : doc.m_sphereList) {
            glPushMatrix();
            glTranslated(s->m_x, s->m_y, s->m_z);
            glScaled(s->m_radius, s->m_radius, s->m_radius);
            glColor3d(s->m_red, s->m_green, s->m_blue);
            glCallList(list_);
            glPopMatrix();
        }
        glPopMatrix();
        glFinish();
        return bench::now() - start;
    }

private:
    HeadlessGl gl_;
    GLuint list_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const unsigned cores = std::thread::hardware_concurrency();

    {
        ScopedDoc s;
        bench::makeGridScene(s.doc, quick ? 50000 : 200000);
        const FrameRequest request = requestOf(s.doc);
        RenderService service;
        const int contexts = service.drawNow(request)->contexts;   // the threads and contexts made
        // Side by side, so that both see the same machine.
        std::vector<double> ends, joins;
        for (int i = 0; i < (quick ? 2 : 7); ++i) {
            ends.push_back(endWithAFrameInFlight(service, request));
            joins.push_back(bareJoin());
        }
        const double end = bench::median(ends);
        bench::printRow({"ending a client, its frame in flight (" + bench::withCommas(s.doc.m_sphereList.GetCount()) +
                             " spheres, " + std::to_string(contexts) + " contexts), on the caller's thread",
                         end * kMilli, bench::median(joins) * kMilli, "ms", "a bare thread join",
                         "<= 20 ms", end * kMilli <= kEndGoalMs});
    }

    QTemporaryDir dir;
    const QString scene = dir.filePath("grid.vlt");
    const QString png = dir.filePath("render.png");
    const int spheres = 10000;
    {
        QProcess make;
        make.start(VELTRANE_SCENE_TOOL, {"make", "--spheres", QString::number(spheres), "-o", scene});
        if (!make.waitForFinished(kBoundMs) || make.exitCode() != 0) {
            std::fprintf(stderr, "service_bench: veltrane-scene make failed\n");
            return 1;
        }
    }
    ScopedDoc s;
    if (!s.doc.OnOpenDocument(scene)) {
        std::fprintf(stderr, "service_bench: the scene could not be read\n");
        return 1;
    }
    GluDisplayList glu;
    std::string error;
    if (!glu.create(&error)) {
        std::fprintf(stderr, "service_bench: no headless GL: %s\n", error.c_str());
        return 1;
    }
    glu.frame(s.doc);   // the list is compiled and the rasteriser warm
    const int repeats = quick ? 1 : 3;
    const int frames = quick ? 2 : 5;
    std::vector<double> tool, reference;
    for (int i = 0; i < repeats; ++i) {
        const double t = toolFrame(scene, png, frames);
        if (t < 0) return 1;
        tool.push_back(t);
        std::vector<double> own;
        for (int f = 0; f < frames; ++f) own.push_back(glu.frame(s.doc));
        reference.push_back(bench::median(own));
    }
    const double program = bench::median(tool), base = bench::median(reference);
    bench::printRow({"veltrane-scene render, " + bench::withCommas(spheres) + " spheres, 800 x 600 (" +
                         std::to_string(cores) + " cores)",
                     program * kMilli, base * kMilli, "ms/frame", "a GL 1.1 display list of a GLU sphere, one context",
                     "ratio <= 0.2", program / base <= kRenderGoalRatio});
    return 0;
}
