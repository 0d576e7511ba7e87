#include "scenechecks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <bit>
#include <string_view>

#include "scene/veltranedoc.h"
#include "tools/jsonreader.h"
#include "tools/scenejson.h"

namespace scenefuzz {

namespace {

// A document emptied when it goes, as the framework does with its documents.
struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// One folder for the whole run: every input reuses the same few file names.
QString scratchPath(const char* name) {
    static const QTemporaryDir dir(QDir::tempPath() + "/veltrane-fuzz-XXXXXX");
    return dir.path() + "/" + name;
}

bool writeFile(const QString& path, std::span<const std::uint8_t> bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether two scenes hold the same camera and spheres, bit for bit (NaN
// payloads and the sign of zero included); what differs first otherwise.
std::string differenceBetween(const CVeltraneDoc& a, const CVeltraneDoc& b) {
    const float Camera::*const cameraFloats[] = {&Camera::transSpeed, &Camera::rotSpeed, &Camera::rotX,
                                                 &Camera::rotY,       &Camera::rotZ,     &Camera::transX,
                                                 &Camera::transY,     &Camera::transZ};
    for (const auto field : cameraFloats)
        if (std::bit_cast<std::uint32_t>(a.GetCamera().*field) != std::bit_cast<std::uint32_t>(b.GetCamera().*field))
            return "a camera value changed";
    if (a.m_bAxisY != b.m_bAxisY) return "the axis toggle changed";
    if (a.m_sphereList.GetCount() != b.m_sphereList.GetCount()) return "the number of spheres changed";
    const double CSphere::*const sphereValues[] = {&CSphere::m_x,     &CSphere::m_y,    &CSphere::m_z,
                                                   &CSphere::m_red,   &CSphere::m_green, &CSphere::m_blue,
                                                   &CSphere::m_radius};
    auto other = b.m_sphereList.begin();
    for (const CSphere* sphere : a.m_sphereList) {
        const CSphere* twin = *other++;
        for (const auto field : sphereValues)
            if (std::bit_cast<std::uint64_t>(sphere->*field) != std::bit_cast<std::uint64_t>(twin->*field))
                return "a sphere value changed";
    }
    return {};
}

// A message for a person must not carry control characters from the input
// onto a terminal: neither ASCII ones nor the C1 ones (U+0080 to U+009F,
// which some terminals obey), written as UTF-8. A line break is the
// message's own: a report's reason comes on its second line.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80, kC1Last = 0x9F;
bool printable(std::string_view message) {
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        if ((c < kFirstPrintable && c != '\n') || c == kDelete) return false;
        const auto next = i + 1 < message.size() ? static_cast<unsigned char>(message[i + 1]) : 0;
        if (c == kC1Lead && next >= kC1First && next <= kC1Last) return false;
    }
    return !message.empty();
}

// Saves the document, opens the file again and checks that the same scene
// came back and saves to the same bytes; `what` names the step in a report.
std::string checkRoundTrip(CVeltraneDoc& doc, const std::string& what) {
    const QString first = scratchPath("saved.vlt");
    if (!doc.OnSaveDocument(first)) return what + ": the scene could not be saved: " + doc.LastError().toStdString();
    ScopedDoc reopened;
    if (!reopened.doc.OnOpenDocument(first))
        return what + ": the saved scene does not open: " + reopened.doc.LastError().toStdString();
    if (std::string diff = differenceBetween(doc, reopened.doc); !diff.empty())
        return what + ": saved and opened again, " + diff;
    const QString second = scratchPath("saved-again.vlt");
    if (!reopened.doc.OnSaveDocument(second)) return what + ": the reopened scene could not be saved";
    if (readFile(first) != readFile(second)) return what + ": the same scene saved to different bytes";
    return {};
}

}  // namespace

std::string checkSceneFile(std::span<const std::uint8_t> bytes) {
    const QString path = scratchPath("input.vlt");
    if (!writeFile(path, bytes)) return "the input could not be written to a file";
    ScopedDoc s;
    if (!s.doc.OnOpenDocument(path)) {
        if (!s.doc.m_sphereList.IsEmpty()) return "a refused file left spheres in the document";
        if (!printable(s.doc.LastError().toStdString()))
            return "a refused file has no message, or one with control characters: " + s.doc.LastError().toStdString();
        if (s.doc.IsModified()) return "a refused file marked the document modified";
        return {};
    }
    if (s.doc.IsModified()) return "an opened file is marked modified";
    return checkRoundTrip(s.doc, "an opened file");
}

std::string checkSceneJson(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ScopedDoc s;
    try {
        sceneFromJson(text, s.doc);
    } catch (const JsonError& e) {
        if (!printable(e.what())) return std::string("a refused text has no message, or one with control characters: ") + e.what();
        return {};
    }
    // What `dump` prints reads back to the very same scene, and prints the same again.
    const std::string dumped = sceneToJson(s.doc);
    ScopedDoc again;
    try {
        sceneFromJson(dumped, again.doc);
    } catch (const JsonError& e) {
        return std::string("the dump of an accepted text is refused: ") + e.what();
    }
    if (std::string diff = differenceBetween(s.doc, again.doc); !diff.empty())
        return "dumped and read again, " + diff;
    if (sceneToJson(again.doc) != dumped) return "the same scene dumped to different texts";
    return checkRoundTrip(s.doc, "a scene made from JSON");
}

}  // namespace scenefuzz
