/*
 * Writes a scene out as JSON text and fills a document from such text. Two tables of names and
 * member pointers, one for the camera and one for a sphere, drive both directions, so a value's
 * name and place are set once. On reading, sceneFromJson resets the document and hands each
 * top-level member to readCamera or readSpheres, which look up the key with fieldFor and then
 * convert the number with valueOf. They share one JsonReader, so the calls must follow the order
 * of the text.
 */
#include "scenejson.h"

#include <iterator>

#include "exactnumber.h"
#include "jsonreader.h"
#include "scene/veltranedoc.h"

namespace {
const char* const kCameraKey = "camera";
const char* const kSpheresKey = "spheres";

// The camera values in file order; exactly one of the two members is set.
struct CameraField {
    const char* name;
    float Camera::*real;
    std::int32_t Camera::*whole;
};
// The row order is the order of the output; reading accepts the names in any order.
const CameraField kCameraFields[] = {
    {"transSpeed", &Camera::transSpeed, nullptr},
    {"rotSpeed", &Camera::rotSpeed, nullptr},
    {"rotX", &Camera::rotX, nullptr},
    {"rotY", &Camera::rotY, nullptr},
    {"rotZ", &Camera::rotZ, nullptr},
    {"axisY", nullptr, &Camera::axisY},
    {"transX", &Camera::transX, nullptr},
    {"transY", &Camera::transY, nullptr},
    {"transZ", &Camera::transZ, nullptr},
};

struct SphereField {
    const char* name;
    double SphereValues::*value;
};
const SphereField kSphereFields[] = {
    {"x", &SphereValues::x},         {"y", &SphereValues::y},       {"z", &SphereValues::z},
    {"red", &SphereValues::red},     {"green", &SphereValues::green}, {"blue", &SphereValues::blue},
    {"radius", &SphereValues::radius},
};

template <class Field, std::size_t N>
std::string namesOf(const Field (&fields)[N]) {
    std::string names;
    for (const Field& f : fields) names += (names.empty() ? "" : ", ") + std::string(f.name);
    return names;
}

// Finds `key` among the fields, refusing unknown and repeated names.
template <class Field, std::size_t N>
const Field& fieldFor(JsonReader& in, const std::string& key, const Field (&fields)[N], bool (&seen)[N],
                      const char* what) {
    // The index into the table is also the index into `seen`, so both arrays must have the same
    // length, which N enforces.
    for (std::size_t i = 0; i < N; ++i) {
        if (key != fields[i].name) continue;
        if (seen[i]) in.failAtKey(std::string(what) + " value \"" + key + "\" is given twice");
        seen[i] = true;
        return fields[i];
    }
    // The function has no field to return here, so it relies on failAtKey not coming back.
    in.failAtKey(std::string("unknown ") + what + " value \"" + key + "\" (known: " + namesOf(fields) + ")");
}

template <class T>
T valueOf(JsonReader& in, std::optional<T> (*convert)(const JsonScalar&, std::string*), const std::string& key) {
    std::string why;
    const std::optional<T> value = convert(in.readScalar(), &why);
    if (!value) in.failAtValue("\"" + key + "\": " + why);
    return *value;
}

void readCamera(JsonReader& in, CVeltraneDoc& doc) {
    bool seen[std::size(kCameraFields)] = {};
    in.beginObject();
    std::string key;
    while (in.nextMember(&key)) {
        const CameraField& field = fieldFor(in, key, kCameraFields, seen, "camera");
        // Works on a copy and stores it after each value, so values read before an error stay in
        // the document.
        Camera camera = doc.GetCamera();
        if (field.real)
            camera.*field.real = valueOf(in, exactnumber::toFloat, key);
        else
            camera.*field.whole = valueOf(in, exactnumber::toInt32, key);
        doc.SetCamera(camera);
    }
}

void readSpheres(JsonReader& in, CVeltraneDoc& doc) {
    in.beginArray();
    while (in.nextElement()) {
        // A value not given: the centre at the origin, the colour and radius the new scene's.
        SphereValues values{0.0, 0.0, 0.0, doc.m_defRed, doc.m_defGreen, doc.m_defBlue, doc.m_defRadius};
        // Starts afresh for each sphere, since the same names come again in the next one.
        bool seen[std::size(kSphereFields)] = {};
        in.beginObject();
        std::string key;
        while (in.nextMember(&key)) {
            const SphereField& field = fieldFor(in, key, kSphereFields, seen, "sphere");
            values.*field.value = valueOf(in, exactnumber::toDouble, key);
        }
        // Added only once its object has been read to the end, so a sphere with a faulty value
        // never enters the list, while those before it remain.
        doc.AddSphere(values);
    }
}
}  // namespace

std::string sceneToJson(const CVeltraneDoc& doc) {
    std::string out = "{\n  \"";
    out += kCameraKey;
    out += "\": {";
    bool first = true;
    for (const CameraField& f : kCameraFields) {
        out += first ? "\n    \"" : ",\n    \"";
        first = false;
        out += f.name;
        out += "\": ";
        // Tests which member pointer is set, as applying the null one would be undefined.
        out += f.real ? exactnumber::toJson(doc.GetCamera().*f.real) : std::to_string(doc.GetCamera().*f.whole);
    }
    out += "\n  },\n  \"";
    out += kSpheresKey;
    out += "\": [";
    first = true;
    for (const CSphere* sphere : doc.m_sphereList) {
        const SphereValues values = sphere->Values();
        out += first ? "\n    {" : ",\n    {";
        first = false;
        bool firstValue = true;
        for (const SphereField& f : kSphereFields) {
            out += firstValue ? "\"" : ", \"";
            firstValue = false;
            out += f.name;
            out += "\": ";
            out += exactnumber::toJson(values.*f.value);
        }
        out += "}";
    }
    // An empty list closes on the same line, as "spheres": [].
    out += doc.m_sphereList.IsEmpty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

void sceneFromJson(std::string_view text, CVeltraneDoc& doc) {
    // Must come before any reading: readCamera changes only the values named in the text, so the
    // others keep what is set here.
    doc.SetDefaults();
    JsonReader in(text);
    in.beginObject();
    bool seenCamera = false, seenSpheres = false;
    std::string key;
    while (in.nextMember(&key)) {
        // A repeated key fails this test and falls through to the "given twice" branch.
        if (key == kCameraKey && !seenCamera) {
            seenCamera = true;
            readCamera(in, doc);
        } else if (key == kSpheresKey && !seenSpheres) {
            seenSpheres = true;
            readSpheres(in, doc);
        } else if (key == kCameraKey || key == kSpheresKey) {
            in.failAtKey("\"" + key + "\" is given twice");
        } else {
            in.failAtKey("unknown member \"" + key + "\" (known: camera, spheres)");
        }
    }
    in.expectEnd();
}
