/*
 * Builds the starting inputs as named byte strings, in two ways. Valid scenes come from a live
 * document, moved through several states and written out by the program's archive or JSON writer
 * after each. Long-form and broken files are spliced by hand: a camera prefix cut from a real
 * empty file, then a count, tags and sphere bodies. Both builders reuse one document from seed to
 * seed, so the order of their steps decides what each seed holds.
 */
#include "seeds.h"

#include <QBuffer>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <iterator>
#include <limits>
#include <vector>

#include "core/archive.h"
#include "scene/veltranedoc.h"
#include "tools/scenejson.h"

namespace scenefuzz {

namespace {

// A document emptied when it goes, as the framework does with its documents.
struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// Skips the spaces, as fromHex ignores characters that are not hex digits: "0200 0700" gives four
// bytes. The conversion goes by length, so zero bytes survive.
std::string hex(const char* text) { return QByteArray::fromHex(text).toStdString(); }

// The file of a scene, written by the program's own writer.
std::string fileOf(CVeltraneDoc& doc) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    fw::Archive ar(fw::Archive::Mode::Store, buffer);
    doc.Serialize(ar);
    // Flushed before the bytes are copied out, as the archive itself ends only after the return
    // value is made.
    ar.Flush();
    return bytes.toStdString();
}

// Goes by the bit pattern, not the value, so the bytes are the same on any host: 1.0 gives 00 00
// 00 00 00 00 F0 3F.
std::string le(double v) {
    const auto bits = qToLittleEndian(std::bit_cast<std::uint64_t>(v));
    return std::string(reinterpret_cast<const char*>(&bits), sizeof bits);
}

// Seven doubles of 8 bytes, 56 in all, with no tag before them; the caller puts one in front.
std::string body(double x, double y, double z, double red, double green, double blue, double radius) {
    return le(x) + le(y) + le(z) + le(red) + le(green) + le(blue) + le(radius);
}

// A scene with every kind of value a double or float can hold that is not an
// ordinary number.
void fillWithSpecialValues(CVeltraneDoc& doc) {
    using D = std::numeric_limits<double>;
    using F = std::numeric_limits<float>;
    doc.SetDefaults();
    Camera camera;
    camera.transSpeed = -0.0f;
    camera.rotSpeed = F::infinity();
    camera.rotX = F::quiet_NaN();
    camera.rotY = -F::infinity();
    camera.rotZ = F::denorm_min();
    camera.axisY = -1;
    camera.transX = F::max();
    camera.transY = std::bit_cast<float>(0x7FA00001u);   // a signalling NaN with a payload
    // min() is the smallest positive normal number, so this is a tiny negative one; the most
    // negative is lowest(), used below.
    camera.transZ = -F::min();
    doc.SetCamera(camera);
    doc.AddSphere({-0.0, D::infinity(), -D::infinity(), D::quiet_NaN(), D::denorm_min(), 1e308, D::max()});
    // The NaN is given by its bits to fix its sign and payload, which quiet_NaN() leaves to the
    // library.
    doc.AddSphere({std::bit_cast<double>(0xFFF8DEADBEEF0000ull), -D::min(), D::lowest(), -1e308, 2.0, -1.0, -0.0});
}

// The scene's last three spheres alone, the camera as it is.
void keepLastThree(CVeltraneDoc& doc) {
    // Values are copied out first, because DeleteContents empties the list they are read from.
    std::vector<SphereValues> kept;
    for (const CSphere* sphere : doc.m_sphereList) kept.push_back(sphere->Values());
    // Of ten spheres the first seven go. With only two, min gives 2 and nothing is erased; a plain
    // 3 would step before begin().
    kept.erase(kept.begin(), kept.end() - std::min<std::ptrdiff_t>(3, std::ssize(kept)));
    doc.DeleteContents();
    for (const SphereValues& values : kept) doc.AddSphere(values);
}

}  // namespace

std::vector<Seed> sceneFileSeeds() {
    std::vector<Seed> seeds;
    ScopedDoc s;
    s.doc.OnNewDocument();
    seeds.push_back({"default.vlt", fileOf(s.doc)});
    keepLastThree(s.doc);
    const std::string three = fileOf(s.doc);
    seeds.push_back({"three.vlt", three});
    s.doc.DeleteContents();
    // With no spheres the file ends in its 16-bit count, so dropping two bytes below leaves the
    // prefix to which the handmade seeds add a count of their own.
    const std::string empty = fileOf(s.doc);
    seeds.push_back({"empty.vlt", empty});
    fillWithSpecialValues(s.doc);
    seeds.push_back({"special-values.vlt", fileOf(s.doc)});

    // The long forms a writer may use: a 32-bit count, a 32-bit class tag, the
    // class record given again.
    const std::string camera = empty.substr(0, empty.size() - 2);
    const std::string sphere = body(1, 2, 3, 0.5, 0.5, 0.5, 1);
    // A new-class tag (FFFF), schema 2 and name length 7, each 16 bits with the low byte first,
    // then the name and the first sphere's body.
    const std::string first = hex("FFFF 0200 0700") + "CSphere" + sphere;
    // FFFF announces a 32-bit count, here 2. The second sphere's tag 0180 is 0x8001: the top bit
    // marks a class already seen, the rest is its index, 1. The first sphere itself takes index 2.
    seeds.push_back({"long-count.vlt", camera + hex("FFFF 02000000") + first + hex("0180") + sphere});
    // FF7F (0x7FFF) announces a 32-bit tag, whose top bit marks the class: 0x80000001 means the
    // same as 0x8001.
    seeds.push_back({"long-class-tag.vlt", camera + hex("0200") + first + hex("FF7F 01000080") + sphere});
    seeds.push_back({"long-count-zero.vlt", camera + hex("FFFF 00000000")});
    seeds.push_back({"class-record-again.vlt", camera + hex("0200") + first + first});

    // What the loader refuses, one seed for each way.
    const struct {
        const char* name;
        // A std::string, since the bytes hold zeros at which a C string would end. Most entries
        // break one thing in an otherwise well-formed file: 00286BEE is 0xEE6B2800, a count of
        // 4,000,000,000 with one sphere behind it.
        std::string bytes;
    } refused[] = {
        {"refused-schema-1.vlt", camera + hex("0100 FFFF 0100 0700") + "CSphere" + sphere},
        {"refused-schema-3-later.vlt", camera + hex("0200") + first + hex("FFFF 0300 0700") + "CSphere" + sphere},
        {"refused-unknown-class.vlt", camera + hex("0100 FFFF 0200 0500") + "CCube" + sphere},
        {"refused-name-64.vlt", camera + hex("0100 FFFF 0200 4000") + std::string(64, 'C') + sphere},
        {"refused-null.vlt", camera + hex("0200") + first + hex("0000") + sphere},
        {"refused-reference.vlt", camera + hex("0200") + first + hex("0200")},
        {"refused-long-reference.vlt", camera + hex("0200") + first + hex("FF7F 02000000")},
        {"refused-class-before-any.vlt", camera + hex("0100 0180") + sphere},
        {"refused-class-of-object.vlt", camera + hex("0200") + first + hex("0280") + sphere},
        {"refused-long-class-of-nothing.vlt", camera + hex("0200") + first + hex("FF7F 09000080") + sphere},
        {"refused-class-index-0.vlt", camera + hex("0100 0080") + sphere},
        {"refused-class-index-0-later.vlt", camera + hex("0200") + first + hex("0080") + sphere},
        {"refused-long-class-index-0.vlt", camera + hex("0100 FF7F 00000080") + sphere},
        {"refused-long-class-index-0-later.vlt", camera + hex("0200") + first + hex("FF7F 00000080") + sphere},
        {"refused-long-class-index-largest.vlt", camera + hex("0200") + first + hex("FF7F FFFFFFFF") + sphere},
        {"refused-class-index-7FFE.vlt", camera + hex("0200") + first + hex("FEFF") + sphere},
        {"refused-long-reference-0.vlt", camera + hex("0200") + first + hex("FF7F 00000000")},
        {"refused-long-tag-cut.vlt", camera + hex("0200") + first + hex("FF7F 0100")},
        {"refused-count-65534.vlt", camera + hex("FEFF") + first + hex("0180") + sphere},
        {"refused-count-65535.vlt", camera + hex("FFFF FFFF0000") + first + hex("0180") + sphere},
        {"refused-count-65536.vlt", camera + hex("FFFF 00000100") + first + hex("0180") + sphere},
        {"refused-count-too-high.vlt", camera + hex("0300") + first + hex("0180") + sphere},
        {"refused-four-billion.vlt", camera + hex("FFFF 00286BEE") + first},
        {"refused-cut-in-body.vlt", three.substr(0, three.size() - 5)},
        {"refused-cut-in-camera.vlt", camera.substr(0, 20)},
    };
    for (const auto& r : refused) seeds.push_back({r.name, r.bytes});
    return seeds;
}

std::vector<Seed> sceneJsonSeeds() {
    std::vector<Seed> seeds;
    ScopedDoc s;
    s.doc.OnNewDocument();
    keepLastThree(s.doc);
    seeds.push_back({"three.json", sceneToJson(s.doc)});
    // Emptied before the next dump and before the special values, whose spheres are added to the
    // document.
    s.doc.DeleteContents();
    seeds.push_back({"empty.json", sceneToJson(s.doc)});
    fillWithSpecialValues(s.doc);
    seeds.push_back({"special-values.json", sceneToJson(s.doc)});

    const struct {
        const char* name;
        const char* text;
    } others[] = {
        {"nothing-given.json", "{}"},
        {"defaults-only.json", R"({"spheres": [{}, {"radius": 2}], "camera": {"axisY": 0}})"},
        {"escapes.json", R"({"camera": {"\u0072otX": 1e2, "rotY": -0, "rotZ": 1E-45}, "spheres": [{"x": "nan"}]})"},
        {"refused-unknown-member.json", R"({"camera": {}, "lights": []})"},
        {"refused-twice.json", R"({"camera": {"rotX": 1, "rotX": 2}})"},
        {"refused-out-of-range.json", R"({"camera": {"rotX": 1e39}, "spheres": [{"x": 1e309}]})"},
        {"refused-not-an-int.json", R"({"camera": {"axisY": 1.5}})"},
        {"refused-bad-nan.json", R"({"spheres": [{"x": "nan:0x7ff8"}]})"},
        {"refused-unclosed.json", R"({"spheres": [{"x": "1)"},
        {"refused-surrogate.json", R"({"spheres": [{"\ud83d": 1}]})"},
        {"refused-trailing.json", R"({} {})"},
        {"refused-escape-in-name.json", R"({"\u001b[2J\u009b": 1, "spheres": [{"\u007f": 0}]})"},
        {"refused-escape-in-value.json", R"({"camera": {"axisY": "\u001b]0;title\u0007"}})"},
    };
    for (const auto& o : others) seeds.push_back({o.name, o.text});
    return seeds;
}

}  // namespace scenefuzz
