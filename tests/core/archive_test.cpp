// The archive on its own: numbers bit for bit in little-endian order, counts
// in their two forms, chunked buffering, and the object envelope with its
// shared index counter, including the 32-bit class tags of large files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "testitems.h"

namespace {

/// A stored class with nothing of its own: its object ends with its name.
class TestEmpty : public fw::Object {
    FW_DECLARE_CLASS(TestEmpty)
public:
    void Serialize(fw::Archive&) override {}
};

/// An item that reports whatever class record it is given.
class NamedItem : public TestItem {
public:
    explicit NamedItem(const fw::RuntimeClass* record) : record_(record) {}
    const fw::RuntimeClass* GetRuntimeClass() const override { return record_; }

private:
    const fw::RuntimeClass* record_;
};

const std::string kName63(63, 'N');
const std::string kName64(64, 'N');
const fw::RuntimeClass kRecord63{kName63.c_str(), 1, nullptr, &fw::Object::classRecord};
const fw::RuntimeClass kRecord64{kName64.c_str(), 1, nullptr, &fw::Object::classRecord};
// A class a file may name but that cannot be made by name.
const fw::RuntimeClass kUnmade{"TestUnmade", 1, nullptr, &fw::Object::classRecord};
const fw::ClassRegistration kUnmadeRegistration{&kUnmade};

}  // namespace

FW_IMPLEMENT_SERIAL(TestEmpty, fw::Object, 1)

namespace {

template <class Fn>
QByteArray stored(Fn write) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    fw::Archive ar(fw::Archive::Mode::Store, buffer);
    write(ar);
    ar.Flush();
    return buffer.data();
}

// A loading archive over a copy of `bytes`; the buffer lives with it.
struct Loader {
    explicit Loader(const QByteArray& bytes) : data(bytes), buffer(&data) { buffer.open(QIODevice::ReadOnly); }
    QByteArray data;
    QBuffer buffer;
    fw::Archive ar{fw::Archive::Mode::Load, buffer};
};

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A memory device that notes how the archive uses it (how many reads and
// writes, the most one read asked for) and can fail part way: it takes or
// gives `limit` bytes in all, the last of them as part of a chunk, and then
// reports an error.
class CountingDevice : public QBuffer {
public:
    using QBuffer::QBuffer;
    int reads = 0;
    int writes = 0;
    qint64 largestRead = 0;
    qint64 limit = std::numeric_limits<qint64>::max();

protected:
    qint64 readData(char* data, qint64 size) override {
        ++reads;
        largestRead = std::max(largestRead, size);
        if (pos() >= limit) return fault();
        return QBuffer::readData(data, std::min(size, limit - pos()));
    }
    qint64 writeData(const char* data, qint64 size) override {
        ++writes;
        if (pos() >= limit) return fault();
        if (size <= limit - pos()) return QBuffer::writeData(data, size);
        // Part of the chunk, and the reason it stopped (a full disk says so).
        const qint64 part = QBuffer::writeData(data, limit - pos());
        fault();
        return part;
    }

private:
    qint64 fault() {
        setErrorString("the test device failed");
        return -1;
    }
};

// The message a loading archive gives for a tag, or "" if it reads an object.
std::string refusalOf(const QByteArray& bytes) {
    Loader in(bytes);
    try {
        std::unique_ptr<fw::Object> o(in.ar.ReadObject(&TestItem::classRecord));
        return "";
    } catch (const fw::ArchiveError& e) {
        return e.what();
    }
}

TEST(ArchiveNumbers, AreLittleEndianAndKeepEveryBit) {
    const float signallingNan = std::bit_cast<float>(0x7FA00001u);
    const float negativeNan = std::bit_cast<float>(0xFFC12345u);
    const double nanPayload = std::bit_cast<double>(0x7FF0000000000001ull);
    const double denormal = std::numeric_limits<double>::denorm_min();
    const QByteArray bytes = stored([&](fw::Archive& ar) {
        ar << 0.02f << -0.0f << signallingNan << negativeNan << std::numeric_limits<float>::infinity();
        ar << -100.0 << -0.0 << nanPayload << denormal << -std::numeric_limits<double>::infinity();
        ar << std::int32_t{-2} << std::uint32_t{0x01020304} << std::uint16_t{0xABCD};
    });
    EXPECT_EQ(bytes, hex("0AD7A33C 00000080 0100A07F 4523C1FF 0000807F"
                         "00000000000059C0 0000000000000080 010000000000F07F 0100000000000000 000000000000F0FF"
                         "FEFFFFFF 04030201 CDAB"));

    Loader in(bytes);
    float f[5];
    double d[5];
    std::int32_t i = 0;
    std::uint32_t u = 0;
    std::uint16_t s = 0;
    in.ar >> f[0] >> f[1] >> f[2] >> f[3] >> f[4] >> d[0] >> d[1] >> d[2] >> d[3] >> d[4] >> i >> u >> s;
    const float expectedF[] = {0.02f, -0.0f, signallingNan, negativeNan, std::numeric_limits<float>::infinity()};
    const double expectedD[] = {-100.0, -0.0, nanPayload, denormal, -std::numeric_limits<double>::infinity()};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f[k]), std::bit_cast<std::uint32_t>(expectedF[k])) << k;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(d[k]), std::bit_cast<std::uint64_t>(expectedD[k])) << k;
    }
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_EQ(s, 0xABCD);
}

TEST(ArchiveCounts, TakeSixteenBitsBelowFFFFAndTheLongFormFromThere) {
    const struct {
        std::uint32_t count;
        const char* bytes;
    } cases[] = {
        {0, "0000"},
        {50, "3200"},
        {0xFFFE, "FEFF"},
        {0xFFFF, "FFFF FFFF0000"},
        {70000, "FFFF 70110100"},
        {0xFFFFFFFF, "FFFF FFFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const QByteArray bytes = stored([&](fw::Archive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, hex(c.bytes));
        Loader in(bytes);
        EXPECT_EQ(in.ar.ReadCount(), c.count);
        EXPECT_EQ(in.ar.Position(), static_cast<std::uint64_t>(bytes.size()));
    }
}

TEST(ArchiveBuffering, ValuesStraddlingChunkBoundariesSurviveBothWays) {
    // A leading 16-bit value puts every later double across chunk edges.
    const std::size_t doubles = 3 * fw::Archive::kBufferSize / sizeof(double);
    const QByteArray bytes = stored([&](fw::Archive& ar) {
        ar << std::uint16_t{7};
        for (std::size_t k = 0; k < doubles; ++k) ar << static_cast<double>(k) * 0.5;
    });
    ASSERT_EQ(static_cast<std::size_t>(bytes.size()), 2 + doubles * sizeof(double));
    Loader in(bytes);
    std::uint16_t first = 0;
    in.ar >> first;
    EXPECT_EQ(first, 7);
    std::size_t wrong = 0;
    for (std::size_t k = 0; k < doubles; ++k) {
        double v = 0;
        in.ar >> v;
        if (v != static_cast<double>(k) * 0.5) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    double past = 0;
    EXPECT_THROW(in.ar >> past, fw::ArchiveError);
}

TEST(ArchiveErrors, CarryTheOffsetAndAPlainReason) {
    Loader in(hex("010203"));
    std::uint16_t a = 0;
    std::uint32_t b = 0;
    in.ar >> a;
    try {
        in.ar >> b;
        FAIL() << "read past the end";
    } catch (const fw::ArchiveError& e) {
        EXPECT_EQ(e.offset(), 3u);
        EXPECT_EQ(e.reason(), "unexpected end of file");
        EXPECT_STREQ(e.what(), "unexpected end of file at byte 3");
    }
}

// The buffer follows the data: a small file costs no large buffer, and a
// large store goes out in a few large writes, not many small ones.
TEST(ArchiveBuffering, ALoadBufferIsNoLargerThanTheFileAndAStoreWritesInLargeChunks) {
    for (const int size : {10, 1000, 100000}) {
        SCOPED_TRACE(size);
        QByteArray data(size, '\x01');
        CountingDevice device(&data);
        device.open(QIODevice::ReadOnly);
        fw::Archive ar(fw::Archive::Mode::Load, device);
        std::uint16_t v = 0;
        ar >> v;
        EXPECT_EQ(v, 0x0101);
        EXPECT_LE(device.largestRead, std::max(size, 64));
    }

    constexpr std::size_t kValues = 4 * fw::Archive::kBufferSize / sizeof(std::uint32_t);
    CountingDevice device;
    device.open(QIODevice::WriteOnly);
    {
        fw::Archive ar(fw::Archive::Mode::Store, device);
        for (std::size_t k = 0; k < kValues; ++k) ar << static_cast<std::uint32_t>(k);
        ar.Flush();
    }
    ASSERT_EQ(static_cast<std::size_t>(device.data().size()), kValues * sizeof(std::uint32_t));
    EXPECT_LE(device.writes, 5);
}

// Class names are the only values that may straddle two chunks (numbers
// never do): a name cut at every place by the chunk boundary is written in
// two writes and read back whole.
TEST(ArchiveBuffering, AClassNameCutByTheChunkBoundaryAnywhereSurvivesBothWays) {
    constexpr std::size_t kChunk = fw::Archive::kBufferSize;
    for (std::size_t before = 0; before <= 9; ++before) {  // bytes of the name in the first chunk
        SCOPED_TRACE(before);
        // The second object's name starts `before` bytes ahead of the boundary;
        // the first object (18 or 19 bytes) sets the parity.
        TestItem item;
        TestOther other;
        item.value = 11;
        other.value = 22;
        const bool otherFirst = before % 2 == 1;
        fw::Object& first = otherFirst ? static_cast<fw::Object&>(other) : item;
        fw::Object& second = otherFirst ? static_cast<fw::Object&>(item) : other;
        const std::size_t firstSize = otherFirst ? 19 : 18;
        const std::size_t secondSize = otherFirst ? 18 : 19;
        const std::size_t fill = (kChunk - before - firstSize - 6) / 2;  // 16-bit values between them
        ASSERT_EQ(firstSize + 2 * fill + 6, kChunk - before);

        QByteArray data;
        CountingDevice out(&data);
        out.open(QIODevice::WriteOnly);
        {
            fw::Archive ar(fw::Archive::Mode::Store, out);
            ar.WriteObject(first);
            for (std::size_t k = 0; k < fill; ++k) ar << static_cast<std::uint16_t>(k);
            ar.WriteObject(second);
            ar.Flush();
        }
        ASSERT_EQ(static_cast<std::size_t>(data.size()), firstSize + 2 * fill + secondSize);
        EXPECT_EQ(out.writes, 2);

        Loader in(data);
        std::unique_ptr<fw::Object> a(in.ar.ReadObject(first.GetRuntimeClass()));
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < fill; ++k) {
            std::uint16_t v = 0;
            in.ar >> v;
            wrong += v != static_cast<std::uint16_t>(k);
        }
        EXPECT_EQ(wrong, 0u);
        std::unique_ptr<fw::Object> b(in.ar.ReadObject(second.GetRuntimeClass()));
        EXPECT_EQ(static_cast<TestItem*>(a.get())->value, otherFirst ? 22 : 11);
        EXPECT_EQ(static_cast<TestItem*>(b.get())->value, otherFirst ? 11 : 22);
        EXPECT_EQ(in.ar.Position(), static_cast<std::uint64_t>(data.size()));
    }
}

// The last chunk of a store may hold a single byte: Flush writes it too.
// A flush with nothing buffered asks nothing of the device: flushing again,
// or once the device takes no more writes, is no failure.
TEST(ArchiveBuffering, AFlushWithNothingBufferedLeavesTheDeviceAlone) {
    CountingDevice device;
    device.open(QIODevice::WriteOnly);
    fw::Archive ar(fw::Archive::Mode::Store, device);
    ar.Flush();
    EXPECT_EQ(device.writes, 0);
    ar << std::int32_t{7};
    ar.Flush();
    EXPECT_EQ(device.writes, 1);
    device.close();
    device.open(QIODevice::ReadOnly);
    EXPECT_NO_THROW(ar.Flush());
    EXPECT_EQ(device.data(), hex("07000000"));
}

TEST(ArchiveBuffering, AStoreEndingOneByteIntoAChunkWritesThatByte) {
    constexpr std::size_t kChunk = fw::Archive::kBufferSize;
    constexpr std::size_t kRecord = 6 + 9;  // tag, schema, length, "TestEmpty"
    constexpr std::size_t kFill = (kChunk + 1 - kRecord) / 2;
    static_assert(2 * kFill + kRecord == kChunk + 1);
    TestEmpty empty;
    const QByteArray bytes = stored([&](fw::Archive& ar) {
        for (std::size_t k = 0; k < kFill; ++k) ar << std::uint16_t{0x0101};
        ar.WriteObject(empty);
    });
    ASSERT_EQ(static_cast<std::size_t>(bytes.size()), kChunk + 1);
    EXPECT_TRUE(bytes.endsWith("TestEmpty"));
}

// A device that takes part of a chunk and then fails, or fails to give more:
// the error names the device's reason and the byte where it stopped.
TEST(ArchiveErrors, ADeviceFailingPartWayIsReportedAtTheByteItStopped) {
    constexpr qint64 kChunk = fw::Archive::kBufferSize;
    for (const qint64 limit : {qint64{0}, qint64{1}, qint64{1000}, kChunk, kChunk + 5}) {
        SCOPED_TRACE(limit);
        QByteArray data;
        CountingDevice out(&data);
        out.limit = limit;
        out.open(QIODevice::WriteOnly);
        std::string what;
        try {
            fw::Archive ar(fw::Archive::Mode::Store, out);
            for (qint64 k = 0; k < kChunk; ++k) ar << static_cast<std::uint32_t>(k);
            ar.Flush();
        } catch (const fw::ArchiveError& e) {
            what = e.what();
        }
        EXPECT_EQ(what, "the test device failed at byte " + std::to_string(limit));
    }
    for (const qint64 limit : {qint64{0}, qint64{10}, qint64{1001}}) {
        SCOPED_TRACE(limit);
        QByteArray data(4000, '\0');
        CountingDevice device(&data);
        device.limit = limit;
        device.open(QIODevice::ReadOnly);
        fw::Archive ar(fw::Archive::Mode::Load, device);
        std::string what;
        try {
            for (int k = 0; k < 1000; ++k) {
                std::uint32_t v = 0;
                ar >> v;
            }
        } catch (const fw::ArchiveError& e) {
            what = e.what();
        }
        EXPECT_EQ(what, "the test device failed at byte " + std::to_string(limit));
    }
}

// A class name the program does not know is shown as text where it is
// printable ASCII (space to tilde) and as \xNN elsewhere, so a damaged file
// cannot put control characters on a terminal.
TEST(ArchiveErrors, UnknownClassNamesShowOnlyPrintableCharactersAsThemselves) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"space and tilde", QByteArray("A ~B"), "A ~B"},
        {"below space", QByteArray("A\x1F" "B"), "A\\x1FB"},
        {"delete", QByteArray("A\x7F" "B"), "A\\x7FB"},
        {"above delete", QByteArray("A\x80\xFF"), "A\\x80\\xFF"},
        {"backslash", QByteArray("A\\B"), "A\\x5CB"},
        {"nul", QByteArray("A\0B", 3), "A\\x00B"},
        {"63 bytes, the longest", QByteArray::fromStdString(kName63), kName63.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = hex("FFFF 0400");
        const auto size = static_cast<std::uint16_t>(c.bytes.size());
        bytes.append(static_cast<char>(size & 0xFF)).append(static_cast<char>(size >> 8)).append(c.bytes);
        EXPECT_EQ(refusalOf(bytes), std::string("unknown object class \"") + c.shown + "\" at byte 0");
    }
}

// Class index 0 is null, and an index is a class only once its record was
// read: such tags are refused before anything is made of them.
TEST(ArchiveObjects, ClassTagsNamingNoClassReadSoFarAreRefused) {
    const QByteArray item = hex("FFFF 0400 0800 546573744974656D 05000000");  // class 1, object 2
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"class 0 first", hex("0080 05000000"), "class index 0 names no class at byte 0"},
        {"long class 0 first", hex("FF7F 00000080 05000000"), "class index 0 names no class at byte 0"},
        {"class 1 first", hex("0180 05000000"), "class index 1 names no class at byte 0"},
        {"class 0 after a class", item + hex("0080 05000000"), "class index 0 names no class at byte 18"},
        {"long class 0 after a class", item + hex("FF7F 00000080 05000000"),
         "class index 0 names no class at byte 18"},
        {"an object's index as a class", item + hex("0280 05000000"), "class index 2 names no class at byte 18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loader in(c.bytes);
        std::string message;
        try {
            if (c.bytes.startsWith(item)) delete in.ar.ReadObject(&TestItem::classRecord);
            std::unique_ptr<fw::Object> o(in.ar.ReadObject(&TestItem::classRecord));
        } catch (const fw::ArchiveError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

// What a storing archive refuses before writing a byte of it, and what a
// loading one refuses to make.
TEST(ArchiveObjects, ClassesThatCannotBeStoredOrMadeAreRefused) {
    TestItemDoc doc;
    NamedItem longest(&kRecord63), tooLong(&kRecord64);
    const struct {
        const char* name;
        fw::Object* object;
        std::string message;  // "" when stored
    } cases[] = {
        {"a document", &doc, "class Document cannot be stored at byte 0"},
        {"a name of 63 bytes", &longest, ""},
        {"a name of 64 bytes", &tooLong, "class name " + kName64 + " is too long to store at byte 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        std::string message;
        try {
            fw::Archive ar(fw::Archive::Mode::Store, buffer);
            ar.WriteObject(*c.object);
            ar.Flush();
        } catch (const fw::ArchiveError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
        if (c.message.empty())
            EXPECT_EQ(buffer.data(), hex("FFFF 0100 3F00") + QByteArray::fromStdString(kName63) + hex("00000000"));
        else
            EXPECT_TRUE(buffer.data().isEmpty());
    }

    Loader in(hex("FFFF 0100 0A00") + "TestUnmade" + hex("00000000"));
    try {
        delete in.ar.ReadObject(&kUnmade);
        FAIL() << "made an object of a class without a maker";
    } catch (const fw::ArchiveError& e) {
        EXPECT_STREQ(e.what(), "class TestUnmade cannot be made at byte 0");
    }
}

// Index 0x7FFF itself would read as 0xFFFF, a new class, in a short tag: the
// class that gets it is named by a long tag from its second object on.
TEST(ArchiveObjects, TheClassIndexed7FFFIsNamedByALongTag) {
    constexpr int kItems = 0x7FFF - 2;  // class 1 and objects 2 .. 0x7FFE
    std::vector<TestItem> items(kItems);
    TestOther first, second;
    second.value = 5;
    const QByteArray bytes = stored([&](fw::Archive& ar) {
        for (auto& item : items) ar.WriteObject(item);
        ar.WriteObject(first);   // class 0x7FFF
        ar.WriteObject(second);  // an object of class 0x7FFF
    });
    EXPECT_EQ(bytes.right(10), hex("FF7F FF7F0080 05000000"));
    Loader in(bytes);
    for (int k = 0; k < kItems; ++k) delete in.ar.ReadObject(&TestItem::classRecord);
    delete in.ar.ReadObject(&TestOther::classRecord);
    std::unique_ptr<fw::Object> last(in.ar.ReadObject(&TestOther::classRecord));
    EXPECT_EQ(static_cast<TestOther*>(last.get())->value, 5);
}

// Class 0x7FFF's short tag would be 0x8000 | 0x7FFF, the new-class tag: a
// new class met where another object of class 0x7FFF could come is that new
// class, and refused where the reader expects class 0x7FFF.
TEST(ArchiveObjects, ANewClassAfterTheClassIndexed7FFFIsNotTakenForIt) {
    constexpr int kItems = 0x7FFF - 2;  // class 1 and objects 2 .. 0x7FFE
    std::vector<TestItem> items(kItems);
    TestOther first, second;
    TestEmpty empty;
    const QByteArray bytes = stored([&](fw::Archive& ar) {
        for (auto& item : items) ar.WriteObject(item);
        ar.WriteObject(first);   // class 0x7FFF
        ar.WriteObject(second);  // named by its long tag: the class last met
        ar.WriteObject(empty);   // a new class
    });
    const struct {
        const fw::RuntimeClass* expected;
        std::string refusal;  // empty: read
    } cases[] = {
        {&TestOther::classRecord, "object of class TestEmpty where a new TestOther was expected"},
        {&TestEmpty::classRecord, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected->name);
        Loader in(bytes);
        for (int k = 0; k < kItems; ++k) delete in.ar.ReadObject(&TestItem::classRecord);
        delete in.ar.ReadObject(&TestOther::classRecord);
        delete in.ar.ReadObject(&TestOther::classRecord);
        try {
            std::unique_ptr<fw::Object> last(in.ar.ReadObject(c.expected));
            EXPECT_EQ(c.refusal, "");
            EXPECT_EQ(last->GetRuntimeClass(), &TestEmpty::classRecord);
            EXPECT_EQ(in.ar.Position(), static_cast<std::uint64_t>(bytes.size()));
        } catch (const fw::ArchiveError& e) {
            EXPECT_NE(c.refusal, "");
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

TEST(ArchiveObjects, ShareOneIndexCounterBetweenClassesAndObjects) {
    TestItem a, b;
    TestOther c, d;
    a.value = 1;
    b.value = 2;
    c.value = 3;
    d.value = 4;
    const QByteArray bytes = stored([&](fw::Archive& ar) {
        for (fw::Object* o : std::initializer_list<fw::Object*>{&a, &b, &c, &d, &a}) ar.WriteObject(*o);
    });
    // TestItem is class 1, a is 2, b is 3, TestOther is 4, c is 5, d is 6;
    // the same object given again is stored as a new one.
    EXPECT_EQ(bytes, hex("FFFF 0400 0800 546573744974656D 01000000"
                         "0180 02000000"
                         "FFFF 0900 0900 546573744F74686572 03000000"
                         "0480 04000000"
                         "0180 01000000"));
    Loader in(bytes);
    const fw::RuntimeClass* classes[] = {&TestItem::classRecord, &TestItem::classRecord, &TestOther::classRecord,
                                         &TestOther::classRecord, &TestItem::classRecord};
    const std::int32_t values[] = {1, 2, 3, 4, 1};
    for (int k = 0; k < 5; ++k) {
        std::unique_ptr<fw::Object> o(in.ar.ReadObject(classes[k]));
        ASSERT_EQ(o->GetRuntimeClass(), classes[k]);
        EXPECT_EQ(static_cast<TestItem*>(o.get())->value, values[k]);
    }
}

TEST(ArchiveObjects, ClassesIndexedFrom7FFFOnAreNamedByThirtyTwoBitTags) {
    // 40,000 items push the counter past 0x7FFF before TestOther is first
    // written, so its later objects need the long class tag.
    constexpr int kItems = 40000;
    std::vector<TestItem> items(kItems);
    TestOther first, second;
    second.value = 77;
    const QByteArray bytes = stored([&](fw::Archive& ar) {
        for (auto& item : items) ar.WriteObject(item);
        ar.WriteObject(first);
        ar.WriteObject(second);
    });
    const std::uint32_t otherIndex = 1 + kItems + 1;  // after class 1 and 40,000 objects
    QByteArray tail = hex("FF7F");
    const std::uint32_t bigTag = 0x80000000u | otherIndex;
    tail.append(reinterpret_cast<const char*>(&bigTag), 4);  // the test machine is little-endian too
    tail += hex("4D000000");
    EXPECT_EQ(bytes.right(tail.size()), tail);

    Loader in(bytes);
    for (int k = 0; k < kItems + 1; ++k)
        delete in.ar.ReadObject(k < kItems ? &TestItem::classRecord : &TestOther::classRecord);
    std::unique_ptr<fw::Object> last(in.ar.ReadObject(&TestOther::classRecord));
    EXPECT_EQ(static_cast<TestOther*>(last.get())->value, 77);
}

// Every form a tag before an object can take, as the reader meets it after a
// TestItem (class 1) and one object of it (2): what is read, or the refusal.
// Class index 0 is the null object's, never a class: a reader that took it
// for one would go through a null class.
TEST(ArchiveObjects, EveryTagFormIsReadOrRefusedWithItsReason) {
    const QByteArray start = hex("FFFF 0400 0800 546573744974656D 01000000");  // class 1, object 2
    const struct {
        const char* name;
        QByteArray prefix;  // before the tag: nothing, or the class and an object
        const char* tag;
        const char* refusal;  // empty: an item of value 7 is read
    } cases[] = {
        {"class tag 0x8000 | 1", start, "0180", ""},
        {"big class tag naming class 1", start, "FF7F 01000080", ""},
        {"new class record of a known class", start, "FFFF 0400 0800 546573744974656D", ""},
        {"null", start, "0000", "null object where a new TestItem was expected"},
        {"class index 0 first of all", {}, "0080", "class index 0 names no class"},
        {"class index 0 after a class", start, "0080", "class index 0 names no class"},
        {"big class tag of index 0 first of all", {}, "FF7F 00000080", "class index 0 names no class"},
        {"big class tag of index 0 after a class", start, "FF7F 00000080", "class index 0 names no class"},
        {"big class tag naming an object", start, "FF7F 02000080", "class index 2 names no class"},
        {"big class tag of the largest index", start, "FF7F FFFFFFFF", "class index 2147483647 names no class"},
        {"class tag of the largest 16-bit index", start, "FEFF", "class index 32766 names no class"},
        {"reference back", start, "0200", "reference to earlier object 2 where a new TestItem was expected"},
        {"reference back to 0x7FFE", start, "FE7F", "reference to earlier object 32766 where a new TestItem was expected"},
        {"big reference back", start, "FF7F 02000000", "reference to earlier object 2 where a new TestItem was expected"},
        {"big reference to object 0", start, "FF7F 00000000",
         "reference to earlier object 0 where a new TestItem was expected"},
        {"big tag cut short", start, "FF7F 0100", "unexpected end of file"},  // and nothing after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool cutShort = std::string(c.refusal) == "unexpected end of file";
        Loader in(c.prefix + hex(c.tag) + (cutShort ? QByteArray() : hex("07000000")));
        if (!c.prefix.isEmpty()) delete in.ar.ReadObject(&TestItem::classRecord);
        const std::uint64_t tagAt = in.ar.Position();
        try {
            std::unique_ptr<fw::Object> o(in.ar.ReadObject(&TestItem::classRecord));
            EXPECT_STREQ(c.refusal, "") << "read, not refused";
            ASSERT_EQ(o->GetRuntimeClass(), &TestItem::classRecord);
            EXPECT_EQ(static_cast<TestItem*>(o.get())->value, 7);
        } catch (const fw::ArchiveError& e) {
            EXPECT_EQ(e.reason(), c.refusal);
            EXPECT_EQ(e.offset(), cutShort ? static_cast<std::uint64_t>(in.data.size()) : tagAt);
        }
    }
}

// The writer names a known class in 16 bits while 0x8000 | index fits below
// the new-class tag 0xFFFF, and from index 0x7FFF on in 32 bits.
TEST(ArchiveObjects, TheClassTagTakesItsLongFormExactlyFromIndex7FFF) {
    const struct {
        std::uint32_t classIndex;
        const char* tag;
    } cases[] = {{0x7FFE, "FEFF"}, {0x7FFF, "FF7F FF7F0080"}, {0x8000, "FF7F 00800080"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classIndex);
        // TestItem is class 1, its objects 2 and on: TestOther takes the index after them.
        std::vector<TestItem> items(c.classIndex - 2);
        TestOther first, second;
        second.value = 9;
        const QByteArray bytes = stored([&](fw::Archive& ar) {
            for (auto& item : items) ar.WriteObject(item);
            ar.WriteObject(first);
            ar.WriteObject(second);
        });
        EXPECT_EQ(bytes.right(hex(c.tag).size() + 4), hex(c.tag) + hex("09000000"));
        Loader in(bytes);
        for (std::size_t k = 0; k < items.size(); ++k) delete in.ar.ReadObject(&TestItem::classRecord);
        delete in.ar.ReadObject(&TestOther::classRecord);
        std::unique_ptr<fw::Object> last(in.ar.ReadObject(&TestOther::classRecord));
        EXPECT_EQ(static_cast<TestOther*>(last.get())->value, 9);
        EXPECT_EQ(in.ar.Position(), static_cast<std::uint64_t>(bytes.size()));
    }
}

TEST(ArchiveObjects, ObjectListsStoreTheCountThenEachElementAndLoadInOrder) {
    fw::TypedPtrList<TestItem> list;
    TestItem items[3];
    for (int k = 0; k < 3; ++k) {
        items[k].value = 10 * k;
        list.AddTail(&items[k]);
    }
    const QByteArray bytes = stored([&](fw::Archive& ar) { fw::SerializeObjectList(ar, list); });
    EXPECT_EQ(bytes, hex("0300 FFFF 0400 0800 546573744974656D 00000000 0180 0A000000 0180 14000000"));

    Loader in(bytes);
    fw::TypedPtrList<TestItem> loaded;
    fw::SerializeObjectList(in.ar, loaded);
    ASSERT_EQ(loaded.GetCount(), 3u);
    int k = 0;
    for (TestItem* item : loaded) EXPECT_EQ(item->value, 10 * k++);
    while (!loaded.IsEmpty()) delete loaded.RemoveHead();
}

TEST(ArchiveObjects, ObjectListsKeepWhatWasReadWhenTheFileFailsPartWay) {
    // Count 3, one good element, then a null: the owner finds the first
    // element in the list to delete it.
    Loader in(hex("0300 FFFF 0400 0800 546573744974656D 05000000 0000"));
    fw::TypedPtrList<TestItem> loaded;
    EXPECT_THROW(fw::SerializeObjectList(in.ar, loaded), fw::ArchiveError);
    ASSERT_EQ(loaded.GetCount(), 1u);
    EXPECT_EQ(loaded.GetHead()->value, 5);
    delete loaded.RemoveHead();
}

}  // namespace
