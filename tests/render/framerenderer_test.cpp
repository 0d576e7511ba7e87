// The render threads, headless: a frame split over several contexts and
// composed by depth is the picture one context draws; requests fold into the
// newest; a frame of spheres since changed is cancelled; the threads end
// promptly with a frame in flight.
#include <gtest/gtest.h>

#include <condition_variable>
#include <chrono>
#include <cstring>
#include <thread>

#include <mutex>
#include <random>

#include "render/depthcompose.h"
#include "render/framerenderer.h"
#include "render/headlessgl.h"
#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "testsupport.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// The most a frame of the largest crowd here may take: many times the
// machine's patience for a small one. A wait for a frame ends at once when
// none can come (next()).
const int kPatienceMs = 8 * testsupport::patienceMs();

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// Spheres crowded into the view at many depths, overlapping one another
// across the runs' boundaries, some selected.
void makeCrowd(CVeltraneDoc& doc, int count, unsigned seed) {
    doc.SetDefaults();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(-5.0, 5.0), y(-4.0, 4.0), z(-4.0, 4.0), unit(0.0, 1.0), size(0.2, 1.5);
    for (int i = 0; i < count; ++i)
        doc.m_sphereList.AddTail(new CSphere(x(random), y(random), z(random), unit(random), unit(random), unit(random),
                                             size(random)));
    doc.SpheresChanged();
    int i = 0;
    for (CSphere* s : doc.m_sphereList)
        if (i++ % 997 == 3) doc.SetSelected(s, 1);
}

FrameRequest requestOf(CVeltraneDoc& doc) {
    FrameRequest r;
    r.scene = SceneSnapshot::of(doc);
    r.squares = SelectionSquaresOf(doc);
    r.camera = {doc.m_transX, doc.m_transY, doc.m_transZ, doc.m_rotX, doc.m_rotY, doc.m_rotZ};
    r.width = kWidth;
    r.height = kHeight;
    return r;
}

// A renderer whose news the test waits for.
class Watched {
public:
    explicit Watched(int contexts, FrameRenderer::ContextMaker make = {})
        : renderer(
              contexts,
              [this] {
                  std::lock_guard lock(mutex_);
                  ++news_;
                  cv_.notify_all();
              },
              std::move(make)) {}
    /// The next finished frame; null as soon as none can come (nothing is
    /// asked for or drawn any more), or if none comes in time.
    std::unique_ptr<Frame> next() {
        // Looked at under the lock the news is counted under, so that news
        // that comes after the look is never missed.
        std::unique_lock lock(mutex_);
        for (;;) {
            if (auto f = renderer.takeFinished()) return f;
            if (renderer.failed() || renderer.idle()) return nullptr;
            const int seen = news_;
            if (!cv_.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return news_ != seen; }))
                return nullptr;
        }
    }
    FrameRenderer renderer;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int news_ = 0;
};

// Until `condition` holds (polled), or the patience runs out.
template <class Condition>
bool waitFor(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// GL's rows run from the bottom; the off-screen renderer's from the top.
std::vector<std::uint8_t> topDown(const Frame& f) {
    std::vector<std::uint8_t> out(f.rgba.size());
    const std::size_t row = static_cast<std::size_t>(f.width) * 4;
    for (int y = 0; y < f.height; ++y)
        std::copy_n(f.rgba.begin() + static_cast<std::ptrdiff_t>((f.height - 1 - y) * row), row,
                    out.begin() + static_cast<std::ptrdiff_t>(y * row));
    return out;
}

TEST(FrameRenderer, ASplitFrameIsThePictureOneContextDraws) {
    ScopedDoc s;
    makeCrowd(s.doc, 6000, 11);
    s.doc.m_rotX = 20.0f, s.doc.m_rotY = -35.0f, s.doc.m_transZ = -18.0f;
    std::vector<std::uint8_t> expected;
    {
        OffscreenRenderer one;
        std::string error;
        ASSERT_TRUE(one.create(kWidth, kHeight, &error)) << error;
        one.drawFrame(s.doc);
        expected = one.pixels();
    }
    const CSphere* first = s.doc.m_sphereList.GetHead();
    for (int contexts : {1, 2, 5}) {
        SCOPED_TRACE(contexts);
        Watched w(contexts);
        w.renderer.submit(requestOf(s.doc));
        const std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->contexts, contexts);
        EXPECT_EQ(frame->generation, s.doc.Generation());
        EXPECT_EQ(topDown(*frame), expected) << "the picture of one context";
        EXPECT_EQ(std::memcmp(frame->projection.modelview, first->m_modelview(), sizeof frame->projection.modelview), 0)
            << "the matrices the spheres are projected with";
        EXPECT_EQ(frame->projection.viewport[2], kWidth);
    }
}

TEST(FrameRenderer, RequestsFoldIntoTheNewestAndFramesComeInOrder) {
    ScopedDoc s;
    makeCrowd(s.doc, 30000, 5);
    Watched w(1);
    FrameRequest request = requestOf(s.doc);
    std::uint64_t last = 0;
    for (int i = 0; i < 6; ++i) {
        request.camera.rotY = static_cast<float>(i);
        last = w.renderer.submit(request);
    }
    std::uint64_t serial = 0;
    std::unique_ptr<Frame> frame;
    while (serial != last) {
        frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_GT(frame->serial, serial) << "never an older frame after a newer one";
        serial = frame->serial;
    }
    EXPECT_EQ(frame->camera.rotY, 5.0f) << "the last frame has the last camera";
    EXPECT_TRUE(w.renderer.idle());
}

TEST(FrameRenderer, ANewCameraLetsTheFrameInFlightFinish) {
    // While the user drags, each frame finishes and shows: only a request of
    // other spheres cancels the one being drawn.
    ScopedDoc s;
    makeCrowd(s.doc, 100000, 4);
    Watched w(1);
    FrameRequest request = requestOf(s.doc);
    const std::uint64_t first = w.renderer.submit(request);
    ASSERT_TRUE(waitFor([&] { return w.renderer.drawing(); })) << "the first frame is begun";
    request.camera.rotY = 30.0f;
    const std::uint64_t second = w.renderer.submit(request);
    std::unique_ptr<Frame> frame = w.next();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->serial, first) << "the frame in flight was cancelled";
    frame = w.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->serial, second);
    EXPECT_EQ(frame->camera.rotY, 30.0f);
}

TEST(FrameRenderer, EachFrameHasItsRequestsSize) {
    ScopedDoc s;
    makeCrowd(s.doc, 50, 2);
    Watched w(1);
    FrameRequest request = requestOf(s.doc);
    // Another height alone, another width alone, a single row, a single column.
    for (auto [width, height] : {std::pair{40, 30}, {40, 20}, {24, 20}, {7, 1}, {1, 3}}) {
        request.width = width;
        request.height = height;
        w.renderer.submit(request);
        const std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr) << width << "x" << height;
        EXPECT_EQ(frame->width, width);
        EXPECT_EQ(frame->height, height);
        EXPECT_EQ(frame->rgba.size(), static_cast<std::size_t>(width) * height * 4);
        EXPECT_EQ(frame->projection.viewport[2], width);
        EXPECT_EQ(frame->projection.viewport[3], height);
    }
}

// A request with nothing to draw (no spheres given, no width, no height)
// gives no frame and leaves the renderer working: the next request's frame
// is the one that comes.
TEST(FrameRenderer, ARequestOfNothingToDrawGivesNoFrame) {
    ScopedDoc s;
    makeCrowd(s.doc, 50, 6);
    Watched w(1);
    const struct {
        const char* name;
        bool scene;
        int width, height;
    } cases[] = {{"no spheres", false, kWidth, kHeight}, {"no width", true, 0, kHeight}, {"no height", true, kWidth, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRequest nothing = requestOf(s.doc);
        if (!c.scene) nothing.scene = nullptr;
        nothing.width = c.width;
        nothing.height = c.height;
        w.renderer.submit(nothing);
        ASSERT_TRUE(waitFor([&] { return w.renderer.idle(); })) << "the request was taken";
        const std::uint64_t serial = w.renderer.submit(requestOf(s.doc));
        const std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->serial, serial);
        EXPECT_FALSE(w.renderer.failed());
    }
}

// The news comes with no lock held: the callback may take the frame at once.
TEST(FrameRenderer, TheNewsMayTakeItsFrameAtOnce) {
    ScopedDoc s;
    makeCrowd(s.doc, 50, 13);
    std::atomic<FrameRenderer*> renderer{nullptr};
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_ptr<Frame> taken;
    FrameRenderer r(1, [&] {
        std::unique_ptr<Frame> frame = renderer.load()->takeFinished();
        std::lock_guard lock(mutex);
        taken = std::move(frame);
        cv.notify_all();
    });
    renderer = &r;
    const std::uint64_t serial = r.submit(requestOf(s.doc));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return taken != nullptr; }));
    EXPECT_EQ(taken->serial, serial);
}

TEST(FrameRenderer, AFrameOfSpheresSinceChangedIsCancelled) {
    ScopedDoc s;
    makeCrowd(s.doc, 200000, 3);
    for (int contexts : {1, 4}) {
        SCOPED_TRACE(contexts);
        Watched w(contexts);
        w.renderer.submit(requestOf(s.doc));
        // The spheres change while the first frame is drawn (or before it begins).
        s.doc.m_sphereList.GetHead()->m_red = 0.5;
        s.doc.SpheresChanged();
        const std::uint64_t newest = w.renderer.submit(requestOf(s.doc));
        std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->serial, newest) << "the frame of the old spheres never finished";
        EXPECT_EQ(frame->generation, s.doc.Generation());
    }
}

// A cancel that comes while the frame's context is being made, for a frame
// of no spheres: no drawing step looks at the flag, the look after the draw
// still drops the frame.
TEST(FrameRenderer, AFrameCancelledWhileItsContextIsMadeNeverFinishes) {
    ScopedDoc s;
    s.doc.SetDefaults();
    s.doc.SpheresChanged();
    const FrameRequest empty = requestOf(s.doc);
    s.doc.SpheresChanged();
    const FrameRequest later = requestOf(s.doc);
    std::atomic<FrameRenderer*> renderer{nullptr};
    std::atomic<std::uint64_t> laterSerial{0};
    Watched w(1, [&](HeadlessGl& gl, int width, int height, std::string* error) {
        const bool made = gl.create(width, height, error);
        laterSerial = renderer.load()->submit(later);   // the spheres changed meanwhile
        return made;
    });
    renderer = &w.renderer;
    const std::uint64_t first = w.renderer.submit(empty);
    const std::unique_ptr<Frame> frame = w.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->serial, first) << "the cancelled frame was dropped";
    EXPECT_EQ(frame->serial, laterSerial.load());
    EXPECT_EQ(frame->generation, later.scene->generation);
}

// GL that cannot hold a frame of the asked size, on the first frame (the
// context is never made) or a later one (its buffers cannot grow): the
// renderer says it failed, and no frame of the wrong size comes.
TEST(FrameRenderer, AFrameTooLargeForGlFailsTheRenderer) {
    ScopedDoc s;
    makeCrowd(s.doc, 50, 8);
    constexpr int kWider = 1 << 20;   // beyond any GL's largest buffer
    for (bool smallFirst : {false, true}) {
        SCOPED_TRACE(smallFirst ? "on a later frame" : "on the first frame");
        Watched w(1);
        FrameRequest request = requestOf(s.doc);
        if (smallFirst) {
            w.renderer.submit(request);
            ASSERT_NE(w.next(), nullptr);
        }
        request.width = kWider;
        request.height = 1;
        w.renderer.submit(request);
        EXPECT_EQ(w.next(), nullptr);
        EXPECT_TRUE(w.renderer.failed());
    }
}

// A helper that gets no context: the frame is drawn again in the
// coordinator's context alone, the same picture, and so is every later one,
// with no helper asked again.
TEST(FrameRenderer, AHelperWithoutGlLeavesTheFramesToOneContext) {
    ScopedDoc s;
    makeCrowd(s.doc, 6000, 12);
    std::vector<std::uint8_t> expected;
    {
        Watched one(1);
        one.renderer.submit(requestOf(s.doc));
        const std::unique_ptr<Frame> frame = one.next();
        ASSERT_NE(frame, nullptr);
        expected = frame->rgba;
    }
    std::atomic<int> made{0};
    Watched w(3, [&](HeadlessGl& gl, int width, int height, std::string* error) {
        // The coordinator's context comes first, before any helper starts.
        if (made++ > 0) return false;
        return gl.create(width, height, error);
    });
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        FrameRequest request = requestOf(s.doc);
        const std::uint64_t serial = w.renderer.submit(request);
        const std::unique_ptr<Frame> f = w.next();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->serial, serial);
        EXPECT_EQ(f->contexts, 1);
        EXPECT_EQ(f->rgba, expected);
        EXPECT_FALSE(w.renderer.failed());
        EXPECT_EQ(made.load(), 3) << "the coordinator's and the two helpers' tries, once";
    }
}

TEST(FrameRenderer, EndsWithAFrameInFlightUnfinished) {
    ScopedDoc s;
    makeCrowd(s.doc, 200000, 9);
    for (int contexts : {1, 4}) {
        SCOPED_TRACE(contexts);
        std::atomic<int> news{0};
        auto renderer = std::make_unique<FrameRenderer>(contexts, [&] { ++news; });
        renderer->submit(requestOf(s.doc));
        EXPECT_FALSE(renderer->idle());
        // A frame of this many spheres takes seconds: it is still being
        // drawn when the renderer goes.
        ASSERT_TRUE(waitFor([&] { return renderer->drawing(); }));
        renderer.reset();   // cancels and joins: the sanitizers see the rest
        EXPECT_EQ(news.load(), 0) << "the frame in flight was cancelled, not finished";
    }
}

TEST(FrameRenderer, ContextsFromTheSettingTheRendererAndTheCores) {
    struct Case {
        int setting;
        bool software;
        unsigned cores;
        int expected;
    } cases[] = {
        {0, true, 15, 15},   {0, true, 64, FrameRenderer::kMaxAutomaticContexts},
        {0, true, 0, 1},     {0, false, 32, 1},
        {3, false, 32, 3},   {FrameRenderer::kMaxContexts, true, 2, FrameRenderer::kMaxContexts},
        {-2, true, 4, 4},    {FrameRenderer::kMaxContexts + 1, true, 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameRenderer::contextsFor(c.setting, c.software, c.cores), c.expected)
            << c.setting << " " << c.software << " " << c.cores;
}

TEST(DepthCompose, EachPixelTakesTheNearestRunAndTheEarlierOnEqualDepth) {
    auto run = [](std::uint32_t depth, std::uint8_t colour) {
        return RunPicture{std::vector<std::uint8_t>(4, colour), std::vector<std::uint32_t>{depth}};
    };
    struct Case {
        std::vector<std::pair<std::uint32_t, std::uint8_t>> runs;
        std::uint8_t expected;
    } cases[] = {
        {{{0xFFFFFF00u, 0}, {0x80000000u, 7}}, 7},              // background, then a later run in front
        {{{0x40000000u, 3}, {0x80000000u, 7}}, 3},              // the earlier run in front
        {{{0x80000000u, 3}, {0x80000000u, 7}, {0x80000000u, 9}}, 3},   // equal depth: the first
        {{{0x80000000u, 3}, {0x70000000u, 7}, {0x60000000u, 9}}, 9},   // each nearer than the last
        {{{0x80000000u, 3}, {0x60000000u, 7}, {0x70000000u, 9}}, 7},
    };
    for (const Case& c : cases) {
        std::vector<RunPicture> runs;
        for (auto [depth, colour] : c.runs) runs.push_back(run(depth, colour));
        ComposeByDepth(runs);
        EXPECT_EQ(runs[0].rgba, std::vector<std::uint8_t>(4, c.expected));
    }
}

}  // namespace
