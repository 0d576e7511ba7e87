// The scene's JSON form: exact numbers in both directions, a reader that
// names what is wrong and where, and the grid of `make --spheres`.
#include "tools/scenejson.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "tools/exactnumber.h"
#include "tools/jsonreader.h"
#include "tools/scenegrid.h"

namespace {

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

JsonScalar scalarOf(const std::string& json) {
    JsonReader in(json);
    JsonScalar s = in.readScalar();
    in.expectEnd();
    return s;
}

template <class T>
std::optional<T> readBack(const std::string& json, std::string* why) {
    if constexpr (sizeof(T) == 8)
        return exactnumber::toDouble(scalarOf(json), why);
    else
        return exactnumber::toFloat(scalarOf(json), why);
}

template <class T, class Bits>
void expectRoundTrip(Bits bits) {
    const T value = std::bit_cast<T>(bits);
    const std::string json = exactnumber::toJson(value);
    std::string why;
    const std::optional<T> back = readBack<T>(json, &why);
    ASSERT_TRUE(back) << json << ": " << why;
    EXPECT_EQ(std::bit_cast<Bits>(*back), bits) << json;
}

TEST(ExactNumbers, WriteTheShortestFormAndTagsForWhatJsonCannotHold) {
    const struct {
        double value;
        const char* json;
    } doubles[] = {
        {-100.0, "-100"},
        {0.1, "0.1"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::infinity(), "\"inf\""},
        {-std::numeric_limits<double>::infinity(), "\"-inf\""},
        {std::bit_cast<double>(0x7FF0000000000001ull), "\"nan:0x7ff0000000000001\""},
        {std::bit_cast<double>(0xFFF8DEADBEEF0000ull), "\"nan:0xfff8deadbeef0000\""},
    };
    for (const auto& c : doubles) EXPECT_EQ(exactnumber::toJson(c.value), c.json);
    const struct {
        float value;
        const char* json;
    } floats[] = {
        {0.02f, "0.02"},
        {1.0f / 3.0f, "0.33333334"},
        {-15.0f, "-15"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::bit_cast<float>(0x7FA00001u), "\"nan:0x7fa00001\""},
    };
    for (const auto& c : floats) EXPECT_EQ(exactnumber::toJson(c.value), c.json);
}

TEST(ExactNumbers, EveryBitPatternReadsBackToItself) {
    // Edge values, then a sweep of random patterns, NaNs and all.
    for (std::uint64_t bits :
         {0x0ull, 0x8000000000000000ull, 0x1ull, 0x7FEFFFFFFFFFFFFFull, 0x7FF0000000000000ull, 0xFFF0000000000000ull,
          0x7FF8000000000000ull, 0x7FF0000000000001ull, 0x000FFFFFFFFFFFFFull})
        expectRoundTrip<double>(bits);
    for (std::uint32_t bits :
         {0x0u, 0x80000000u, 0x1u, 0x7F7FFFFFu, 0x7F800000u, 0x7FC00000u, 0xFF800001u, 0x3CA3D70Au})
        expectRoundTrip<float>(bits);
    std::mt19937_64 random(20260101);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        expectRoundTrip<double>(bits);
        expectRoundTrip<float>(static_cast<std::uint32_t>(bits >> 32));
    }
}

TEST(ExactNumbers, RefuseWhatIsNotANumberOfTheType) {
    const struct {
        const char* json;
        bool asFloat;
        const char* why;
    } cases[] = {
        {"1e400", false, "the number 1e400 is out of range for a double"},
        {"1e39", true, "the number 1e39 is out of range for a float"},
        {"\"nan:0x7ff0000000000000\"", false, "is not a double"},  // the bits of infinity
        {"\"nan:0x7fc0\"", true, "is not a float"},
        {"\"nan:0x7fc00000\"", false, "is not a double"},  // a float's digits
        {"\"infinity\"", false, "is not a double"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string why;
        const bool read =
            c.asFloat ? readBack<float>(c.json, &why).has_value() : readBack<double>(c.json, &why).has_value();
        EXPECT_FALSE(read);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(SceneJson, ReadsBackWhatItWroteBitForBit) {
    ScopedDoc a;
    a.doc.OnNewDocument();
    a.doc.ChangeCamera([&](Camera& c) { c.rotX = std::bit_cast<float>(0xFFA00001u); });
    a.doc.ChangeCamera([&](Camera& c) { c.transY = -0.0f; });
    a.doc.ChangeCamera([&](Camera& c) { c.axisY = 0; });
    a.doc.ChangeSphere(0, [](SphereValues& odd) {
        odd.x = std::bit_cast<double>(0x7FF0000000000001ull);
        odd.radius = -std::numeric_limits<double>::infinity();
        odd.green = 0.1 + 0.2;
    });
    const std::string json = sceneToJson(a.doc);

    ScopedDoc b;
    sceneFromJson(json, b.doc);
    EXPECT_EQ(sceneToJson(b.doc), json);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(b.doc.m_rotX), 0xFFA00001u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(b.doc.m_sphereList.GetHead()->m_x), 0x7FF0000000000001ull);
    EXPECT_EQ(b.doc.m_sphereList.GetCount(), 50u);
}

TEST(SceneJson, ValuesLeftOutTakeThoseOfANewScene) {
    ScopedDoc s;
    sceneFromJson(R"({"camera": {"rotY": 30, "rotZ": "-\u0069nf"}, "spheres": [{"x": 3}, {}]})", s.doc);
    EXPECT_EQ(s.doc.m_rotY, 30.0f);
    EXPECT_EQ(s.doc.m_rotZ, -std::numeric_limits<float>::infinity());  // escapes are read as well
    EXPECT_EQ(s.doc.m_transZ, -15.0f);
    EXPECT_EQ(s.doc.m_rotSpeed, 1.0f / 3.0f);
    ASSERT_EQ(s.doc.m_sphereList.GetCount(), 2u);
    const CSphere* first = s.doc.m_sphereList.GetHead();
    EXPECT_EQ(first->m_x, 3.0);
    EXPECT_EQ(first->m_y, 0.0);
    EXPECT_EQ(first->m_blue, 1.0);
    EXPECT_EQ(first->m_radius, 1.0);
}

TEST(SceneJson, NamesWhatIsWrongAndWhere) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {"", "line 1, column 1: expected an object ('{')"},
        {"{\"camera\": {\"rotx\": 1}}", "line 1, column 13: unknown camera value \"rotx\" (known: transSpeed"},
        {"{\"camera\": {\"rotX\": 1, \"rotX\": 2}}", "camera value \"rotX\" is given twice"},
        {"{\"spheres\": [], \"spheres\": []}", "\"spheres\" is given twice"},
        {"{\"scene\": 1}", "unknown member \"scene\" (known: camera, spheres)"},
        {"{\"spheres\": [{\"x\": 1, \"size\": 2}]}",
         "unknown sphere value \"size\" (known: x, y, z, red, green, blue, radius)"},
        {"{\"spheres\": [{\"x\": \"one\"}]}", "\"x\": \"one\" is not a double"},
        {"{\"camera\": {\"axisY\": 1.5}}", "\"axisY\": 1.5 is not a 32-bit whole number"},
        {"{\"camera\": []}", "expected an object ('{')"},
        {"{\"spheres\": [{\"x\": 1}\n  {\"x\": 2}]}", "line 2, column 3: expected ',' or ']'"},
        {"{\"spheres\": [{\"x\": 01}]}", "a malformed number"},
        {"{\"spheres\": [{\"x\": 1.}]}", "a number needs digits after the decimal point"},
        {"{\"spheres\": [{\"x\": true}]}", "expected a number or a string"},
        {"{\"spheres\": [", "line 1, column 14: expected an object"},
        {"{} {}", "unexpected text after the end of the scene"},
        {"{\"camera\": {\"rotX\": \"nan\\q\"}}", "an unknown escape in a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        ScopedDoc s;
        try {
            sceneFromJson(c.json, s.doc);
            ADD_FAILURE() << "read without complaint";
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SceneGrid, KeepsEverySphereWithinTheDefaultView) {
    constexpr int kWidth = 800;
    constexpr int kHeight = 600;
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
    for (std::uint32_t count : {1u, 2u, 7u, 50u, 2500u}) {
        SCOPED_TRACE(count);
        ScopedDoc s;
        s.doc.OnNewDocument();
        s.doc.DeleteContents();
        fillGrid(s.doc, count);
        ASSERT_EQ(s.doc.m_sphereList.GetCount(), count);
        renderer.drawFrame(s.doc);
        std::size_t outside = 0;
        for (const CSphere* sphere : s.doc.m_sphereList) {
            const Rect r = sphere->GetRect();  // 20 by 20 pixels around the centre
            outside += r.left < 0 || r.top < 0 || r.right > kWidth || r.bottom > kHeight;
            outside += sphere->m_radius <= 0.0 || sphere->m_radius > s.doc.m_defRadius;
        }
        EXPECT_EQ(outside, 0u);
        // Neighbours stay apart: no two spheres overlap.
        const std::vector<const CSphere*> all(s.doc.m_sphereList.begin(), s.doc.m_sphereList.end());
        std::size_t overlapping = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j)
                overlapping += std::hypot(all[i]->m_x - all[j]->m_x, all[i]->m_y - all[j]->m_y) <
                               all[i]->m_radius + all[j]->m_radius;
        EXPECT_EQ(overlapping, 0u);
    }
}

}  // namespace
