// File benchmark: open and save of a scene of 1,000,000 spheres through the
// program's own document code, against the floor of reading (writing) the
// same bytes in one go and decoding (encoding) them into (from) one flat
// array allocated once (never zero-filled on a repeat); the first open in a
// fresh process of each; and the resident memory of the opened scene once
// painted, with the buffers a paint adds (the compact hit rectangles, the
// instanced draw's sphere buffer).
//
//   file_bench [--quick]                        the open, save and memory rows
//   file_bench --memory FILE COUNT              (run by the above in a fresh process)
//   file_bench --first-open program|floor FILE  (likewise)
#include <fcntl.h>
#include <unistd.h>

#include <GL/gl.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "render/instancedspheres.h"
#include "render/offscreenrender.h"
#include "scene/veltranedoc.h"

namespace {

constexpr int kSpheres = 1000000;
constexpr int kQuickSpheres = 100000;
constexpr int kRepeats = 7;
constexpr int kQuickRepeats = 3;
constexpr double kGoalRatio = 1.5;
constexpr double kGoalBytesPerSphere = 192.0;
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
// The spheres in one array allocated once for the largest scene and left
// uninitialised: a repeat writes every sphere it reads, and nothing else.
struct FlatScene {
    explicit FlatScene(std::size_t capacity) : capacity(capacity), spheres(new FlatSphere[capacity]) {}
    unsigned char camera[kCameraBytes];
    std::size_t capacity;
    std::size_t count = 0;
    std::unique_ptr<FlatSphere[]> spheres;
};

// Reads the file in chunks into one buffer, as a streaming reader does, and
// decodes each sphere straight into the flat array; false on any surprise.
class FloorReader {
public:
    static constexpr std::size_t kChunk = 256 * 1024;
    /// Reads through `buffer` (kChunk bytes, allocated once by the caller).
    FloorReader(int fd, std::vector<char>& buffer) : fd_(fd), buffer_(buffer) {}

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
    int fd_;
    std::vector<char>& buffer_;
    std::size_t cur_ = 0;
    std::size_t end_ = 0;
};

bool floorOpen(const char* path, FlatScene& scene, std::vector<char>& chunk) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    FloorReader in(fd, chunk);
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
        if (count > scene.capacity) return false;
        scene.count = count;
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

// A buffer for the encoded file, allocated once and never zero-filled.
struct FlatFile {
    explicit FlatFile(std::size_t spheres)
        : capacity(kCameraBytes + 6 + 6 + sizeof kSphereClass + spheres * (2 + sizeof(FlatSphere))),
          bytes(new char[capacity]) {}
    std::size_t capacity;
    std::unique_ptr<char[]> bytes;
};

template <class T>
char* put(char* out, T v) {
    std::memcpy(out, &v, sizeof v);
    return out + sizeof v;
}

// Encodes the scene and writes it with one write, then makes the file's data
// durable as a save must (the program's save does the same).
bool floorSave(const char* path, const FlatScene& scene, FlatFile& file) {
    char* out = file.bytes.get();
    std::memcpy(out, scene.camera, kCameraBytes);
    out += kCameraBytes;
    out = put(out, kBigCount);
    out = put(out, static_cast<std::uint32_t>(scene.count));
    for (std::size_t i = 0; i < scene.count; ++i) {
        if (i == 0) {
            out = put(out, kNewClassTag);
            out = put(out, kSphereSchema);
            out = put(out, static_cast<std::uint16_t>(sizeof kSphereClass - 1));
            std::memcpy(out, kSphereClass, sizeof kSphereClass - 1);
            out += sizeof kSphereClass - 1;
        } else {
            out = put(out, kFirstClassTag);
        }
        std::memcpy(out, scene.spheres[i].values, sizeof(FlatSphere));
        out += sizeof(FlatSphere);
    }
    const auto size = static_cast<std::size_t>(out - file.bytes.get());
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, file.bytes.get(), size) == static_cast<ssize_t>(size);
    const bool synced = fdatasync(fd) == 0;
    return ::close(fd) == 0 && written && synced;
}

// Resident bytes per sphere of the file opened in this fresh process and
// painted once by the view's drawing code (headless, on the no-op driver,
// which keeps buffers in memory as a software one does), and of the same
// spheres held as one flat array of their seven values.
int measureMemory(const char* path, int count) {
    OffscreenRenderer renderer;
    std::string error;
    if (!renderer.create(bench::kViewWidth, bench::kViewHeight, &error)) {
        std::fprintf(stderr, "file_bench: %s\n", error.c_str());
        return 1;
    }
    // A scene saved and opened first, and a large one painted, so that the
    // code and buffers of opening a file and the driver's share of a paint
    // (its shader, its own state) are resident before the count starts.
    {
        QTemporaryDir dir;
        const QString emptyPath = dir.filePath("empty.vlt");
        CVeltraneDoc empty;
        empty.SetDefaults();
        CVeltraneDoc reopened;
        if (!empty.OnSaveDocument(emptyPath) || !reopened.OnOpenDocument(emptyPath)) return 1;
        CVeltraneDoc warm;
        bench::makeGridScene(warm, static_cast<int>(InstancedSpheres::kWorthwhileFrom));
        renderer.drawFrame(warm);
        warm.DeleteContents();
    }
    const long long before = bench::residentBytes();
    auto* doc = new CVeltraneDoc;
    if (!doc->OnOpenDocument(QString::fromLocal8Bit(path))) {
        std::fprintf(stderr, "file_bench: %s\n", qPrintable(doc->LastError()));
        return 1;
    }
    renderer.drawFrame(*doc);
    glFinish();
    const long long opened = bench::residentBytes();
    FlatScene flat(static_cast<std::size_t>(count));
    std::vector<char> chunk(FloorReader::kChunk);
    if (!floorOpen(path, flat, chunk)) return 1;
    const long long withFlat = bench::residentBytes();
    const double perSphere = static_cast<double>(opened - before) / count;
    const double flatPerSphere = static_cast<double>(withFlat - opened) / count;
    std::printf("%.6f %.6f\n", perSphere, flatPerSphere);
    doc->DeleteContents();
    delete doc;
    return 0;
}

// The first open of the file in this fresh process, by the program or by
// the floor, in seconds.
int measureFirstOpen(const char* who, const char* path) {
    const bool program = std::strcmp(who, "program") == 0;
    CVeltraneDoc doc;
    std::vector<char> chunk;
    std::unique_ptr<FlatScene> flat;
    if (!program) {
        // What the floor allocates once before its repeats: not part of an open.
        QFile file(QString::fromLocal8Bit(path));
        flat = std::make_unique<FlatScene>(static_cast<std::size_t>(file.size()) / sizeof(FlatSphere));
        chunk.resize(FloorReader::kChunk);
    }
    const double t0 = bench::now();
    const bool ok = program ? doc.OnOpenDocument(QString::fromLocal8Bit(path)) : floorOpen(path, *flat, chunk);
    const double seconds = bench::now() - t0;
    doc.DeleteContents();
    if (!ok) return 1;
    std::printf("%.9f\n", seconds);
    return 0;
}

// Runs this program again with the arguments and reads what it prints.
bool runChild(const QStringList& arguments, QByteArray* out) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0) return false;
    *out = child.readAllStandardOutput();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--memory") == 0) {
        setenv("GALLIUM_NOOP", "1", 1);
        return measureMemory(argv[2], std::atoi(argv[3]));
    }
    if (argc == 4 && std::strcmp(argv[1], "--first-open") == 0) return measureFirstOpen(argv[2], argv[3]);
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
    // First, each in a fresh process: no pool block or page freed by an
    // earlier repeat to reuse.
    {
        QByteArray programOut, floorOut;
        if (!runChild({"--first-open", "program", source}, &programOut) ||
            !runChild({"--first-open", "floor", source}, &floorOut)) {
            std::fprintf(stderr, "file_bench: the first open failed\n");
            return 1;
        }
        const double first = programOut.trimmed().toDouble(), floorFirst = floorOut.trimmed().toDouble();
        bench::printRow({"open, " + size + ", first in a fresh process", first * kMilli, floorFirst * kMilli, "ms",
                         "read + decode to flat array", "ratio <= 1.5", first <= kGoalRatio * floorFirst});
    }

    bool ok = true;
    FlatScene flat(static_cast<std::size_t>(spheres));
    std::vector<char> chunk(FloorReader::kChunk);
    std::vector<double> programTimes, floorTimes;
    for (int i = 0; i < repeats && ok; ++i) {
        CVeltraneDoc doc;
        double t0 = bench::now();
        ok = doc.OnOpenDocument(source);
        programTimes.push_back(bench::now() - t0);
        doc.DeleteContents();
        t0 = bench::now();
        ok = ok && floorOpen(sourcePath.c_str(), flat, chunk);
        floorTimes.push_back(bench::now() - t0);
    }
    if (!ok) {
        std::fprintf(stderr, "file_bench: cannot read back %s\n", sourcePath.c_str());
        return 1;
    }
    const double openProgram = bench::median(programTimes), openFloor = bench::median(floorTimes);
    bench::printRow({"open, " + size, openProgram * kMilli, openFloor * kMilli, "ms", "read + decode to flat array",
                     "ratio <= 1.5", openProgram <= kGoalRatio * openFloor});

    // Save: the opened scene written to a new file.
    {
        CVeltraneDoc doc;
        ok = doc.OnOpenDocument(source);
        FlatFile file(flat.count);
        const auto [saveProgram, saveFloor] = bench::timeSideBySide(
            repeats, [&] { ok = doc.OnSaveDocument(programCopy) && ok; },
            [&] { ok = floorSave(floorCopy.c_str(), flat, file) && ok; });
        doc.DeleteContents();
        if (!ok) {
            std::fprintf(stderr, "file_bench: cannot save\n");
            return 1;
        }
        bench::printRow({"save, " + size, saveProgram * kMilli, saveFloor * kMilli, "ms",
                         "encode flat array + write + sync", "ratio <= 1.5", saveProgram <= kGoalRatio * saveFloor});
    }

    // Memory, in a process of its own so that nothing freed before is reused.
    QByteArray memoryOut;
    if (!runChild({"--memory", source, QString::number(spheres)}, &memoryOut)) {
        std::fprintf(stderr, "file_bench: the memory measurement failed\n");
        return 1;
    }
    double perSphere = 0.0, flatPerSphere = 0.0;
    if (std::sscanf(memoryOut.constData(), "%lf %lf", &perSphere, &flatPerSphere) != 2) return 1;
    bench::printRow({"memory, opened and painted " + size, perSphere, flatPerSphere, "B/sphere",
                     "flat array of 7 doubles", "<= 192 B/sphere", perSphere <= kGoalBytesPerSphere});
    return 0;
}
