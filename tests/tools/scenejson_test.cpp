// The scene's JSON form: exact numbers in both directions, a reader that
// names what is wrong and where, and the grid of `make --spheres`.
#include "tools/scenejson.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "tools/exactnumber.h"
#include "tools/jsonreader.h"
#include "tools/scenegrid.h"

namespace {

// The destructor empties the document before the member itself is destroyed, so the spheres are
// released on every way out of a test, also when an ASSERT returns early.
struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// Reads the one value that makes up the whole text; expectEnd comes second, so that a good value
// followed by something else is refused too. A JsonError is not caught here and goes on to the
// caller.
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

// Writes the value with these bits and reads it back through the whole reader. Bits must be as
// wide as T, or bit_cast does not compile.
template <class T, class Bits>
void expectRoundTrip(Bits bits) {
    const T value = std::bit_cast<T>(bits);
    const std::string json = exactnumber::toJson(value);
    std::string why;
    const std::optional<T> back = readBack<T>(json, &why);
    // Returns from this helper alone, before the empty optional is dereferenced; a sweep that
    // called it goes on with its next pattern.
    ASSERT_TRUE(back) << json << ": " << why;
    // Bits are compared, not values: a NaN is unequal even to itself, and -0.0 == 0.0 would hide a
    // lost sign.
    EXPECT_EQ(std::bit_cast<Bits>(*back), bits) << json;
}

// A plain number must have just enough digits to give back the same value of its own type. JSON
// has no infinity or NaN, so those become strings, and a NaN carries all its bits in hex: 16
// digits for a double, 8 for a float.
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
    // The values must reach toJson as floats. Widened to double, 0.02f is 0.01999999955 and more
    // digits, and the shortest text would no longer be 0.02.
    for (const auto& c : floats) EXPECT_EQ(exactnumber::toJson(c.value), c.json);
}

TEST(ExactNumbers, EveryBitPatternReadsBackToItself) {
    // Edge values, then a sweep of random patterns, NaNs and all.
    for (std::uint64_t bits :
         {0x0ull, 0x8000000000000000ull, 0x1ull, 0x7FEFFFFFFFFFFFFFull, 0x7FF0000000000000ull, 0xFFF0000000000000ull,
          0x7FF8000000000000ull, 0x7FF0000000000001ull, 0x000FFFFFFFFFFFFFull})
        expectRoundTrip<double>(bits);
    // For floats: both zeros, the smallest subnormal, the largest finite value, infinity, a quiet
    // NaN, a negative signalling NaN, and 0x3CA3D70A, which is 0.02f.
    for (std::uint32_t bits :
         {0x0u, 0x80000000u, 0x1u, 0x7F7FFFFFu, 0x7F800000u, 0x7FC00000u, 0xFF800001u, 0x3CA3D70Au})
        expectRoundTrip<float>(bits);
    // The seed is fixed and the standard defines this generator's sequence, so a pattern that
    // fails comes up again on the next run.
    std::mt19937_64 random(20260101);
    for (int i = 0; i < 20000; ++i) {
        // One draw serves both types: all 64 bits as a double, the upper 32 as a float. An
        // exponent of all ones, which means NaN or infinity, turns up in about 1 of 2048 doubles
        // and 1 of 256 floats, so 20000 draws give some ten and some eighty of them.
        const std::uint64_t bits = random();
        expectRoundTrip<double>(bits);
        expectRoundTrip<float>(static_cast<std::uint32_t>(bits >> 32));
    }
}

// Each text here is well-formed JSON, so the refusal has to come from the conversion, as an empty
// result and a reason, and not as a JsonError.
TEST(ExactNumbers, RefuseWhatIsNotANumberOfTheType) {
    const struct {
        const char* json;
        // Chooses the type to read as, since the limits differ: 1e39 is beyond the largest float,
        // about 3.4e38, but would fit a double, whose limit is about 1.8e308.
        bool asFloat;
        const char* why;
    } cases[] = {
        {"1e400", false, "the number 1e400 is out of range for a double"},
        {"1e39", true, "the number 1e39 is out of range for a float"},
        {"\"nan:0x7ff0000000000000\"", false, "is not a double"},  // the bits of infinity
        {"\"nan:0x7fc0\"", true, "is not a float"},
        {"\"nan:0x7fc00000\"", false, "is not a double"},  // a float's digits
        {"\"infinity\"", false, "is not a double"},
        // The tag and its number of digits must both be right.
        {"\"nan:0x07ff8000000000000\"", false, "is not a double"},  // a NaN's bits, with a digit too many
        {"\"nan:0x07fc00000\"", true, "is not a float"},
        {"\"NAN:0x7ff8000000000000\"", false, "is not a double"},   // the right length, another tag
        {"\"nan:0X7fc00000\"", true, "is not a float"},
        // The message says how many digits the type's NaN takes.
        {"\"infinity\"", false,
         "\"infinity\" is not a double: use a number, \"inf\", \"-inf\" or \"nan:0x\" and 16 hex digits of a NaN"},
        {"\"nan:\"", true,
         "\"nan:\" is not a float: use a number, \"inf\", \"-inf\" or \"nan:0x\" and 8 hex digits of a NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string why;
        const bool read =
            c.asFloat ? readBack<float>(c.json, &why).has_value() : readBack<double>(c.json, &why).has_value();
        EXPECT_FALSE(read);
        // A row may give just a part of the message, so this searches for it instead of comparing
        // the whole.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

// A caller may hand over a scalar it made itself: only the whole of its
// text is a number, and "nan" alone is the usual quiet NaN.
TEST(ExactNumbers, ReadTheWholeScalarOrNothing) {
    // These scalars are built by hand and no JsonReader takes part, so the conversion alone must
    // notice the characters left over, as the x of "1x" after a readable 1.
    const struct {
        JsonScalar scalar;
        const char* why;
    } refused[] = {
        {{JsonScalar::Kind::Number, "1x"}, "the number 1x cannot be read"},
        {{JsonScalar::Kind::Number, "2.5.1"}, "the number 2.5.1 cannot be read"},
        {{JsonScalar::Kind::Number, ""}, "the number  cannot be read"},
        {{JsonScalar::Kind::Number, "x"}, "the number x cannot be read"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.scalar.text);
        std::string why;
        EXPECT_FALSE(exactnumber::toDouble(c.scalar, &why).has_value());
        EXPECT_EQ(why, c.why);
        why.clear();
        EXPECT_FALSE(exactnumber::toFloat(c.scalar, &why).has_value());
        EXPECT_EQ(why, c.why);
    }
    std::string why;
    const std::optional<double> d = exactnumber::toDouble({JsonScalar::Kind::String, "nan"}, &why);
    ASSERT_TRUE(d) << why;
    // Compared as bits, because EXPECT_EQ on two NaNs fails even when they are identical.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*d), std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN()));
    const std::optional<float> f = exactnumber::toFloat({JsonScalar::Kind::String, "nan"}, &why);
    ASSERT_TRUE(f) << why;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*f), std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN()));
}

// A copy of a text that ends where readable memory ends: the page after it
// may not be read.
class TextAtTheEndOfMemory {
public:
    // Maps two pages, closes the second and puts the text flush against the border. With pages of
    // 4096 bytes, a text of 5 starts at offset 4091, and reading a sixth byte faults at once
    // instead of passing unnoticed.
    explicit TextAtTheEndOfMemory(const std::string& text) : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
        void* map = ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A text must fit into the one readable page. When it cannot be placed, the test is marked
        // as failed and text() stays an empty view.
        if (map == MAP_FAILED || text.size() > page_) {
            ADD_FAILURE() << "no memory for the text";
            return;
        }
        map_ = static_cast<char*>(map);
        ::mprotect(map_ + page_, page_, PROT_NONE);
        // No terminating zero is copied, for there is no room for one: a reader that looks for it
        // instead of heeding the length runs into the closed page. An empty text starts right at
        // the border, so even its first byte may not be touched.
        std::memcpy(map_ + page_ - text.size(), text.data(), text.size());
        text_ = std::string_view(map_ + page_ - text.size(), text.size());
    }
    ~TextAtTheEndOfMemory() {
        // The length covers both pages, the closed one included, as they were mapped in one call.
        if (map_) ::munmap(map_, 2 * page_);
    }
    // A copy would hold the same map_, and both destructors would unmap it.
    TextAtTheEndOfMemory(const TextAtTheEndOfMemory&) = delete;
    TextAtTheEndOfMemory& operator=(const TextAtTheEndOfMemory&) = delete;
    // The view points into the mapping, so it must not outlive this object.
    std::string_view text() const { return text_; }

private:
    // Asked of the system at run time, because protection works on whole pages and their size
    // differs between machines.
    std::size_t page_;
    char* map_ = nullptr;
    std::string_view text_;
};

// What the reader makes of a single value: strings decoded to UTF-8 (every
// length of encoding and its edges), numbers kept as their digits.
TEST(JsonReader, DecodesStringsToUtf8AndKeepsTheDigitsOfNumbers) {
    // The raw strings hand the escapes to the reader undecoded. For example, 0x20AC splits into
    // the bits 0010, 000010 and 101100, which give E2 82 AC. 07FF and 0800 are the last code of
    // two bytes and the first of three; D7FF and E000 lie just outside the surrogates.
    const struct {
        const char* json;
        JsonScalar::Kind kind;
        const char* text;
    } cases[] = {
        {R"("a b")", JsonScalar::Kind::String, "a b"},
        {R"("\"\\\/\b\f\n\r\t")", JsonScalar::Kind::String, "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u007F")", JsonScalar::Kind::String, "A\x7F"},
        {R"("\u0080")", JsonScalar::Kind::String, "\xC2\x80"},
        {R"("\u00e9\u00C9")", JsonScalar::Kind::String, "\xC3\xA9\xC3\x89"},
        {R"("\u07FF")", JsonScalar::Kind::String, "\xDF\xBF"},
        {R"("\u0800")", JsonScalar::Kind::String, "\xE0\xA0\x80"},
        {R"("\u20AC")", JsonScalar::Kind::String, "\xE2\x82\xAC"},
        {R"("\uabcd\uABCD")", JsonScalar::Kind::String, "\xEA\xAF\x8D\xEA\xAF\x8D"},
        {R"("\uD7FF")", JsonScalar::Kind::String, "\xED\x9F\xBF"},
        {R"("\uE000")", JsonScalar::Kind::String, "\xEE\x80\x80"},
        {R"("\uFFFF")", JsonScalar::Kind::String, "\xEF\xBF\xBF"},
        {"-0", JsonScalar::Kind::Number, "-0"},
        {"0.5", JsonScalar::Kind::Number, "0.5"},
        {"1e5", JsonScalar::Kind::Number, "1e5"},
        {"1E+2", JsonScalar::Kind::Number, "1E+2"},
        {"-2.5e-3", JsonScalar::Kind::Number, "-2.5e-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const TextAtTheEndOfMemory guarded(c.json);
        // Each text is read twice: from the literal, where a zero byte follows it, and from the
        // guarded copy, where nothing readable does.
        for (const std::string_view text : {std::string_view(c.json), guarded.text()}) {
            // The exception is caught for each reading, so one refused row is reported and the
            // rest still run.
            try {
                JsonReader in(text);
                const JsonScalar s = in.readScalar();
                in.expectEnd();
                EXPECT_EQ(s.kind, c.kind);
                EXPECT_EQ(s.text, c.text);
            } catch (const JsonError& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

// A value the grammar refuses, with the exact place the reader names.
TEST(JsonReader, RefusesMalformedValuesAndNamesThePlace) {
    // Columns count from 1, and a text that ends too early is named one past its last character:
    // `"ab` has three, hence column 4. A control character or a wrong hex digit is also named one
    // past itself: the tab in the third place gives column 4. The x of "-x", however, is named at
    // its own column 2.
    const struct {
        std::string json;
        const char* message;
    } cases[] = {
        {"", "line 1, column 1: expected a value, found the end of the text"},
        {"  \n", "line 2, column 1: expected a value, found the end of the text"},
        {R"("ab)", "line 1, column 4: a string is not closed"},
        {R"("ab\)", "line 1, column 5: a string is not closed"},
        {R"("\u0041)", "line 1, column 8: a string is not closed"},
        {R"("\u00)", "line 1, column 4: a \\u escape needs four hex digits"},
        {R"("\u00G1")", "line 1, column 7: a \\u escape needs four hex digits"},
        {R"("\uD800")", "line 1, column 8: characters outside the basic plane are not supported"},
        {R"("\uDFFF")", "line 1, column 8: characters outside the basic plane are not supported"},
        {"\"a\tb\"", "line 1, column 4: a control character inside a string"},
        {"\"a\x1F\"", "line 1, column 4: a control character inside a string"},
        {"-", "line 1, column 2: a number needs digits"},
        {"-x", "line 1, column 2: a number needs digits"},
        {"1e", "line 1, column 3: a number needs digits in its exponent"},
        {"1e+", "line 1, column 4: a number needs digits in its exponent"},
        {"2.", "line 1, column 3: a number needs digits after the decimal point"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // In a string, and at the very end of the memory that holds it,
        // where a read past its end would fault.
        const TextAtTheEndOfMemory guarded(c.json);
        for (const std::string_view text : {std::string_view(c.json), guarded.text()}) {
            try {
                JsonReader in(text);
                in.readScalar();
                in.expectEnd();
                // Reached only if neither call threw; expectEnd counts as well, since a text may
                // begin with a good value.
                ADD_FAILURE() << "read without complaint";
            } catch (const JsonError& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
    }
    // A text that is part of a larger one ends where its view ends, whatever follows.
    const std::string larger = "-0";
    // The view holds just the minus sign, while the 0 stands right behind it in memory. A reader
    // that looked past the view would find the valid number -0 and not complain.
    JsonReader in(std::string_view(larger).substr(0, 1));
    try {
        in.readScalar();
        ADD_FAILURE() << "read past the end of the text";
    } catch (const JsonError& e) {
        EXPECT_EQ(std::string(e.what()), "line 1, column 2: a number needs digits");
    }
}

// Values are chosen that a careless conversion would change, then the document goes to text, into
// a second document and to text again.
TEST(SceneJson, ReadsBackWhatItWroteBitForBit) {
    ScopedDoc a;
    a.doc.OnNewDocument();
    // A signalling NaN with its sign and lowest bit set: turning it quiet or writing a plain "nan"
    // would change these bits.
    a.doc.ChangeCamera([&](Camera& c) { c.rotX = std::bit_cast<float>(0xFFA00001u); });
    a.doc.ChangeCamera([&](Camera& c) { c.transY = -0.0f; });
    a.doc.ChangeCamera([&](Camera& c) { c.axisY = 0; });
    a.doc.ChangeSphere(0, [](SphereValues& odd) {
        odd.x = std::bit_cast<double>(0x7FF0000000000001ull);
        odd.radius = -std::numeric_limits<double>::infinity();
        // The sum is 0.30000000000000004, not 0.3, so it needs all 17 digits to come back.
        odd.green = 0.1 + 0.2;
    });
    const std::string json = sceneToJson(a.doc);

    ScopedDoc b;
    // OnNewDocument was not called on b, so what it holds afterwards comes from reading the text.
    sceneFromJson(json, b.doc);
    EXPECT_EQ(sceneToJson(b.doc), json);
    // The equal texts above could not show a mistake that both directions share, so some values
    // are also checked in the document itself.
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
    // The list holds just the two spheres of the text, the empty object being one of them, and not
    // those of a new scene besides. An ASSERT, because the head is used next.
    ASSERT_EQ(s.doc.m_sphereList.GetCount(), 2u);
    const CSphere* first = s.doc.m_sphereList.GetHead();
    EXPECT_EQ(first->m_x, 3.0);
    EXPECT_EQ(first->m_y, 0.0);
    EXPECT_EQ(first->m_blue, 1.0);
    EXPECT_EQ(first->m_radius, 1.0);
}

// The place is that of the name's opening quote: in the "rotx" row twelve characters come before
// it, hence column 13. Rows without a place check only the wording.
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
        {"{\"camera\": {}, \"camera\": {}}", "line 1, column 16: \"camera\" is given twice"},
        {"{\"camera\": {rotX: 1}}", "line 1, column 13: expected a member name in double quotes"},
        {"{\"camera\": {\"rotX\": ", "line 1, column 21: expected a value, found the end of the text"},
        // Names from the text are shown with their control characters as
        // escapes (ASCII and C1), other characters as they are.
        {"{\"a\\u0007\\u001F\\u007F\\u0085\\u0100 \\u00e9\": 1}",
         "line 1, column 2: unknown member \"a\\u0007\\u001F\\u007F\\u0085\xC4\x80 \xC3\xA9\" "
         "(known: camera, spheres)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new document for each row, so nothing that a refused text may have set carries over to
        // the next.
        ScopedDoc s;
        try {
            sceneFromJson(c.json, s.doc);
            ADD_FAILURE() << "read without complaint";
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The grid stands centred on the origin, in rows of its columns, and a
// large one is spread over the whole width the default view shows.
TEST(SceneGrid, IsCentredAndSpansTheViewWhenLarge) {
    // Small grids keep 2.5 between neighbours: 7 spheres stand in 3 columns and 3 rows, 5 by 5.
    // From 25 on the width stays at 10 and the spacing shrinks: 50 spheres make 8 columns with
    // gaps of 10/7, and 7 rows, so the height is 6 * 10/7 = 60/7.
    const struct {
        std::uint32_t count;
        double width, height;  // between the outermost centres
    } cases[] = {
        {1, 0.0, 0.0},          {2, 2.5, 0.0},  {4, 2.5, 2.5},   {7, 5.0, 5.0},    {16, 7.5, 7.5},
        {25, 10.0, 10.0},       {36, 10.0, 10.0}, {50, 10.0, 60.0 / 7.0}, {2500, 10.0, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ScopedDoc s;
        s.doc.OnNewDocument();
        // Removes the spheres a new document brings, so that only those of the grid are counted
        // and measured.
        s.doc.DeleteContents();
        fillGrid(s.doc, c.count);
        ASSERT_EQ(s.doc.m_sphereList.GetCount(), c.count);
        // Starting from the opposite infinities, the first sphere sets all four bounds.
        double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
        for (const CSphere* sphere : s.doc.m_sphereList) {
            left = std::min(left, sphere->m_x);
            right = std::max(right, sphere->m_x);
            bottom = std::min(bottom, sphere->m_y);
            top = std::max(top, sphere->m_y);
            EXPECT_EQ(sphere->m_z, 0.0);
        }
        constexpr double kClose = 1e-9;
        // The outermost centres lie equally far from the origin exactly when their sum is zero;
        // the tolerance allows for rounding in the spacing.
        EXPECT_NEAR(left + right, 0.0, kClose);
        EXPECT_NEAR(bottom + top, 0.0, kClose);
        EXPECT_NEAR(right - left, c.width, kClose);
        EXPECT_NEAR(top - bottom, c.height, kClose);
        // The first sphere stands at the top left.
        EXPECT_NEAR(s.doc.m_sphereList.GetHead()->m_x, left, kClose);
        // y grows upwards here, so the top row is the one with the largest m_y.
        EXPECT_NEAR(s.doc.m_sphereList.GetHead()->m_y, top, kClose);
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
        // Drawn before the rectangles are read: GetRect takes no size, so its pixels have to come
        // from a frame, here one of 800 by 600.
        renderer.drawFrame(s.doc);
        std::size_t outside = 0;
        for (const CSphere* sphere : s.doc.m_sphereList) {
            const Rect r = sphere->GetRect();  // 20 by 20 pixels around the centre
            // Right and bottom may equal the picture's size, as these edges lie one past the last
            // pixel. Each comparison adds 0 or 1, so a sphere that breaks both this rule and the
            // next counts twice.
            outside += r.left < 0 || r.top < 0 || r.right > kWidth || r.bottom > kHeight;
            // Spheres may shrink to fit a dense grid, but must neither vanish nor grow beyond the
            // document's default radius.
            outside += sphere->m_radius <= 0.0 || sphere->m_radius > s.doc.m_defRadius;
        }
        EXPECT_EQ(outside, 0u);
        // Neighbours stay apart: no two spheres overlap.
        const std::vector<const CSphere*> all(s.doc.m_sphereList.begin(), s.doc.m_sphereList.end());
        // Every pair is compared once, 3,123,750 of them for 2500 spheres. x and y are enough, as
        // the grid lies in the plane z = 0. Spheres that just touch do not count; with 50 columns
        // over a width of 10 the gap is 10/49, so radii up to about 0.102 pass.
        std::size_t overlapping = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j)
                overlapping += std::hypot(all[i]->m_x - all[j]->m_x, all[i]->m_y - all[j]->m_y) <
                               all[i]->m_radius + all[j]->m_radius;
        EXPECT_EQ(overlapping, 0u);
    }
}

}  // namespace
