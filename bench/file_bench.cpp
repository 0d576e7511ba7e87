// File benchmark: open and save of a scene of 1,000,000 spheres through the
// program's own document code, against the floor of reading (writing) the
// same bytes in one go and decoding (encoding) them into (from) one flat
// array; and the resident memory of the opened scene.
//
//   file_bench [--quick]             the open, save and memory rows
//   file_bench --memory FILE COUNT   (run by the above in a fresh process)
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "scene/veltranedoc.h"

namespace {

constexpr int kSpheres = 1000000;
constexpr int kQuickSpheres = 100000;
constexpr int kRepeats = 7;
constexpr int kQuickRepeats = 3;
constexpr double kGoalRatio = 3.0;
constexpr double kGoalBytesPerSphere = 160.0;
constexpr double kMilli = 1e3;

// The layout of a scene file, for the floor's own reader and writer.
constexpr std::size_t kCameraBytes = 36;
constexpr std::uint16_t kBigCount = 0xFFFF;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kSphereSchema = 2;
constexpr char kSphereClass[] = "CSphere";
constexpr std::uint16_t kFirstClassTag = 0x8001;
constexpr int kValuesPerSphere = 7;

struct FlatSphere {
    double values[kValuesPerSphere];
};
struct FlatScene {
    unsigned char camera[kCameraBytes];
    std::vector<FlatSphere> spheres;
};

template <class T>
void put(std::vector<char>& out, T v) {
    const std::size_t at = out.size();
    out.resize(at + sizeof v);
    std::memcpy(out.data() + at, &v, sizeof v);
}

// Reads the file in chunks into one buffer, as a streaming reader does, and
// decodes each sphere straight into the flat array; false on any surprise.
class FloorReader {
public:
    explicit FloorReader(int fd) : fd_(fd), buffer_(kChunk) {}

    // Makes `n` bytes available at data(), or returns false at the end.
    bool need(std::size_t n) {
        if (end_ - cur_ >= n) return true;
        const std::size_t left = end_ - cur_;
        std::memmove(buffer_.data(), buffer_.data() + cur_, left);
        cur_ = 0;
        end_ = left;
        while (end_ < n) {
            const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
            if (got <= 0) return false;
            end_ += static_cast<std::size_t>(got);
        }
        return true;
    }
    const char* take(std::size_t n) {
        const char* p = buffer_.data() + cur_;
        cur_ += n;
        return p;
    }

private:
    static constexpr std::size_t kChunk = 256 * 1024;
    int fd_;
    std::vector<char> buffer_;
    std::size_t cur_ = 0;
    std::size_t end_ = 0;
};

bool floorOpen(const char* path, FlatScene& scene) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    FloorReader in(fd);
    auto decode = [&]() -> bool {
        if (!in.need(kCameraBytes + 2)) return false;
        std::memcpy(scene.camera, in.take(kCameraBytes), kCameraBytes);
        std::uint16_t small = 0;
        std::memcpy(&small, in.take(2), 2);
        std::uint32_t count = small;
        if (small == kBigCount) {
            if (!in.need(4)) return false;
            std::memcpy(&count, in.take(4), 4);
        }
        scene.spheres.resize(count);
        const std::size_t nameSize = sizeof kSphereClass - 1;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint16_t tag = 0;
            if (!in.need(2 + sizeof(FlatSphere))) return false;
            std::memcpy(&tag, in.take(2), 2);
            if (i == 0) {
                if (tag != kNewClassTag || !in.need(4 + nameSize + sizeof(FlatSphere))) return false;
                in.take(4 + nameSize);
            } else if (tag != kFirstClassTag) {
                return false;
            }
            std::memcpy(scene.spheres[i].values, in.take(sizeof(FlatSphere)), sizeof(FlatSphere));
        }
        return true;
    };
    const bool ok = decode();
    ::close(fd);
    return ok;
}

// Encodes the scene and writes it with one write, then makes the file's data
// durable as a save must (the program's save does the same).
bool floorSave(const char* path, const FlatScene& scene) {
    std::vector<char> out;
    out.reserve(kCameraBytes + 6 + 4 + sizeof kSphereClass + scene.spheres.size() * (2 + sizeof(FlatSphere)));
    out.insert(out.end(), scene.camera, scene.camera + kCameraBytes);
    put(out, kBigCount);
    put(out, static_cast<std::uint32_t>(scene.spheres.size()));
    for (std::size_t i = 0; i < scene.spheres.size(); ++i) {
        if (i == 0) {
            put(out, kNewClassTag);
            put(out, kSphereSchema);
            put(out, static_cast<std::uint16_t>(sizeof kSphereClass - 1));
            out.insert(out.end(), kSphereClass, kSphereClass + sizeof kSphereClass - 1);
        } else {
            put(out, kFirstClassTag);
        }
        const std::size_t at = out.size();
        out.resize(at + sizeof(FlatSphere));
        std::memcpy(out.data() + at, scene.spheres[i].values, sizeof(FlatSphere));
    }
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
    const bool synced = fdatasync(fd) == 0;
    return ::close(fd) == 0 && written && synced;
}

// Resident bytes per sphere of the file opened in this fresh process, and
// of the same spheres held as one flat array of their seven values.
int measureMemory(const char* path, int count) {
    // A scene with no spheres saved and opened first, so that the code and
    // buffers of opening a file are resident before the count starts.
    {
        QTemporaryDir dir;
        const QString emptyPath = dir.filePath("empty.vlt");
        CVeltraneDoc empty;
        empty.SetDefaults();
        CVeltraneDoc reopened;
        if (!empty.OnSaveDocument(emptyPath) || !reopened.OnOpenDocument(emptyPath)) return 1;
    }
    const long long before = bench::residentBytes();
    auto* doc = new CVeltraneDoc;
    if (!doc->OnOpenDocument(QString::fromLocal8Bit(path))) {
        std::fprintf(stderr, "file_bench: %s\n", qPrintable(doc->LastError()));
        return 1;
    }
    const long long opened = bench::residentBytes();
    FlatScene flat;
    if (!floorOpen(path, flat)) return 1;
    const long long withFlat = bench::residentBytes();
    const double perSphere = static_cast<double>(opened - before) / count;
    const double flatPerSphere = static_cast<double>(withFlat - opened) / count;
    std::printf("%.6f %.6f\n", perSphere, flatPerSphere);
    doc->DeleteContents();
    delete doc;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--memory") == 0) return measureMemory(argv[2], std::atoi(argv[3]));
    const bool quick = bench::hasFlag(argc, argv, "--quick");
    const int spheres = quick ? kQuickSpheres : kSpheres;
    const int repeats = quick ? kQuickRepeats : kRepeats;
    const std::string size = bench::withCommas(spheres) + " spheres";

    QTemporaryDir dir;
    const QString source = dir.filePath("scene.vlt");
    const QString programCopy = dir.filePath("saved.vlt");
    const std::string floorCopy = dir.filePath("floor.vlt").toStdString();
    const std::string sourcePath = source.toStdString();
    {
        CVeltraneDoc doc;
        bench::makeGridScene(doc, spheres);
        const bool saved = doc.OnSaveDocument(source);
        doc.DeleteContents();
        if (!saved) {
            std::fprintf(stderr, "file_bench: %s\n", qPrintable(doc.LastError()));
            return 1;
        }
    }

    // Open: a new document filled from the file; closing it is not part of it.
    bool ok = true;
    FlatScene flat;
    std::vector<double> programTimes, floorTimes;
    for (int i = 0; i < repeats && ok; ++i) {
        CVeltraneDoc doc;
        double t0 = bench::now();
        ok = doc.OnOpenDocument(source);
        programTimes.push_back(bench::now() - t0);
        doc.DeleteContents();
        FlatScene scene;
        t0 = bench::now();
        ok = ok && floorOpen(sourcePath.c_str(), scene);
        floorTimes.push_back(bench::now() - t0);
        if (i == 0) flat = std::move(scene);
    }
    if (!ok) {
        std::fprintf(stderr, "file_bench: cannot read back %s\n", sourcePath.c_str());
        return 1;
    }
    const double openProgram = bench::median(programTimes), openFloor = bench::median(floorTimes);
    bench::printRow({"open, " + size, openProgram * kMilli, openFloor * kMilli, "ms", "read + decode to flat array",
                     "ratio <= 3", openProgram <= kGoalRatio * openFloor});

    // Save: the opened scene written to a new file.
    {
        CVeltraneDoc doc;
        ok = doc.OnOpenDocument(source);
        const auto [saveProgram, saveFloor] = bench::timeSideBySide(
            repeats, [&] { ok = doc.OnSaveDocument(programCopy) && ok; },
            [&] { ok = floorSave(floorCopy.c_str(), flat) && ok; });
        doc.DeleteContents();
        if (!ok) {
            std::fprintf(stderr, "file_bench: cannot save\n");
            return 1;
        }
        bench::printRow({"save, " + size, saveProgram * kMilli, saveFloor * kMilli, "ms",
                         "encode flat array + write + sync", "ratio <= 3", saveProgram <= kGoalRatio * saveFloor});
    }

    // Memory, in a process of its own so that nothing freed before is reused.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--memory", source, QString::number(spheres)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "file_bench: the memory measurement failed\n");
        return 1;
    }
    double perSphere = 0.0, flatPerSphere = 0.0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &perSphere, &flatPerSphere) != 2) return 1;
    bench::printRow({"memory, opened " + size, perSphere, flatPerSphere, "B/sphere", "flat array of 7 doubles",
                     "<= 160 B/sphere", perSphere <= kGoalBytesPerSphere});
    return 0;
}
