// The render threads yield to the rest of the program. In a process of its
// own: the software rasteriser's threads belong to the first context made
// on its display, so this process's first context must be a render
// thread's, as it is in the program (whose window draws through another
// display altogether).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "render/renderservice.h"
#include "render/headlessgl.h"
#include "scene/veltranedoc.h"

namespace {

// The niceness of each thread of this process, by name.
std::vector<std::pair<std::string, int>> threadNiceness() {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        // After the name come fields 3 to 18 of proc(5); the niceness is field 19.
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 18 && rest >> field; ++i) {
        }
        int nice = 0;
        if (rest >> nice) out.emplace_back(stat.substr(open + 1, close - open - 1), nice);
    }
    return out;
}

TEST(RenderThreads, TheyAndTheirRasteriserYieldToTheRestOfTheProgram) {
    CVeltraneDoc doc;
    doc.SetDefaults();
    for (int i = 0; i < 3000; ++i)
        doc.AddSphere(i % 60 * 0.1 - 3.0, i / 60 * 0.1 - 2.5, 0.0, 0.0, 0.0, 1.0, 0.05);
    std::mutex mutex;
    std::condition_variable cv;
    bool news = false;
    RenderService::Options options;
    options.contexts = 2;
    RenderService service(options);
    const std::unique_ptr<RenderClient> renderer = service.connect([&] {
        std::lock_guard lock(mutex);
        news = true;
        cv.notify_all();
    });
    FrameRequest request;
    request.scene = SceneSnapshot::of(doc);
    request.camera.transZ = -15.0f;
    request.width = 64;
    request.height = 48;
    renderer->submit(request);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::minutes(5), [&] { return news; }));
    }
    ASSERT_FALSE(renderer->failed());
    const std::unique_ptr<Frame> frame = renderer->takeFinished();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->contexts, 2);

    const int mine = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    // The render threads, and the threads they start (the rasteriser's
    // among them, which take the name), are "veltrane-render".
    int rendering = 0, lowered = 0;
    for (const auto& [name, nice] : threadNiceness()) {
        if (name == "veltrane-render") {
            EXPECT_EQ(nice, std::min(mine + 5, 19)) << name << ": five steps nicer than the program, once";
            ++rendering;
        }
        if (nice > mine) ++lowered;
    }
    EXPECT_GE(rendering, 2) << "a render thread for each run";
    HeadlessGl headless;
    if (headless.create(8, 8, nullptr) && HeadlessGl::currentIsSoftware()) {
        EXPECT_GE(lowered, 3) << "and the software rasteriser's threads";
    }
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), mine) << "this thread keeps its own";
    doc.DeleteContents();
}

}  // namespace
