// The scene file: its exact bytes, bit-for-bit round trips, and the refusal
// of every file that is not exactly a scene, with nothing partly loaded.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "core/archive.h"
#include "scene/veltranedoc.h"
#include "testsupport.h"

// Every allocation of this program passes through here, so that a test can
// see the largest single request and the total made while it watches.
namespace {
// Builds scene files from pieces of hex, opens them through the document, and compares the saved
// bytes or the exact error text with its byte offset. The offsets follow from the layout: 36 bytes
// of camera, a count of 2 or 6 bytes, 69 for the first sphere (13 of class record, 56 of values)
// and 58 for each later one (2 of tag, 56 of values). The replaced operator new records requests
// only while g_watching is set, which the last test does around one open.
std::atomic<bool> g_watching{false};
// Like its neighbours it has a constant initial value, set before any code runs, so allocations
// made by global constructors before main find it ready.
std::atomic<std::size_t> g_largestRequest{0};
// Adds up the requests and takes nothing off when memory is freed: a total, not a peak.
std::atomic<std::size_t> g_totalRequested{0};
}  // namespace

// The standard library's default array form of new calls this one, so arrays are counted too. The
// memory comes from malloc, so the two deletes below must stay with it and use free. Nothing in
// here may allocate with new, or it would call itself without end.
void* operator new(std::size_t size) {
    if (g_watching.load(std::memory_order_relaxed)) {
        g_totalRequested += size;
        std::size_t largest = g_largestRequest.load();
        // Raises the maximum without a lock. When another thread gets in first, the failed
        // exchange loads its value into largest and the loop compares again: with a size of 500
        // and a stored 300 that has just become 800, it stops and leaves the 800.
        while (size > largest && !g_largestRequest.compare_exchange_weak(largest, size)) {
        }
    }
    // malloc may answer a request for 0 bytes with null, but operator new must return a real
    // pointer even then, so it asks for 1.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call this form when it knows the size. free does not need it, but without this
// overload the pair would be incomplete.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A stored class that is not a sphere.
class CTestShape : public fw::Object {
    FW_DECLARE_CLASS(CTestShape)
public:
    // Stores nothing: the tests need only a class that the archive knows by name.
    void Serialize(fw::Archive&) override {}
};
// Registered with version 2, the version its records in the tests carry, so these are refused for
// their class and not for an unknown name or a wrong version.
FW_IMPLEMENT_SERIAL(CTestShape, fw::Object, 2)

// A document emptied at the end of the test, as the framework does.
struct ScopedDoc {
    CVeltraneDoc doc;
    // Runs before the member doc is destroyed, and also when a failed ASSERT leaves the test
    // early.
    ~ScopedDoc() { doc.DeleteContents(); }
};

// The scene's last `count` spheres alone, made anew through the document.
void keepLast(CVeltraneDoc& doc, std::size_t count) {
    // The values are copied out first, because the document is emptied before the spheres are
    // added again.
    std::vector<SphereValues> kept;
    for (const CSphere* sphere : doc.m_sphereList) kept.push_back(sphere->Values());
    // Drops everything before the last count values: of 50 spheres with a count of 3, the first 47
    // go. The min keeps the end of the range from falling before the beginning when there are
    // fewer spheres than asked for.
    kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(std::min(count, kept.size())));
    doc.DeleteContents();
    for (const SphereValues& values : kept) doc.AddSphere(values);
}

// fromHex skips characters that are not hex digits, so the spaces in the texts only group the
// bytes. Numbers are written low byte first: "3200" is 50.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

using testsupport::readAll;

// Saves under the tests' temporary directory and returns the file's bytes. A failed save is
// reported with EXPECT, since ASSERT cannot be used in a function that returns a value; the caller
// then compares whatever was read.
QByteArray saved(CVeltraneDoc& doc, const QString& name) {
    const QString path = testsupport::tempDir() + "/" + name;
    EXPECT_TRUE(doc.OnSaveDocument(path)) << doc.LastError().toStdString();
    return readAll(path);
}

// Copies the bits unchanged, so negative zero and the payload of a NaN survive. The byte order is
// made little-endian whatever the machine's own is.
QByteArray le(double v) {
    const auto bits = qToLittleEndian(std::bit_cast<std::uint64_t>(v));
    return QByteArray(reinterpret_cast<const char*>(&bits), sizeof bits);
}

// The seven values in file order, 8 bytes each, 56 in all.
QByteArray body(double x, double y, double z, double red, double green, double blue, double radius) {
    return le(x) + le(y) + le(z) + le(red) + le(green) + le(blue) + le(radius);
}

// The default camera, as the file holds it.
const QByteArray kCamera = hex("0AD7A33C ABAAAA3E 00000000 00000000 00000000 01000000 00000000 00000000 000070C1");
// A class met for the first time: the marker FFFF, version 2, a name of 7 bytes, then the name
// without a terminating zero, 13 bytes together.
const QByteArray kSphereClass = hex("FFFF 0200 0700") + "CSphere";
// The tag 0x8001: the high bit says that a new object follows, the rest is the index of its class.
// Classes and objects share one numbering, so the class CSphere is 1, the first sphere 2 and the
// next one 3.
const QByteArray kLaterSphere = hex("0180");

// Values are compared by their bits because == calls a NaN different from itself and negative zero
// equal to zero.
std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(SceneFile, TheDefaultSceneHasTheListedBytes) {
    ScopedDoc s;
    ASSERT_TRUE(s.doc.OnNewDocument());
    const QByteArray bytes = saved(s.doc, "default.vlt");
    // 36 + 2 + 69 + 49 * 58 = 2949.
    ASSERT_EQ(bytes.size(), 2949);
    EXPECT_EQ(bytes.left(36), kCamera);
    EXPECT_EQ(bytes.mid(36, 2), hex("3200"));
    EXPECT_EQ(bytes.mid(38, 13), kSphereClass);
    // The first sphere is spelled out in hex instead of built with body(), so the helper used for
    // the others is not the only witness of the format. Its x is -100, its blue and radius are 1.
    EXPECT_EQ(bytes.mid(51, 56), hex("00000000000059C0 0000000000000000 0000000000000000 0000000000000000"
                                     "0000000000000000 000000000000F03F 000000000000F03F"));
    for (int i = 1; i < 50; ++i) {
        SCOPED_TRACE(i);
        // The second sphere begins at 38 + 69 = 107. The last one, i = 49, begins at 107 + 48 * 58
        // = 2891, and its values 2 bytes later.
        const int at = 107 + (i - 1) * 58;
        EXPECT_EQ(bytes.mid(at, 2), kLaterSphere);
        EXPECT_EQ(bytes.mid(at + 2, 56), body(-100.0 + 5.0 * i, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0));
    }
    EXPECT_EQ(bytes.mid(2949 - 56, 8), hex("0000000000206240"));  // 145.0
}

TEST(SceneFile, ADocumentWithoutSpheresHoldsTheCameraAndAnEmptyList) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    // Takes away the spheres of the new document but leaves the camera at its defaults, which the
    // bytes below rely on.
    s.doc.DeleteContents();
    EXPECT_EQ(saved(s.doc, "empty.vlt"), kCamera + hex("0000"));
}

TEST(SceneFile, RoundTripsKeepEveryBitAndDropTheSelection) {
    // Values such as this one show whether the bits are carried as they are: a detour through
    // arithmetic or another floating-point type may turn a signalling NaN into a quiet one.
    const float nanF = std::bit_cast<float>(0x7FA00001u);  // signalling, with a payload
    const double nanD = std::bit_cast<double>(0x7FF0000000000001ull);
    const double negNanD = std::bit_cast<double>(0xFFF8DEADBEEF0000ull);
    const double inf = std::numeric_limits<double>::infinity();

    ScopedDoc s;
    CVeltraneDoc& d = s.doc;
    d.ChangeCamera([&](Camera& c) { c.transSpeed = -0.0f; });
    d.ChangeCamera([&](Camera& c) { c.rotSpeed = std::numeric_limits<float>::infinity(); });
    d.ChangeCamera([&](Camera& c) { c.rotX = nanF; });
    d.ChangeCamera([&](Camera& c) { c.rotY = -std::numeric_limits<float>::infinity(); });
    d.ChangeCamera([&](Camera& c) { c.rotZ = std::numeric_limits<float>::denorm_min(); });
    // Neither 0 nor 1, so that reading the field as a mere yes or no would be noticed.
    d.ChangeCamera([&](Camera& c) { c.axisY = -7; });
    d.ChangeCamera([&](Camera& c) { c.transX = std::numeric_limits<float>::max(); });
    d.ChangeCamera([&](Camera& c) { c.transY = std::bit_cast<float>(0xFFC00000u); });
    d.ChangeCamera([&](Camera& c) { c.transZ = 3.14159f; });
    // One sphere with negative zero, both infinities, two NaNs, and the smallest and largest
    // positive numbers.
    d.AddSphere(-0.0, inf, -inf, nanD, negNanD, std::numeric_limits<double>::denorm_min(),
                std::numeric_limits<double>::max());
    // 70,000 spheres need the long form of the count.
    for (std::uint64_t i = 1; i < 70000; ++i)
        d.AddSphere(std::bit_cast<double>(i * 0x9E3779B97F4A7C15ull), -double(i),
                    0.1 * double(i), 1.0 / double(i), -0.0, 255.0,
                    std::bit_cast<double>(0x7FF8000000000000ull | i));
    // Selects the first and the last sphere, so that there is a selection in memory for the file
    // to leave out.
    d.SetSelected(d.m_sphereList.GetHead(), 1);
    d.SetSelected(d.m_sphereList.GetTail(), 1);

    const QString path = testsupport::tempDir() + "/special.vlt";
    ASSERT_TRUE(d.OnSaveDocument(path)) << d.LastError().toStdString();
    const QByteArray bytes = readAll(path);
    // After the marker FFFF come 32 bits, low byte first: 0x00011170 is 70,000.
    EXPECT_EQ(bytes.mid(36, 6), hex("FFFF 70110100"));
    // The camera, the long count, the class record, the first sphere's values, then 69,999 spheres
    // with their short tag.
    EXPECT_EQ(bytes.size(), 36 + 6 + 13 + 56 + 69999 * 58);

    ScopedDoc l;
    ASSERT_TRUE(l.doc.OnOpenDocument(path)) << l.doc.LastError().toStdString();
    const CVeltraneDoc& r = l.doc;
    const float sentF[] = {d.m_transSpeed, d.m_rotSpeed, d.m_rotX,   d.m_rotY,
                           d.m_rotZ,       d.m_transX,   d.m_transY, d.m_transZ};
    const float readF[] = {r.m_transSpeed, r.m_rotSpeed, r.m_rotX,   r.m_rotY,
                           r.m_rotZ,       r.m_transX,   r.m_transY, r.m_transZ};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(bitsOf(readF[k]), bitsOf(sentF[k])) << "camera value " << k;
    EXPECT_EQ(r.m_bAxisY, -7);

    // The loop below moves through both lists in step without testing the second for its end, so
    // their lengths must agree first.
    ASSERT_EQ(r.m_sphereList.GetCount(), d.m_sphereList.GetCount());
    auto read = r.m_sphereList.begin();
    // Differences are counted and checked once after the loop: 70,000 spheres of 7 values make
    // 490,000 comparisons, too many for a message each.
    std::size_t differing = 0, selected = 0;
    for (const CSphere* a : d.m_sphereList) {
        const CSphere* b = *read++;
        const double va[] = {a->m_x, a->m_y, a->m_z, a->m_red, a->m_green, a->m_blue, a->m_radius};
        const double vb[] = {b->m_x, b->m_y, b->m_z, b->m_red, b->m_green, b->m_blue, b->m_radius};
        for (int k = 0; k < 7; ++k) differing += bitsOf(va[k]) != bitsOf(vb[k]);
        // Neither the selection nor the window position is among the 56 bytes of a sphere, so a
        // sphere that was read must have both at zero.
        selected += b->IsSelected() != 0 || b->m_winX() != 0.0 || b->m_winY() != 0.0 || b->m_winZ() != 0.0;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(selected, 0u);
    EXPECT_FALSE(r.IsModified());
    // And it saves again to the very same bytes.
    EXPECT_EQ(saved(l.doc, "special-again.vlt"), bytes);
}

// Files that are not exactly a scene: each fails the whole open with its
// reason and the byte it was found at, and leaves no sphere behind. Where the
// first object is no sphere class record, the file is no scene at all.
TEST(SceneFile, RefusesEverythingThatIsNotExactlyAScene) {
    const QByteArray sphere = body(1, 2, 3, 0.5, 0.5, 0.5, 1);
    const QByteArray first = kSphereClass + sphere;  // 69 bytes, from offset 38
    // One byte longer than the longest name allowed, 63.
    const QByteArray name64(64, 'C');
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
        // Where the bad tag begins, not where within the record the fault lies; for a file that
        // ends too soon, its length. A bad second object is thus found at 38 + 69 = 107.
        int offset;
        // Set where the first object is not a sphere record of any kind. A CSphere record of
        // another version leaves it false: that file is taken for a scene, but one that cannot be
        // read.
        bool notAScene = false;
    } cases[] = {
        {"schema 1", kCamera + hex("0100 FFFF 0100 0700") + "CSphere" + sphere,
         "unsupported version 1 of class CSphere (this program reads version 2)", 38},
        {"schema 3", kCamera + hex("0100 FFFF 0300 0700") + "CSphere" + sphere,
         "unsupported version 3 of class CSphere (this program reads version 2)", 38},
        {"schema 3 on a later class record", kCamera + hex("0200") + first + hex("FFFF 0300 0700") + "CSphere" + sphere,
         "unsupported version 3 of class CSphere (this program reads version 2)", 107},
        {"unknown class", kCamera + hex("0100 FFFF 0200 0500") + "CCube" + sphere, "unknown object class \"CCube\"",
         38, true},
        {"unknown class with odd bytes", kCamera + hex("0100 FFFF 0200 0300 411B42") + sphere,
         "unknown object class \"A\\x1BB\"", 38, true},
        {"another stored class", kCamera + hex("0100 FFFF 0200 0A00") + "CTestShape" + sphere,
         "object of class CTestShape where a new CSphere was expected", 38, true},
        {"name of 64 bytes", kCamera + hex("0100 FFFF 0200 4000") + name64 + sphere,
         "class name of 64 bytes is too long (at most 63)", 38, true},
        {"name of 65535 bytes", kCamera + hex("0100 FFFF 0200 FFFF") + name64,
         "class name of 65535 bytes is too long (at most 63)", 38, true},
        {"null element", kCamera + hex("0200") + first + hex("0000") + sphere,
         "null object where a new CSphere was expected", 107},
        {"reference back", kCamera + hex("0200") + first + hex("0200"),
         "reference to earlier object 2 where a new CSphere was expected", 107},
        {"long reference back", kCamera + hex("0200") + first + hex("FF7F 02000000"),
         "reference to earlier object 2 where a new CSphere was expected", 107},
        {"class index before any class", kCamera + hex("0100 0180") + sphere, "class index 1 names no class", 38, true},
        {"class index 0 first of all", kCamera + hex("0100 0080") + sphere, "class index 0 names no class", 38, true},
        {"class index 0 after a sphere", kCamera + hex("0200") + first + hex("0080") + sphere,
         "class index 0 names no class", 107},
        {"long class index 0 first of all", kCamera + hex("0100 FF7F 00000080") + sphere,
         "class index 0 names no class", 38, true},
        {"long class index 0 after a sphere", kCamera + hex("0200") + first + hex("FF7F 00000080") + sphere,
         "class index 0 names no class", 107},
        {"long class index of the largest", kCamera + hex("0200") + first + hex("FF7F FFFFFFFF") + sphere,
         "class index 2147483647 names no class", 107},
        {"class index 0x7FFE", kCamera + hex("0200") + first + hex("FEFF") + sphere, "class index 32766 names no class",
         107},
        {"long reference to object 0", kCamera + hex("0200") + first + hex("FF7F 00000000"),
         "reference to earlier object 0 where a new CSphere was expected", 107},
        {"long tag cut short", kCamera + hex("0200") + first + hex("FF7F 0100"), "unexpected end of file",
         36 + 2 + 69 + 4},
        {"class index of an object", kCamera + hex("0200") + first + hex("0280") + sphere,
         "class index 2 names no class", 107},
        {"long class index of nothing", kCamera + hex("0200") + first + hex("FF7F 09000080") + sphere,
         "class index 9 names no class", 107},
        {"count above the spheres", kCamera + hex("0300") + first + kLaterSphere + sphere, "unexpected end of file",
         36 + 2 + 69 + 58},
        {"long count above the spheres", kCamera + hex("FFFF 00000100") + first, "unexpected end of file", 36 + 6 + 69},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = testsupport::writeTempFile("refused.vlt", c.bytes);
        ScopedDoc s;
        // The document starts with the default spheres, so the check for an empty list below
        // covers those as well as any read from the file.
        s.doc.OnNewDocument();
        EXPECT_FALSE(s.doc.OnOpenDocument(path));
        // A file that is no scene is said to be none, with where, in words
        // that need no knowledge of the format; a damaged one says what broke.
        const QString expected =
            c.notAScene ? QStringLiteral("The file \"%1\" is not a Veltrane scene.\nAt byte %2, where a scene's first "
                                         "sphere begins, it holds something else.")
                              .arg(path)
                              .arg(c.offset)
                        : QStringLiteral("The file \"%1\" could not be opened: %2 at byte %3.").arg(path, c.reason).arg(c.offset);
        EXPECT_EQ(s.doc.LastError(), expected);
        EXPECT_TRUE(s.doc.m_sphereList.IsEmpty());
    }
}

// The same refusals where the bad tag follows a run of spheres (the third
// object), which is read by a shorter way than the second: every tag but the
// run's own still goes the whole way, and fails the same.
TEST(SceneFile, RefusesABadTagAfterARunOfSpheresAsAfterOne) {
    const QByteArray sphere = body(1, 2, 3, 0.5, 0.5, 0.5, 1);
    // The count says three, two good spheres follow, and each case supplies the third. The class
    // has number 1 and the spheres 2 and 3, so a reference to 3 means the second sphere.
    const QByteArray run = kCamera + hex("0300") + kSphereClass + sphere + kLaterSphere + sphere;
    // 165, the offset of the third object's tag.
    constexpr int kAt = 36 + 2 + 69 + 58;
    const struct {
        const char* name;
        QByteArray rest;
        const char* reason;
        // Most faults are reported at the tag. The two cut files are reported at their end: 165 +
        // 1 = 166 after half a tag, 165 + 2 + 30 = 197 within the sphere.
        int offset = kAt;
    } cases[] = {
        {"null element", hex("0000") + sphere, "null object where a new CSphere was expected"},
        {"reference back", hex("0300"), "reference to earlier object 3 where a new CSphere was expected"},
        {"long reference back", hex("FF7F 02000000"), "reference to earlier object 2 where a new CSphere was expected"},
        {"class index 0", hex("0080") + sphere, "class index 0 names no class"},
        {"class index of an object", hex("0280") + sphere, "class index 2 names no class"},
        {"class index 0x7FFE", hex("FEFF") + sphere, "class index 32766 names no class"},
        {"long class index of nothing", hex("FF7F 09000080") + sphere, "class index 9 names no class"},
        {"a class record of schema 3", hex("FFFF 0300 0700") + "CSphere" + sphere,
         "unsupported version 3 of class CSphere (this program reads version 2)"},
        {"another stored class", hex("FFFF 0200 0A00") + "CTestShape" + sphere,
         "object of class CTestShape where a new CSphere was expected"},
        {"half a tag", hex("01"), "unexpected end of file", kAt + 1},
        {"the run's tag and half a sphere", kLaterSphere + sphere.left(30), "unexpected end of file", kAt + 2 + 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = testsupport::writeTempFile("refused-later.vlt", run + c.rest);
        ScopedDoc s;
        EXPECT_FALSE(s.doc.OnOpenDocument(path));
        const QString expected = QStringLiteral("The file \"%1\" could not be opened: %2 at byte %3.");
        // The form of arg with two strings fills %1 and %2 in one pass, so a percent sign in the
        // path is not mistaken for the place of the reason. The offset then takes %3.
        EXPECT_EQ(s.doc.LastError(), expected.arg(path, c.reason).arg(c.offset));
        // Two spheres had been read before the fault, and neither may remain.
        EXPECT_TRUE(s.doc.m_sphereList.IsEmpty());
    }
}

// The count of spheres on both sides of its two forms, written and read back
// byte for byte: 16 bits up to 65,534, then 0xFFFF and 32 bits.
TEST(SceneFile, CountsTakeTheirShortFormUpTo65534AndTheLongFormFrom65535) {
    // 65,534 is the largest short count. 65,535 would fit in 16 bits, but its bytes FFFF are the
    // marker of the long form, so it must use that form.
    const struct {
        std::uint32_t spheres;
        const char* count;
    } cases[] = {{0, "0000"}, {1, "0100"}, {65534, "FEFF"}, {65535, "FFFF FFFF0000"}, {65536, "FFFF 00000100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spheres);
        ScopedDoc s;
        s.doc.OnNewDocument();
        s.doc.DeleteContents();
        // Each sphere has its own position in the list as its x, so the last one read back shows
        // whether any was lost or added.
        for (std::uint32_t i = 0; i < c.spheres; ++i) s.doc.AddSphere(i, 0, 0, 0, 0, 1, 1);
        const QByteArray bytes = saved(s.doc, "counted.vlt");
        const QByteArray count = hex(c.count);
        EXPECT_EQ(bytes.mid(36, count.size()), count);
        // With no sphere there is no class record either. Otherwise the first takes 13 + 56 bytes
        // and each of the rest 58: for 65,535 spheres, 69 + 65,534 * 58 = 3,801,041.
        const qsizetype spheres = c.spheres == 0 ? 0 : 13 + 56 + (qsizetype(c.spheres) - 1) * 58;
        EXPECT_EQ(bytes.size(), 36 + count.size() + spheres);

        ScopedDoc l;
        const QString path = testsupport::tempDir() + "/counted.vlt";
        ASSERT_TRUE(l.doc.OnOpenDocument(path)) << l.doc.LastError().toStdString();
        ASSERT_EQ(l.doc.m_sphereList.GetCount(), c.spheres);
        // An empty list has no last sphere to look at.
        if (c.spheres > 0) {
            EXPECT_EQ(l.doc.m_sphereList.GetTail()->m_x, double(c.spheres - 1));
        }
        EXPECT_EQ(saved(l.doc, "counted-again.vlt"), bytes);
    }
}

// Forms a writer may use that this one does not: the long count for a small
// number, a 32-bit tag naming the sphere class. They read as the short forms
// do, and save again in those.
TEST(SceneFile, TheLongFormsOfCountsAndClassTagsReadAsTheShortOnes) {
    const QByteArray sphere = body(1, 2, 3, 0.5, 0.5, 0.5, 1);
    const QByteArray first = kSphereClass + sphere;
    // What the document writes for two equal spheres: a short count, one class record, then the
    // short tag. The other forms of the same scene must come out as this.
    const QByteArray canonical = kCamera + hex("0200") + first + kLaterSphere + sphere;
    const struct {
        const char* name;
        QByteArray bytes;
        // What saving the opened file must give, which differs from the bytes that were read.
        QByteArray savedAs;
    } cases[] = {
        {"long count of 0", kCamera + hex("FFFF 00000000"), kCamera + hex("0000")},
        {"long count of 2", kCamera + hex("FFFF 02000000") + first + kLaterSphere + sphere, canonical},
        {"long class tag of the sphere class", kCamera + hex("0200") + first + hex("FF7F 01000080") + sphere, canonical},
        {"the class record again", kCamera + hex("0200") + first + kSphereClass + sphere, canonical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = testsupport::writeTempFile("long-forms.vlt", c.bytes);
        ScopedDoc s;
        ASSERT_TRUE(s.doc.OnOpenDocument(path)) << s.doc.LastError().toStdString();
        EXPECT_EQ(saved(s.doc, "long-forms-again.vlt"), c.savedAs);
    }
}

// Cut before the camera and the count are whole, a file is no scene at all;
// cut later, it is a damaged one.
TEST(SceneFile, EveryTruncationOfAValidFileIsRefusedAtItsEnd) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    // Three spheres keep the file at 223 bytes, short enough to try every length, and still give
    // it a first sphere and more than one later tag.
    keepLast(s.doc, 3);
    const QByteArray whole = saved(s.doc, "three.vlt");
    ASSERT_EQ(whole.size(), 36 + 2 + 69 + 2 * 58);
    // Every length from 0 to 222; the whole file is left out, as it opens.
    for (int size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        const QString path = testsupport::writeTempFile("cut.vlt", whole.left(size));
        ScopedDoc cut;
        EXPECT_FALSE(cut.doc.OnOpenDocument(path));
        // 38 bytes hold the camera and a short count. Cut to 37 the file is no scene; cut to 38 it
        // announces three spheres and lacks them, so it is a damaged one.
        const QString expected =
            size < 36 + 2 ? QStringLiteral("The file \"%1\" is not a Veltrane scene.\nIt ends at byte %2, too soon for "
                                           "the camera and the sphere count that every scene begins with.")
                                .arg(path)
                                .arg(size)
                          : QStringLiteral("The file \"%1\" could not be opened: unexpected end of file at byte %2.")
                                .arg(path)
                                .arg(size);
        EXPECT_EQ(cut.doc.LastError(), expected);
        EXPECT_TRUE(cut.doc.m_sphereList.IsEmpty());
    }
}

// A scene read into a document that holds spheres already (the tool reads
// standard input this way) names its list anew: a picture or pick made of
// the old list no longer speaks for it.
TEST(SceneFile, AReadSceneGivesTheListANewGeneration) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    keepLast(s.doc, 2);
    QByteArray bytes = saved(s.doc, "two.vlt");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const std::uint64_t before = s.doc.Generation();
    // Serialize is called directly, without OnOpenDocument. The two spheres from the file
    // therefore join the two already there, which makes the four expected below.
    fw::Archive ar(fw::Archive::Mode::Load, buffer);
    s.doc.Serialize(ar);
    EXPECT_EQ(s.doc.m_sphereList.GetCount(), 4u) << "a read appends";
    EXPECT_NE(s.doc.Generation(), before);
}

// What a user may open by mistake, and scenes damaged later on: the report
// says whether the file is no scene at all or a damaged one.
TEST(SceneFile, AFileThatCannotBeASceneIsReportedAsNone) {
    const QByteArray sphere = body(1, 2, 3, 0.5, 0.5, 0.5, 1);
    const QByteArray first = kSphereClass + sphere;
    // A 1 x 1 PNG picture with a gamma chunk: its bytes 38 and 39 read as a reference back.
    const QByteArray png = hex(
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000467414d410000b18f0bfc6105"
        "0000000c49444154789c63606060000000040001f61738550000000049454e44ae426082");
    // %1 is the path and %2 the reason. Both forms are filled in the same way, so a case only has
    // to name the one it expects.
    const char* const kNotAScene = "The file \"%1\" is not a Veltrane scene.\n%2";
    const char* const kDamaged = "The file \"%1\" could not be opened: %2.";
    // The cases mark the line between the two reports. A file too short for camera and count, or
    // with a first object that is not a sphere, is no scene. If the first record is only cut
    // short, or names CSphere in another version, or if the fault comes later, the file is a
    // damaged scene. In a text or picture, bytes 36 and 37 are simply read as the count and byte
    // 38 as the first tag.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* form;
        // Holds the offset as part of its text, since the two forms put it in different places.
        const char* reason;
    } cases[] = {
        {"a PNG picture", png, kNotAScene, "At byte 38, where a scene's first sphere begins, it holds something else."},
        {"a short text file", "Lights, camera and fifty spheres\n", kNotAScene, "It ends at byte 33, too soon for the camera and the sphere count that every scene begins with."},
        {"a longer text file", "A list of things to do: buy milk, bake bread, call home.\n", kNotAScene,
         "At byte 38, where a scene's first sphere begins, it holds something else."},
        {"an empty file", QByteArray(), kNotAScene, "It ends at byte 0, too soon for the camera and the sphere count that every scene begins with."},
        {"the camera alone", kCamera, kNotAScene, "It ends at byte 36, too soon for the camera and the sphere count that every scene begins with."},
        {"a long count cut off", kCamera + hex("FFFF 0100"), kNotAScene, "It ends at byte 40, too soon for the camera and the sphere count that every scene begins with."},
        {"a first object of another class", kCamera + hex("0100 FFFF 0200 0A00") + "CTestShape" + sphere, kNotAScene,
         "At byte 38, where a scene's first sphere begins, it holds something else."},
        {"a null first object", kCamera + hex("0100 0000"), kNotAScene,
         "At byte 38, where a scene's first sphere begins, it holds something else."},
        // A scene, damaged: today's report.
        {"no sphere after the count", kCamera + hex("0100"), kDamaged, "unexpected end of file at byte 38"},
        {"cut inside the first class record", kCamera + hex("0100 FFFF 0200 07") , kDamaged,
         "unexpected end of file at byte 43"},
        {"a first sphere of another version", kCamera + hex("0100 FFFF 0300 0700") + "CSphere" + sphere, kDamaged,
         "unsupported version 3 of class CSphere (this program reads version 2) at byte 38"},
        {"a bad object later on", kCamera + hex("0200") + first + hex("0200"), kDamaged,
         "reference to earlier object 2 where a new CSphere was expected at byte 107"},
        {"another class later on", kCamera + hex("0200") + first + hex("FFFF 0200 0A00") + "CTestShape" + sphere,
         kDamaged, "object of class CTestShape where a new CSphere was expected at byte 107"},
        {"a count above the spheres", kCamera + hex("0200") + first, kDamaged, "unexpected end of file at byte 107"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = testsupport::writeTempFile("picture.vlt", c.bytes);
        ScopedDoc s;
        EXPECT_FALSE(s.doc.OnOpenDocument(path));
        EXPECT_EQ(s.doc.LastError(), QString(c.form).arg(path, c.reason));
        EXPECT_TRUE(s.doc.m_sphereList.IsEmpty());
    }
    // A scene with no sphere is a scene.
    const QString empty = testsupport::writeTempFile("empty-scene.vlt", kCamera + hex("0000"));
    // Both the short count 0000 and the end of the file right after it are in order, so the check
    // for a first object must not be made when none is announced.
    ScopedDoc s;
    EXPECT_TRUE(s.doc.OnOpenDocument(empty)) << s.doc.LastError().toStdString();
}

TEST(SceneFile, ACountOfFourBillionOverThreeSpheresFailsAtTheEndWithLittleMemory) {
    const QByteArray sphere = body(1, 2, 3, 0.5, 0.5, 0.5, 1);
    const QByteArray bytes = kCamera + hex("FFFF 00286BEE") + kSphereClass + sphere + kLaterSphere + sphere +
                             kLaterSphere + sphere;  // 4,000,000,000 announced
    const QString path = testsupport::writeTempFile("four-billion.vlt", bytes);
    ScopedDoc s;
    // Reset before watching begins, so the figures are those of this open alone.
    g_largestRequest = 0;
    g_totalRequested = 0;
    g_watching = true;
    // The result is kept in a variable and checked after watching has stopped, because the test
    // framework may allocate memory of its own when it reports.
    const bool opened = s.doc.OnOpenDocument(path);
    g_watching = false;
    EXPECT_FALSE(opened);
    // The three spheres present are read, and the missing fourth is noticed at the end of the
    // file, so the offset is the file's length.
    EXPECT_EQ(
        s.doc.LastError(),
        QString("The file \"%1\" could not be opened: unexpected end of file at byte %2.").arg(path).arg(bytes.size()));
    EXPECT_TRUE(s.doc.m_sphereList.IsEmpty());
    // The read buffer is the largest thing made; nothing was sized from the count.
    constexpr std::size_t kLittle = 2 * fw::Archive::kBufferSize;
    // Room for four billion pointers of 8 bytes would be 32 GB, so even one reservation made from
    // the count would go far past this limit.
    EXPECT_LE(g_largestRequest.load(), kLittle);
    // The total is bounded too, at four read buffers, so that many small requests cannot add up to
    // a large one unnoticed.
    EXPECT_LE(g_totalRequested.load(), 2 * kLittle);
}

}  // namespace
