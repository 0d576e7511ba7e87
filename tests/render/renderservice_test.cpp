// The render service, headless: a frame split over several contexts and
// composed by depth is the picture one context draws, with the document's
// own hit rectangles; requests fold into the newest; a frame of spheres
// since changed is cancelled; the threads are shared by several clients, the
// active one first; a thread, a context or a size that cannot be had costs
// that frame only; a client ends at once, and hears nothing after; contexts
// are given back when idle.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "render/depthcompose.h"
#include "render/headlessgl.h"
#include "render/offscreenrender.h"
#include "render/renderservice.h"
#include "scene/veltranedoc.h"
#include "childprocess.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Only for a frame that is being drawn and never ends: a client that has
// nothing coming is told at once (Watched::next).
constexpr int kPatienceMs = 120000;
// How long a request may wait with nothing drawn for its client.
constexpr int kStuckMs = 10000;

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
        doc.AddSphere(x(random), y(random), z(random), unit(random), unit(random), unit(random), size(random));
    int i = 0;
    for (const CSphere* s : doc.m_sphereList)
        if (i++ % 997 == 3) doc.SetSelected(s, 1);
}

FrameRequest requestOf(CVeltraneDoc& doc) {
    FrameRequest r;
    r.scene = SceneSnapshot::of(doc);
    r.squares = SelectionSquaresOf(doc);
    r.camera = doc.GetCamera();
    r.width = kWidth;
    r.height = kHeight;
    return r;
}

RenderService::Options withContexts(int contexts, RenderService::ContextMaker make = {}) {
    RenderService::Options o;
    o.contexts = contexts;
    o.make = std::move(make);
    return o;
}

// A client whose news the test waits for.
class Watched {
public:
    explicit Watched(RenderService& service) : client(service.connect([this] { heard(); })) {}
    /// The next finished frame; null at once when none is coming (nothing
    /// waits or is drawn for the client), within seconds when a request
    /// waits with nothing drawn for it, or after the patience.
    std::unique_ptr<Frame> next() {
        std::unique_lock lock(mutex_);
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::milliseconds(kPatienceMs);
        auto lastDrawn = start;
        for (;;) {
            if (auto f = client->takeFinished()) return f;
            if (client->idle()) return nullptr;
            const auto now = std::chrono::steady_clock::now();
            if (client->drawing()) lastDrawn = now;
            // One client of its own service: a request that waits is begun at once.
            if (now - lastDrawn > std::chrono::milliseconds(kStuckMs)) return nullptr;
            const int seen = news_;
            // The looks are repeated: a frame cancelled gives no news.
            cv_.wait_for(lock, std::chrono::milliseconds(50), [&] { return news_ != seen; });
            if (std::chrono::steady_clock::now() > end) return nullptr;
        }
    }
    int news() {
        std::lock_guard lock(mutex_);
        return news_;
    }
    std::unique_ptr<RenderClient> client;

private:
    void heard() {
        std::lock_guard lock(mutex_);
        ++news_;
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    int news_ = 0;
};

// Until `condition` holds (polled), or the patience runs out.
template <class Condition>
bool waitFor(Condition condition, int patienceMs = kPatienceMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// GL's rows run from the bottom; the off-screen renderer's from the top.
std::vector<std::uint8_t> topDown(const Frame& f) {
    std::vector<std::uint8_t> out(f.rgba.size());
    const std::size_t row = static_cast<std::size_t>(f.drawWidth) * 4;
    for (int y = 0; y < f.drawHeight; ++y)
        std::copy_n(f.rgba.begin() + static_cast<std::ptrdiff_t>((f.drawHeight - 1 - y) * row), row,
                    out.begin() + static_cast<std::ptrdiff_t>(y * row));
    return out;
}

std::vector<Rect> rectsOf(const CVeltraneDoc& doc) {
    std::vector<Rect> out;
    for (const CSphere* s : doc.m_sphereList) out.push_back(s->GetRect());
    return out;
}

// A gate a test holds shut, and opens when it has seen what it waits for.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(RenderService, SplitsRunsInListOrderWithSizesWithinOne) {
    const std::size_t counts[] = {0, 1, 999, 1000, 1999, 2000, 5003, 15999, 16000, 16001, 16015, 100003, 1000007};
    for (int contexts = 1; contexts <= 16; ++contexts) {
        for (std::size_t count : counts) {
            SCOPED_TRACE(std::to_string(count) + " spheres on " + std::to_string(contexts) + " contexts");
            const std::vector<scenedrawing::Run> runs = RenderService::splitRuns(count, contexts);
            const std::size_t expected = std::clamp<std::size_t>(count / RenderService::kMinSpheresPerRun, 1,
                                                                 static_cast<std::size_t>(contexts));
            ASSERT_EQ(runs.size(), expected);
            std::size_t next = 0, smallest = count, largest = 0;
            for (const scenedrawing::Run& run : runs) {
                EXPECT_EQ(run.first, next) << "every sphere once, in list order";
                next = run.first + run.count;
                smallest = std::min(smallest, run.count);
                largest = std::max(largest, run.count);
            }
            EXPECT_EQ(next, count);
            EXPECT_LE(largest - smallest, 1u);
            if (runs.size() > 1) {
                EXPECT_GE(smallest, RenderService::kMinSpheresPerRun);
            }
        }
    }
}

// The same picture and the document's own rectangles, whatever the split,
// with runs of unequal sizes too.
TEST(RenderService, ASplitFrameIsThePictureAndTheRectanglesOfOneContext) {
    const struct {
        int spheres;
        int contexts;
    } cases[] = {{6000, 1}, {6000, 2}, {6007, 5}, {7001, 3}, {16003, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.spheres) + " spheres on " + std::to_string(c.contexts) + " contexts");
        ScopedDoc s;
        makeCrowd(s.doc, c.spheres, 11 + static_cast<unsigned>(c.contexts));
        s.doc.ChangeCamera([&](Camera& c) { c.rotX = 20.0f, c.rotY = -35.0f, c.transZ = -18.0f; });
        std::vector<std::uint8_t> expected;
        {
            OffscreenRenderer one;
            std::string error;
            ASSERT_TRUE(one.create(kWidth, kHeight, &error)) << error;
            one.drawFrame(s.doc);
            expected = one.pixels();
        }
        const std::vector<Rect> expectedRects = rectsOf(s.doc);
        const CSphere* first = s.doc.m_sphereList.GetHead();
        RenderService service(withContexts(c.contexts));
        Watched w(service);
        w.client->submit(requestOf(s.doc));
        const std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->error, "");
        EXPECT_EQ(frame->contexts, std::min(c.contexts, c.spheres / 1000));
        EXPECT_EQ(frame->generation, s.doc.Generation());
        EXPECT_EQ(topDown(*frame), expected) << "the picture of one context";
        EXPECT_TRUE(frame->rectsExact);
        EXPECT_EQ(*frame->rects, expectedRects) << "the rectangles the document's projection gives";
        EXPECT_EQ(std::memcmp(frame->projection.modelview, first->m_modelview(), sizeof frame->projection.modelview), 0)
            << "the matrices the spheres are projected with";
        EXPECT_EQ(frame->projection.viewport[2], kWidth);
    }
}

// The rectangles come from the centres as the document holds them, not as
// GL narrows them to floats: a sphere whose rectangle the narrowing would
// move by a pixel keeps the document's.
TEST(RenderService, RectanglesAreProjectedFromTheDocumentsOwnCentres) {
    ScopedDoc s;
    makeCrowd(s.doc, 2000, 27);
    RenderService service(withContexts(2));
    Watched w(service);
    w.client->submit(requestOf(s.doc));
    const std::unique_ptr<Frame> first = w.next();
    ASSERT_NE(first, nullptr);
    // A centre at a pixel's edge, found in the frame's own projection: the
    // first x whose rectangle starts a pixel further right, which its float
    // may not reach.
    auto rectAt = [&](double x) {
        WindowPlace place;
        double winY = 0.0;
        sphereprojection::ProjectCentre(x, 0.25, 0.0, first->projection, place, winY);
        return place.rect;
    };
    double found = 0.0;
    for (double from = 0.5; from < 3.0 && found == 0.0; from += 0.1) {
        double lo = from, hi = from + 0.1;
        if (rectAt(lo) == rectAt(hi)) continue;
        while (std::nextafter(lo, hi) < hi) {
            const double mid = lo + (hi - lo) / 2;
            (rectAt(mid) == rectAt(lo) ? lo : hi) = mid;
        }
        if (!(rectAt(hi) == rectAt(static_cast<float>(hi)))) found = hi;
    }
    ASSERT_NE(found, 0.0) << "no centre tells the two apart";
    const CSphere* probe = *(s.doc.m_sphereList.begin() + 1500);
    SphereValues moved = probe->Values();
    moved.x = found, moved.y = 0.25, moved.z = 0.0;
    s.doc.SetSphere(1500, moved);
    {
        OffscreenRenderer one;
        std::string error;
        ASSERT_TRUE(one.create(kWidth, kHeight, &error)) << error;
        one.drawFrame(s.doc);
    }
    w.client->submit(requestOf(s.doc));
    const std::unique_ptr<Frame> frame = w.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ((*frame->rects)[1500], probe->GetRect());
    EXPECT_EQ(*frame->rects, rectsOf(s.doc));
}

// A centre in the plane of the eye cannot be projected: its place depends
// on the frame before, which the frame says.
TEST(RenderService, RectanglesAreNotExactWhereACentreLiesInTheEyesPlane) {
    ScopedDoc s;
    makeCrowd(s.doc, 3000, 21);
    RenderService service(withContexts(3));
    Watched w(service);
    w.client->submit(requestOf(s.doc));
    std::unique_ptr<Frame> frame = w.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->rectsExact);
    // The eye sits 15 units in front of the scene: a sphere there, in the last
    // run.
    SphereValues atTheEye = (*(s.doc.m_sphereList.begin() + 2500))->Values();
    atTheEye.z = 15.0;
    s.doc.SetSphere(2500, atTheEye);
    w.client->submit(requestOf(s.doc));
    frame = w.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->error, "");
    EXPECT_FALSE(frame->rectsExact);
}

// A frame's places, worked out on the render threads run by run, are what
// the document's own projection of every sphere gives, bit for bit: handed
// over whole, they leave each sphere where the paint of a small scene would.
TEST(RenderService, AFramesPlacesAreTheDocumentsOwnProjection) {
    for (int contexts : {1, 3}) {
        SCOPED_TRACE(contexts);
        ScopedDoc shown, walked;
        makeCrowd(shown.doc, 5000, 31);
        makeCrowd(walked.doc, 5000, 31);
        RenderService service(withContexts(contexts));
        Watched w(service);
        w.client->submit(requestOf(shown.doc));
        const std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->error, "");
        ASSERT_TRUE(frame->rectsExact);
        shown.doc.ShowFrame(frame->places(), nullptr);
        EXPECT_EQ(shown.doc.ShownHitRects().rects, frame->rects) << "the frame's own array, not a copy";
        walked.doc.ProjectSpheres(frame->projection, nullptr);
        auto a = shown.doc.m_sphereList.begin();
        std::size_t differ = 0;
        for (const CSphere* b : walked.doc.m_sphereList) {
            const CSphere* s = *a++;
            differ += std::bit_cast<std::uint64_t>(s->m_winX()) != std::bit_cast<std::uint64_t>(b->m_winX()) ||
                      std::bit_cast<std::uint64_t>(s->m_winY()) != std::bit_cast<std::uint64_t>(b->m_winY()) ||
                      std::bit_cast<std::uint64_t>(s->m_winZ()) != std::bit_cast<std::uint64_t>(b->m_winZ()) ||
                      !(s->GetRect() == b->GetRect());
        }
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(shown.doc.m_projWinY), std::bit_cast<std::uint64_t>(walked.doc.m_projWinY));
    }
}

// The views of one document share one snapshot of its spheres per change:
// asked again for the same spheres, the same copy; after an edit, a new one;
// never another document's.
TEST(SceneSnapshots, OneSnapshotPerChangeIsSharedByItsViews) {
    ScopedDoc a, b;
    makeCrowd(a.doc, 100, 1);
    makeCrowd(b.doc, 100, 1);
    const auto first = SceneSnapshot::sharedOf(a.doc);
    EXPECT_EQ(SceneSnapshot::sharedOf(a.doc), first);
    EXPECT_NE(SceneSnapshot::sharedOf(b.doc), first) << "another document's spheres";
    EXPECT_EQ(first->values, SceneSnapshot::of(a.doc)->values);
    a.doc.ChangeSphere(7, [](SphereValues& v) { v.red = 0.25; });
    const auto edited = SceneSnapshot::sharedOf(a.doc);
    EXPECT_NE(edited, first);
    EXPECT_EQ(edited->generation, a.doc.Generation());
    EXPECT_EQ(edited->sphere(7)[4], 0.25f);
    EXPECT_EQ(first->sphere(7)[4], static_cast<float>(b.doc.m_sphereList.begin()[7]->m_red)) << "the old copy stays";
}

TEST(RenderService, RequestsFoldIntoTheNewestAndFramesComeInOrder) {
    ScopedDoc s;
    makeCrowd(s.doc, 30000, 5);
    RenderService service(withContexts(1));
    Watched w(service);
    FrameRequest request = requestOf(s.doc);
    std::uint64_t last = 0;
    for (int i = 0; i < 6; ++i) {
        request.camera.rotY = static_cast<float>(i);
        last = w.client->submit(request);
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
    EXPECT_TRUE(w.client->idle());
}

TEST(RenderService, ANewCameraLetsTheFrameInFlightFinish) {
    // While the user drags, each frame finishes and shows: only a request of
    // other spheres cancels the one being drawn.
    ScopedDoc s;
    makeCrowd(s.doc, 100000, 4);
    RenderService service(withContexts(1));
    Watched w(service);
    FrameRequest request = requestOf(s.doc);
    const std::uint64_t first = w.client->submit(request);
    ASSERT_TRUE(waitFor([&] { return w.client->drawing(); })) << "the first frame is begun";
    request.camera.rotY = 30.0f;
    const std::uint64_t second = w.client->submit(request);
    std::unique_ptr<Frame> frame = w.next();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->serial, first) << "the frame in flight was cancelled";
    frame = w.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->serial, second);
    EXPECT_EQ(frame->camera.rotY, 30.0f);
}

// Each frame has its request's size, its picture the size it was drawn at
// and the view's projection: another height alone, another width alone, a
// single row, a single column; and a picture drawn smaller than the view
// (a quick frame the view scales up) keeps the view's projection and
// rectangles, a draw size of 0 or larger than the view's being the view's.
TEST(RenderService, EachFrameHasItsRequestsSizeAndAPictureDrawnSmallerTheViewsRectangles) {
    ScopedDoc s;
    makeCrowd(s.doc, 2500, 17);
    RenderService service(withContexts(2));
    Watched w(service);
    const struct {
        int width, height, drawWidth, drawHeight, expectedWidth, expectedHeight;
    } cases[] = {
        {40, 30, 0, 0, 40, 30},
        {40, 20, 0, 0, 40, 20},
        {24, 20, 0, 0, 24, 20},
        {7, 1, 0, 0, 7, 1},
        {1, 3, 0, 0, 1, 3},
        {kWidth, kHeight, 0, 0, kWidth, kHeight},
        {kWidth, kHeight, kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2},
        {kWidth, kHeight, kWidth / 3, kHeight, kWidth / 3, kHeight},
        {kWidth, kHeight, kWidth * 2, kHeight / 4, kWidth, kHeight / 4},
    };
    std::unique_ptr<Frame> whole;   // the last frame drawn at its view's size
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " drawn at " << c.drawWidth << "x"
                                        << c.drawHeight);
        FrameRequest request = requestOf(s.doc);
        request.width = c.width;
        request.height = c.height;
        request.drawWidth = c.drawWidth;
        request.drawHeight = c.drawHeight;
        request.quick = c.drawWidth != 0;
        w.client->submit(request);
        std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->quick, request.quick);
        EXPECT_EQ(frame->width, c.width);
        EXPECT_EQ(frame->height, c.height);
        EXPECT_EQ(frame->drawWidth, c.expectedWidth);
        EXPECT_EQ(frame->drawHeight, c.expectedHeight);
        ASSERT_EQ(frame->rgba.size(), static_cast<std::size_t>(c.expectedWidth) * c.expectedHeight * 4);
        EXPECT_EQ(frame->projection.viewport[2], c.width) << "the view's projection";
        EXPECT_EQ(frame->projection.viewport[3], c.height);
        if (c.drawWidth == 0) {
            whole = std::move(frame);
            continue;
        }
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(*frame->rects, *whole->rects) << "the rectangles are the view's";
        EXPECT_EQ(std::memcmp(&frame->projection, &whole->projection, sizeof frame->projection), 0);
        std::size_t lit = 0;
        for (std::size_t i = 0; i < frame->rgba.size(); i += 4) lit += frame->rgba[i + 2] ? 1 : 0;
        EXPECT_GT(lit, frame->rgba.size() / 4 / 10) << "the crowd fills the smaller picture too";
    }
}

// A request with nothing to draw (no spheres given, no width, no height)
// gives no frame and leaves the client working: the next request's frame
// is the one that comes.
TEST(RenderService, ARequestOfNothingToDrawGivesNoFrame) {
    ScopedDoc s;
    makeCrowd(s.doc, 50, 6);
    RenderService service(withContexts(1));
    Watched w(service);
    const struct {
        const char* name;
        bool scene;
        int width, height;
    } cases[] = {
        {"no spheres", false, kWidth, kHeight}, {"no width", true, 0, kHeight}, {"no height", true, kWidth, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRequest nothing = requestOf(s.doc);
        if (!c.scene) nothing.scene = nullptr;
        nothing.width = c.width;
        nothing.height = c.height;
        w.client->submit(nothing);
        EXPECT_EQ(w.next(), nullptr);
        const std::uint64_t serial = w.client->submit(requestOf(s.doc));
        const std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->serial, serial);
        EXPECT_FALSE(w.client->failed());
        EXPECT_NE(service.drawNow(nothing)->error, "") << "nothing to draw now either";
    }
}

// The news comes with no lock held: the callback may take the frame at once.
TEST(RenderService, TheNewsMayTakeItsFrameAtOnce) {
    ScopedDoc s;
    makeCrowd(s.doc, 50, 13);
    RenderService service(withContexts(1));
    std::atomic<RenderClient*> client{nullptr};
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_ptr<Frame> taken;
    const std::unique_ptr<RenderClient> c = service.connect([&] {
        std::unique_ptr<Frame> frame = client.load()->takeFinished();
        std::lock_guard lock(mutex);
        taken = std::move(frame);
        cv.notify_all();
    });
    client = c.get();
    const std::uint64_t serial = c->submit(requestOf(s.doc));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return taken != nullptr; }));
    EXPECT_EQ(taken->serial, serial);
}

TEST(RenderService, AFrameOfSpheresSinceChangedIsCancelled) {
    ScopedDoc s;
    makeCrowd(s.doc, 200000, 3);
    for (int contexts : {1, 4}) {
        SCOPED_TRACE(contexts);
        RenderService service(withContexts(contexts));
        Watched w(service);
        w.client->submit(requestOf(s.doc));
        // The spheres change while the first frame is drawn (or before it begins).
        SphereValues redder = s.doc.m_sphereList.GetHead()->Values();
        redder.red = 0.5;
        s.doc.SetSphere(0, redder);
        const std::uint64_t newest = w.client->submit(requestOf(s.doc));
        std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->serial, newest) << "the frame of the old spheres never finished";
        EXPECT_EQ(frame->generation, s.doc.Generation());
    }
}

// A cancel that comes while the frame's context is being made, for a frame
// of no spheres: no drawing step looks at the flag, the look after the draw
// still drops the frame.
TEST(RenderService, AFrameCancelledWhileItsContextIsMadeNeverFinishes) {
    ScopedDoc s;
    s.doc.SetDefaults();
    s.doc.DeleteContents();
    const FrameRequest empty = requestOf(s.doc);
    s.doc.DeleteContents();   // other spheres: none again
    const FrameRequest later = requestOf(s.doc);
    std::atomic<RenderClient*> client{nullptr};
    std::atomic<std::uint64_t> laterSerial{0};
    RenderService service(withContexts(1, [&](HeadlessGl& gl, int width, int height, std::string* error) {
        const bool made = gl.create(width, height, error);
        laterSerial = client.load()->submit(later);   // the spheres changed meanwhile
        return made;
    }));
    Watched w(service);
    client = w.client.get();
    const std::uint64_t first = w.client->submit(empty);
    const std::unique_ptr<Frame> frame = w.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->serial, first) << "the cancelled frame was dropped";
    EXPECT_EQ(frame->serial, laterSerial.load());
    EXPECT_EQ(frame->generation, later.scene->generation);
}

// GL that cannot hold a frame of the asked size, on the first frame or a
// later one: that frame comes undrawn with the reason, the client has not
// failed, and the next frame of a size GL holds is drawn.
TEST(RenderService, AFrameTooLargeForGlCostsThatFrameOnly) {
    ScopedDoc s;
    makeCrowd(s.doc, 50, 8);
    constexpr int kWider = 1 << 20;   // beyond any GL's largest buffer
    for (bool smallFirst : {false, true}) {
        SCOPED_TRACE(smallFirst ? "on a later frame" : "on the first frame");
        RenderService service(withContexts(1));
        Watched w(service);
        FrameRequest request = requestOf(s.doc);
        if (smallFirst) {
            w.client->submit(request);
            ASSERT_NE(w.next(), nullptr);
        }
        FrameRequest wide = request;
        wide.width = kWider;
        wide.height = 1;
        const std::uint64_t tooLarge = w.client->submit(wide);
        std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->serial, tooLarge);
        EXPECT_NE(frame->error.find("too large"), std::string::npos) << frame->error;
        EXPECT_TRUE(frame->rgba.empty());
        EXPECT_FALSE(w.client->failed());
        const std::uint64_t next = w.client->submit(request);
        frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->serial, next);
        EXPECT_EQ(frame->error, "");
        EXPECT_EQ(frame->rgba.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    }
}

// A context that cannot be made once, for the first run or another: that
// frame comes undrawn, the next one is drawn (the same picture as ever);
// GL that can never be had fails the client, with every frame undrawn.
TEST(RenderService, AContextThatCannotBeMadeCostsThatFrameOnly) {
    ScopedDoc s;
    makeCrowd(s.doc, 6000, 12);
    std::vector<std::uint8_t> expected;
    {
        RenderService one(withContexts(1));
        expected = one.drawNow(requestOf(s.doc))->rgba;
        ASSERT_FALSE(expected.empty());
    }
    for (int failing : {0, 1, 2}) {
        SCOPED_TRACE("the context tried " + std::to_string(failing) + " first fails");
        std::atomic<int> tried{0};
        RenderService service(withContexts(3, [&](HeadlessGl& gl, int width, int height, std::string* error) {
            if (tried++ == failing) return false;
            return gl.create(width, height, error);
        }));
        Watched w(service);
        w.client->submit(requestOf(s.doc));
        std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_NE(frame->error, "");
        EXPECT_TRUE(frame->rgba.empty());
        EXPECT_FALSE(w.client->failed() && failing > 0) << "other contexts were had";
        const std::uint64_t serial = w.client->submit(requestOf(s.doc));
        frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->serial, serial);
        EXPECT_EQ(frame->error, "");
        EXPECT_EQ(frame->rgba, expected);
        EXPECT_FALSE(w.client->failed());
    }
    RenderService never(withContexts(2, [](HeadlessGl&, int, int, std::string* error) {
        *error = "refused";
        return false;
    }));
    Watched w(never);
    w.client->submit(requestOf(s.doc));
    const std::unique_ptr<Frame> frame = w.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(frame->error.find("refused"), std::string::npos) << frame->error;
    EXPECT_TRUE(w.client->failed());
}

// A thread that cannot be started: with none at all the frame comes
// undrawn at once, and the next one is drawn; with one but not the rest, a
// split frame is drawn whole by the threads there are.
TEST(RenderService, AThreadThatCannotBeStartedCostsAFrameNotTheProgram) {
    ScopedDoc s;
    makeCrowd(s.doc, 4000, 15);
    std::vector<std::uint8_t> expected;
    {
        RenderService one(withContexts(1));
        expected = one.drawNow(requestOf(s.doc))->rgba;
    }
    for (int refusedFrom : {0, 1}) {
        SCOPED_TRACE(refusedFrom == 0 ? "no thread" : "one thread only");
        std::atomic<int> started{0};
        std::atomic<bool> refuse{true};
        RenderService::Options options = withContexts(4);
        options.startThread = [&](std::function<void()> body) {
            if (refuse && started >= refusedFrom)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            ++started;
            return std::thread(std::move(body));
        };
        RenderService service(options);
        Watched w(service);
        const std::uint64_t first = w.client->submit(requestOf(s.doc));
        std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->serial, first);
        if (refusedFrom == 0) {
            EXPECT_NE(frame->error, "");
            refuse = false;
            w.client->submit(requestOf(s.doc));
            frame = w.next();
            ASSERT_NE(frame, nullptr);
        }
        EXPECT_EQ(frame->error, "");
        EXPECT_EQ(frame->rgba, expected);
    }
}

// One thread, three clients: each gets its frames, and the active client's
// request begins before one submitted earlier.
TEST(RenderService, ItsThreadsServeEveryClientTheActiveOneFirst) {
    ScopedDoc s;
    makeCrowd(s.doc, 60000, 19);
    ScopedDoc small;
    makeCrowd(small.doc, 300, 20);
    RenderService service(withContexts(1));
    std::mutex mutex;
    std::vector<char> order;
    auto note = [&](char who) {
        std::lock_guard lock(mutex);
        order.push_back(who);
    };
    const std::unique_ptr<RenderClient> busy = service.connect([&] { note('x'); });
    // The inactive client comes first, in every order the service keeps.
    const std::unique_ptr<RenderClient> b = service.connect([&] { note('b'); });
    const std::unique_ptr<RenderClient> a = service.connect([&] { note('a'); });
    // First with a active; then, with none active, in turn: the client whose
    // last frame began longest ago first, though it asked later.
    const struct {
        bool aActive;
        const char* why;
    } rounds[] = {{true, "the active client's before the earlier one's"}, {false, "a's turn came before b's last time"}};
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.why);
        a->setActive(round.aActive);
        order.clear();
        busy->submit(requestOf(s.doc));
        ASSERT_TRUE(waitFor([&] { return busy->drawing(); }));
        b->submit(requestOf(small.doc));
        a->submit(requestOf(small.doc));
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(mutex);
            return order.size() == 3;
        }));
        EXPECT_EQ(std::string(order.begin(), order.end()), "xab");
        for (RenderClient* c : {busy.get(), a.get(), b.get()}) {
            const std::unique_ptr<Frame> f = c->takeFinished();
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->error, "");
        }
    }
}

// Ending a client waits for nothing: not even for a thread held up in
// making its context. What that thread finishes later reaches no one.
TEST(RenderService, AClientEndedWithAFrameInFlightReturnsAtOnceAndHearsNothingAfter) {
    ScopedDoc s;
    makeCrowd(s.doc, 3000, 9);
    Gate gate;
    std::atomic<bool> making{false};
    RenderService service(withContexts(2, [&](HeadlessGl& gl, int width, int height, std::string* error) {
        making = true;
        gate.pass();
        return gl.create(width, height, error);
    }));
    std::atomic<int> news{0};
    auto client = service.connect([&] { ++news; });
    client->submit(requestOf(s.doc));
    ASSERT_TRUE(waitFor([&] { return making.load(); }));
    ASSERT_TRUE(client->drawing());
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread ending([&] {
        client.reset();
        done.set_value();
    });
    const bool returned = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    gate.open();
    if (!returned) {
        // The end waits for the frame, which may never let it go: this
        // test's process cannot end well any more.
        ADD_FAILURE() << "the end waited for the render thread";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    ending.join();
    ASSERT_TRUE(waitFor([&] { return service.stats().frames == 1; })) << "the cancelled frame was let go";
    EXPECT_EQ(news.load(), 0);
    // And the service draws on for another client.
    Watched w(service);
    w.client->submit(requestOf(s.doc));
    const std::unique_ptr<Frame> frame = w.next();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->error, "");
}

TEST(RenderService, EndsWithAFrameInFlightUnfinished) {
    ScopedDoc s;
    makeCrowd(s.doc, 200000, 9);
    for (int contexts : {1, 4}) {
        SCOPED_TRACE(contexts);
        std::atomic<int> news{0};
        auto service = std::make_unique<RenderService>(withContexts(contexts));
        auto client = service->connect([&] { ++news; });
        client->submit(requestOf(s.doc));
        EXPECT_FALSE(client->idle());
        // A frame of this many spheres takes seconds: it is still being
        // drawn when the client and the service go.
        ASSERT_TRUE(waitFor([&] { return client->drawing(); }));
        client.reset();
        service.reset();   // cancels and joins: the sanitizers see the rest
        EXPECT_EQ(news.load(), 0) << "the frame in flight was cancelled, not finished";
    }
}

// Contexts are made as frames need them, given back when their threads had
// nothing to draw for a while, and made again for the next frame.
TEST(RenderService, ContextsAreGivenBackWhenIdleAndMadeAgain) {
    ScopedDoc s;
    makeCrowd(s.doc, 2000, 23);
    std::atomic<int> made{0};
    RenderService::Options options = withContexts(2, [&](HeadlessGl& gl, int width, int height, std::string* error) {
        ++made;
        return gl.create(width, height, error);
    });
    options.idleRelease = std::chrono::milliseconds(100);
    RenderService service(options);
    EXPECT_EQ(service.stats().threads, 0) << "nothing is started before a frame needs it";
    Watched w(service);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        w.client->submit(requestOf(s.doc));
        const std::unique_ptr<Frame> frame = w.next();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->contexts, 2);
        EXPECT_EQ(service.stats().lastRuns, 2);
        EXPECT_EQ(made.load(), 2 * round) << "each thread's context, made once a round";
        ASSERT_TRUE(waitFor([&] { return service.stats().contexts == 0; }, 20000)) << "the contexts were given back";
        EXPECT_EQ(service.stats().threads, 2);
    }
}

TEST(RenderService, DrawsNowThePictureOfOneContextAndTheThumbnail) {
    ScopedDoc s;
    makeCrowd(s.doc, 5003, 31);
    s.doc.ChangeCamera([&](Camera& c) { c.transZ = -150.0f; });  // far enough for most spheres to be points
    OffscreenRenderer one;
    std::string error;
    ASSERT_TRUE(one.create(kWidth, kHeight, &error)) << error;
    one.drawFrame(s.doc);
    const std::vector<std::uint8_t> expected = one.pixels();
    one.drawThumbnail(s.doc);
    const std::vector<std::uint8_t> thumbnail = one.pixels();
    ASSERT_NE(expected, thumbnail) << "the scene tells the two drawings apart";
    RenderService service(withContexts(4));
    const std::unique_ptr<Frame> frame = service.drawNow(requestOf(s.doc));
    ASSERT_EQ(frame->error, "");
    EXPECT_EQ(frame->contexts, 4);
    EXPECT_EQ(topDown(*frame), expected);
    FrameRequest request = requestOf(s.doc);
    request.thumbnail = true;
    const std::unique_ptr<Frame> small = service.drawNow(request);
    ASSERT_EQ(small->error, "");
    EXPECT_EQ(small->contexts, 1) << "a thumbnail draws its points first: in one context";
    EXPECT_EQ(topDown(*small), thumbnail);
}

// A frame with squares keeps what it shows under each (for the view to put
// back when the pick is cleared): in every box, the pixels of the same frame
// asked for without squares, on one context and split over four; outside
// the boxes, the two pictures are the same. Face on and turned, at the
// view's size and at a picture of half of it.
TEST(RenderService, AFrameKeepsThePixelsUnderItsSquaresAsTheFrameWithoutThemShows) {
    // Small spheres at many depths, and large ones selected, whose squares
    // show between the small ones' lines and cross them.
    ScopedDoc s;
    s.doc.SetDefaults();
    std::mt19937 random(47);
    std::uniform_real_distribution<double> x(-5.0, 5.0), y(-4.0, 4.0), z(-4.0, 4.0), unit(0.0, 1.0);
    for (int i = 0; i < 5003; ++i)
        s.doc.AddSphere(x(random), y(random), z(random), unit(random), unit(random), unit(random),
                        i % 997 == 3 ? 1.0 : 0.08);
    int i = 0;
    for (const CSphere* sphere : s.doc.m_sphereList)
        if (i++ % 997 == 3) s.doc.SetSelected(sphere, 1);
    const struct {
        const char* what;
        float rotX, rotY;
        bool half;
    } cases[] = {{"face on", 0.0f, 0.0f, false}, {"turned", 25.0f, -35.0f, false}, {"half size", 10.0f, 5.0f, true}};
    for (const int contexts : {1, 4}) {
        RenderService service(withContexts(contexts));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(contexts) + " contexts");
            FrameRequest marked = requestOf(s.doc);
            ASSERT_GE(marked.squares.size(), 5u);
            marked.camera.rotX = c.rotX;
            marked.camera.rotY = c.rotY;
            if (c.half) {
                marked.drawWidth = kWidth / 2;
                marked.drawHeight = kHeight / 2;
            }
            FrameRequest bare = marked;
            bare.squares.clear();
            const std::unique_ptr<Frame> withSquares = service.drawNow(marked);
            const std::unique_ptr<Frame> without = service.drawNow(bare);
            ASSERT_EQ(withSquares->error, "");
            ASSERT_EQ(without->error, "");
            EXPECT_EQ(withSquares->contexts, contexts);
            EXPECT_TRUE(without->under.empty());
            ASSERT_EQ(withSquares->under.size(), marked.squares.size());
            const int w = withSquares->drawWidth, h = withSquares->drawHeight;
            std::vector<bool> inBox(static_cast<std::size_t>(w) * h, false);
            for (std::size_t k = 0; k < marked.squares.size(); ++k) {
                const SquarePatch& patch = withSquares->under[k];
                EXPECT_EQ(patch.square, marked.squares[k]);
                std::size_t at = 0;
                for (const PixelBox& box : patch.boxes) {
                    ASSERT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.width <= w && box.y + box.height <= h);
                    for (int y = box.y; y < box.y + box.height; ++y)
                        for (int x = box.x; x < box.x + box.width; ++x, at += 4) {
                            const std::size_t p = static_cast<std::size_t>(y) * w + x;   // rows from the bottom
                            ASSERT_LE(at + 4, patch.rgba.size());
                            for (int b = 0; b < 3; ++b)
                                ASSERT_EQ(patch.rgba[at + b], without->rgba[p * 4 + b]) << x << "," << y << " of " << k;
                            inBox[p] = true;
                        }
                }
                EXPECT_EQ(at, patch.rgba.size());
            }
            std::size_t changed = 0;
            for (std::size_t p = 0; p < inBox.size(); ++p) {
                bool same = true;
                for (int b = 0; b < 3; ++b) same = same && withSquares->rgba[p * 4 + b] == without->rgba[p * 4 + b];
                if (same) continue;
                ++changed;
                ASSERT_TRUE(inBox[p]) << "a square changed pixel " << p % w << "," << p / w << " outside its boxes";
            }
            EXPECT_GT(changed, 0u) << "the squares show";
        }
    }
}

TEST(RenderService, ContextsFromTheSettingTheRendererAndTheCores) {
    struct Case {
        int setting;
        bool software;
        unsigned cores;
        int expected;
    } cases[] = {
        {0, true, 5, 5}, {0, true, 15, RenderService::kMaxAutomaticContexts},
        {0, true, 0, 1},   {0, false, 32, 1},
        {3, false, 32, 3}, {RenderService::kMaxContexts, true, 2, RenderService::kMaxContexts},
        {-2, true, 4, 4},  {RenderService::kMaxContexts + 1, true, 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderService::contextsFor(c.setting, c.software, c.cores), c.expected)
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
        {{{0xFFFFFF00u, 0}, {0x80000000u, 7}}, 7},                     // background, then a later run in front
        {{{0x40000000u, 3}, {0x80000000u, 7}}, 3},                     // the earlier run in front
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


// The program's end with the shared service's frames in flight: the same
// test program, run again as a child that draws and ends in each way,
// must end by itself, and well.
namespace exiting {

const char* const kModeVariable = "VELTRANE_RENDER_EXIT_MODE";

TEST(RenderServiceAtExit, Child) {
    const char* mode = std::getenv(kModeVariable);
    if (!mode) GTEST_SKIP() << "run by ProgramEndsWellWithFramesInFlight";
    ScopedDoc s;
    makeCrowd(s.doc, 200000, 41);
    const std::string how = mode;
    if (how == "drawn") {
        // As the tool: a frame drawn now, then the end.
        ASSERT_EQ(RenderService::shared().drawNow(requestOf(s.doc))->error, "");
        std::exit(0);
    }
    std::unique_ptr<RenderClient> client = RenderService::shared().connect([] {});
    client->submit(requestOf(s.doc));
    ASSERT_TRUE(waitFor([&] { return client->drawing(); }));
    if (how == "ended") client.reset();
    else client.release();   // still connected at the end: its frame is in flight
    std::exit(0);
}

TEST(RenderServiceAtExit, ProgramEndsWellWithFramesInFlight) {
    if (std::getenv(kModeVariable)) GTEST_SKIP();
    for (const char* mode : {"in-flight", "ended", "drawn"}) {
        SCOPED_TRACE(mode);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv(kModeVariable, mode, 1);
            ::execl("/proc/self/exe", "renderservice_test", "--gtest_filter=RenderServiceAtExit.Child", nullptr);
            ::_exit(127);
        }
        int status = 0;
        pid_t ended = 0;
        if (!waitFor([&] { return (ended = ::waitpid(child, &status, WNOHANG)) != 0; }, 60000)) {
            testsupport::killChild(child);
            FAIL() << "the child hangs at its end";
        }
        ASSERT_EQ(ended, child);
        EXPECT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
}

}  // namespace exiting

}  // namespace
