// veltrane-scene: reads, writes and draws scene files without a window, with
// the same loader, writer and renderer as the application.
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/safesavefile.h"
#include "render/renderservice.h"
#include "scene/veltranedoc.h"
#include "tools/exactnumber.h"
#include "tools/exportformats.h"
#include "tools/jsonreader.h"
#include "tools/scenegrid.h"
#include "tools/scenejson.h"
#include "tools/toolargs.h"

namespace {

const char* const kProgram = "veltrane-scene";
const char* const kStandardStream = "-";
// What every command calls a scene read from standard input.
const char* const kStandardInput = "the scene on standard input";
// These two are the defaults of Size, and so give the picture of render, the shape of a thumbnail
// and the aspect of an exported camera. The help texts spell out 800x600 by hand, so a change here
// has to be made there too.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr unsigned long long kMaxSide = 16384;  // beyond what GL buffers commonly allow
constexpr unsigned long long kMaxFrames = 100000;
constexpr int kDefaultThumbnailSize = 256;  // the freedesktop "large" thumbnail
constexpr unsigned long long kBytesPerMegabyte = 1000000;
// At the limit the product with kBytesPerMegabyte is about 1.1e18, well below the 1.8e19 that 64
// unsigned bits hold.
constexpr unsigned long long kMaxMegabytes = 1ULL << 40;  // keeps the bound in bytes within 64 bits
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;  // the command line does not fit the usage

/// A failure to report as it is, with exit status 1.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document emptied when it goes, as the framework does with its documents.
struct Scene {
    CVeltraneDoc doc;
    // Runs on every way out of a command, also when load throws half way through a file, so the
    // spheres read up to then are removed as well.
    ~Scene() { doc.DeleteContents(); }
};

// Takes the argument's bytes as a file name in the system's encoding; checkThumbnailBound turns
// the result back with encodeName for stat.
QString pathOf(const std::string& arg) { return QFile::decodeName(QByteArray::fromStdString(arg)); }

/// Reads a scene from standard input, through the same archive and Serialize
/// as a file.
void loadStandardInput(CVeltraneDoc& doc) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ToolError("standard input could not be read: " + in.errorString().toStdString());
    // Only archive errors are reworded here. Anything else, such as std::bad_alloc for a huge
    // scene, passes on to runCommand, which has its own message for it.
    try {
        fw::Archive ar(fw::Archive::Mode::Load, in);
        doc.Serialize(ar);
    } catch (const fw::ArchiveError& e) {
        // What was read before the fault goes with the scene that holds it.
        if (doc.IsOtherKindOfFile(e))
            throw ToolError(std::string(kStandardInput) + " could not be read: it is not a " +
                            doc.FileKindName().toStdString() + ". " + doc.OtherKindReason(e).toStdString());
        throw ToolError(std::string(kStandardInput) + " could not be read: " + e.what() + ".");
    }
}

/// Writes a scene to standard output, whole, as a file would hold it.
void saveStandardOutput(CVeltraneDoc& doc) {
    // On the descriptor itself: a write the device refuses, as a full disk
    // does, fails here, not later in a buffer nobody checks.
    QFile out;
    if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ToolError("the scene could not be written to standard output: " + out.errorString().toStdString());
    try {
        fw::Archive ar(fw::Archive::Mode::Store, out);
        doc.Serialize(ar);
        // Flushed explicitly and inside the try, so that an ArchiveError raised by the last bytes
        // gets the message below and the command does not end with status 0.
        ar.Flush();
    } catch (const fw::ArchiveError& e) {
        throw ToolError(std::string("the scene could not be written to standard output: ") + e.what() + ".");
    }
}

/// Reads a scene file, or standard input for "-".
void load(CVeltraneDoc& doc, const std::string& path) {
    // Both branches report failure by throwing ToolError, so a caller that gets past load has a
    // fully read scene.
    if (path == kStandardStream) return loadStandardInput(doc);
    // The report's second line, why, goes on the same line here.
    if (!doc.OnOpenDocument(pathOf(path)))
        throw ToolError(QString(doc.LastError()).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString());
}

/// How a report names the scene that `source` (a file name, or "-") holds.
std::string sceneIn(const std::string& source) {
    // The result goes into the middle of a sentence: "a.vlt" gives: the scene in "a.vlt".
    return source == kStandardStream ? std::string(kStandardInput) : "the scene in \"" + source + "\"";
}

// An exact number without the quotes a JSON string would carry.
template <class T>
std::string plain(T value) {
    std::string text = exactnumber::toJson(value);
    // Values that JSON has no number for come back as strings. For positive infinity the text is
    // "inf" with its quotes, 5 characters, and substr(1, 3) leaves inf. A finite number starts
    // with no quote and passes unchanged.
    if (!text.empty() && text.front() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

// Returns a reference into args, so args must outlive its use. No name and two names are both
// refused, and `what` says in the message which kind of name was expected.
const std::string& onlyFile(const ToolArgs& args, const char* what) {
    if (args.positional.size() != 1)
        throw UsageError(std::string("needs exactly one ") + what + ", got " + std::to_string(args.positional.size()));
    return args.positional.front();
}

const std::string& output(const ToolArgs& args) {
    // No command falls back to standard output by itself: the caller has to ask for it with "-o
    // -", so binary data does not land on a terminal by omission.
    if (!args.has("--output")) throw UsageError("needs -o FILE, the file to write");
    return args.value("--output");
}

std::string readText(const std::string& path) {
    // Reads up to the end of the input, so a pipe is waited for until its writer closes it.
    if (path == kStandardStream) return std::string(std::istreambuf_iterator<char>(std::cin), {});
    QFile file(pathOf(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ToolError("the file \"" + path + "\" could not be read: " + file.errorString().toStdString());
    return file.readAll().toStdString();
}

void writeOut(const std::string& text) {
    // fwrite may only have filled the stdio buffer, so the flush is part of the check: a full disk
    // often shows up only there. Without it a command could return 0 with its output lost.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw ToolError("could not write to standard output");
}

int runInfo(const ToolArgs& args) {
    Scene s;
    load(s.doc, onlyFile(args, "scene file"));
    const CVeltraneDoc& d = s.doc;
    // The whole report is built before the one write, and each floating value goes through plain,
    // so an infinite rotation prints as inf without quotes. The axis toggle is shown both as the
    // stored number and as its meaning, where any value but 0 counts as Y.
    writeOut("translation speed: " + plain(d.m_transSpeed) + " units per pixel\n" +
             "rotation speed: " + plain(d.m_rotSpeed) + " degrees per pixel\n" + "rotation: x " + plain(d.m_rotX) +
             ", y " + plain(d.m_rotY) + ", z " + plain(d.m_rotZ) + " degrees\n" +
             "axis toggle: " + std::to_string(d.m_bAxisY) + (d.m_bAxisY ? " (turns about Y)\n" : " (turns about Z)\n") +
             "translation: x " + plain(d.m_transX) + ", y " + plain(d.m_transY) + ", z " + plain(d.m_transZ) + "\n" +
             "spheres: " + std::to_string(d.m_sphereList.GetCount()) + "\n");
    return 0;
}

int runDump(const ToolArgs& args) {
    Scene s;
    load(s.doc, onlyFile(args, "scene file"));
    writeOut(sceneToJson(s.doc));
    return 0;
}

// Builds the scene completely in memory and saves it as the last step, so a bad count or a fault
// in the JSON ends the command before the output file is touched.
int runMake(const ToolArgs& args) {
    if (!args.positional.empty()) throw UsageError("takes no file name but the one after -o");
    if (args.has("--spheres") && args.has("--from")) throw UsageError("give either --spheres or --from, not both");
    const std::string& path = output(args);
    Scene s;
    // All three sources start from a new document. With neither option it is saved as it stands;
    // --spheres and --from first delete its contents, or the default spheres would stay in the
    // scene beside the new ones.
    s.doc.OnNewDocument();
    if (args.has("--spheres")) {
        // The upper bound is the largest 32-bit value, which is what makes the cast for fillGrid
        // lossless. 0 is allowed and gives a scene without spheres.
        const auto count = parseWholeNumber(args.value("--spheres"), 0, std::numeric_limits<std::uint32_t>::max(),
                                            "the number of spheres");
        s.doc.DeleteContents();
        fillGrid(s.doc, static_cast<std::uint32_t>(count));
    } else if (args.has("--from")) {
        const std::string& source = args.value("--from");
        // Read outside the try below, because readText already throws a ToolError that names the
        // file; only faults in the text itself need rewording.
        const std::string text = readText(source);
        s.doc.DeleteContents();
        try {
            sceneFromJson(text, s.doc);
        } catch (const JsonError& e) {
            // The JsonError's message carries the line and column; the source's name is put in
            // front, since the reader knows only the text.
            throw ToolError(sceneIn(source) + " could not be read: " + e.what());
        }
    }
    // OnSaveDocument reports failure by its result and leaves the reason in LastError, while
    // saveStandardOutput throws; both end as a ToolError with status 1.
    if (path == kStandardStream) saveStandardOutput(s.doc);
    else if (!s.doc.OnSaveDocument(pathOf(path))) throw ToolError(s.doc.LastError().toStdString());
    return 0;
}

// Sets up the job, lets the format judge it, and only then reads the scene and writes it.
int runExport(const ToolArgs& args) {
    const std::string& scenePath = onlyFile(args, "scene file");
    Scene s;
    // The job is made over s.doc while that is still empty; load fills the same document further
    // down, before format.write uses it.
    ExportJob job{s.doc, output(args)};
    job.sideCar = args.has("--bin");
    job.solid = args.has("--solid");
    job.instanced = args.has("--instanced");
    // The cast comes before the division: 800 / 600 in whole numbers would be 1, not 1.333.
    job.aspect = static_cast<double>(kDefaultWidth) / kDefaultHeight;
    job.generator = std::string(kProgram) + " " + VELTRANE_VERSION;
    const ExportFormat& format = ExportFormatFor(job.path);
    // Runs before the scene is loaded, so a job that does not fit the format is refused without
    // first reading a large file. For the same reason check can go only by the output name and the
    // options, not by the spheres.
    format.check(job);
    load(s.doc, scenePath);
    // The two errors are worded differently: a scene error gives just the reason and needs the
    // scene's name around it, while a write error is passed on as a complete message.
    try {
        format.write(job);
    } catch (const ExportSceneError& e) {
        throw ToolError("the scene in \"" + scenePath + "\" cannot be exported: " + e.what() + ".");
    } catch (const ExportWriteError& e) {
        throw ToolError(e.what());
    }
    return 0;
}

struct Size {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
};

Size parseSize(const std::string& text) {
    // regex_match needs the whole text to fit, so "800x600" passes while "800X600", "800x" and
    // "-800x600" are refused. The pattern has no sign or space, and the two groups hold digits
    // only.
    static const std::regex kSizePattern("([0-9]+)x([0-9]+)");
    std::smatch parts;
    if (!std::regex_match(text, parts, kSizePattern))
        throw UsageError("--size must be WIDTHxHEIGHT in pixels, such as 800x600, not \"" + text + "\"");
    // The range from 1 to kMaxSide rules out an empty picture and keeps both casts to int exact.
    return {static_cast<int>(parseWholeNumber(parts[1].str(), 1, kMaxSide, "the width")),
            static_cast<int>(parseWholeNumber(parts[2].str(), 1, kMaxSide, "the height"))};
}

// Expects the rows from the top, four bytes a pixel and no padding: 800x600 needs 3200 bytes a row
// and 1,920,000 in all. The QImage does not copy the pixels but refers to them, so the vector must
// stay alive and unchanged until the save is done.
void writePng(const std::vector<std::uint8_t>& pixels, Size size, const std::string& path) {
    const QImage image(pixels.data(), size.width, size.height, qsizetype{size.width} * 4,
                       QImage::Format_RGBX8888);
    if (path == kStandardStream) {
        QFile out;
        // The flush is checked too, since a successful save may have left bytes in the file's
        // buffer.
        if (!out.open(stdout, QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.flush())
            throw ToolError("the picture could not be written to standard output");
        return;
    }
    fw::SafeSaveFile file(pathOf(path));
    // The order matters: commit is reached only once the PNG has been encoded whole, so a failure
    // in either earlier step does not replace an existing picture.
    if (!file.open() || !image.save(&file, "PNG") || !file.commit())
        throw ToolError("the picture could not be written to \"" + path + "\": " + file.errorString().toStdString());
}

/// The frame of the document's camera at `size`, drawn by the render
/// service on every core as a view's frame is; its rows from the top.
std::vector<std::uint8_t> drawScene(CVeltraneDoc& doc, Size size, bool thumbnail) {
    // The request is built anew on each call, with a fresh snapshot of the document, so repeated
    // frames share nothing made here.
    FrameRequest request;
    request.scene = SceneSnapshot::of(doc);
    request.squares = SelectionSquaresOf(doc);
    request.camera = doc.GetCamera();
    request.width = size.width;
    request.height = size.height;
    request.thumbnail = thumbnail;
    const std::unique_ptr<Frame> frame = RenderService::shared().drawNow(request);
    // A failed drawing comes back as a frame with a text in `error`, not as an exception; its
    // pixels must not be used then.
    if (!frame->error.empty())
        throw ToolError("no off-screen OpenGL picture of " + std::to_string(size.width) + "x" +
                        std::to_string(size.height) + " pixels: " + frame->error);
    // GL's rows run from the bottom; a picture's from the top.
    const std::size_t row = static_cast<std::size_t>(frame->drawWidth) * 4;
    std::vector<std::uint8_t> pixels(frame->rgba.size());
    // Turns the picture over row by row: with 600 rows, row 0 of the result comes from row 599 of
    // the frame and row 599 from row 0.
    for (int y = 0; y < frame->drawHeight; ++y)
        std::copy_n(frame->rgba.begin() + static_cast<std::ptrdiff_t>((frame->drawHeight - 1 - y) * row), row,
                    pixels.begin() + static_cast<std::ptrdiff_t>(y * row));
    return pixels;
}

/// Draws the scene of `scenePath` into a PNG of `size`, `frames` times, and
/// returns the time of each frame in milliseconds.
std::vector<double> renderScene(const std::string& scenePath, Size size, unsigned long long frames,
                                const std::string& pngPath) {
    // The scene is loaded once, before the clock starts, so the times cover drawing only. `frames`
    // must be at least 1, or there would be no pixels to write; runRender sees to that.
    Scene s;
    load(s.doc, scenePath);
    std::vector<double> milliseconds;
    std::vector<std::uint8_t> pixels;
    for (unsigned long long i = 0; i < frames; ++i) {
        // What is timed is the whole of drawScene: taking the snapshot, drawing, and turning the
        // rows over. steady_clock is used because it does not jump when the system's time is set.
        const auto start = std::chrono::steady_clock::now();
        pixels = drawScene(s.doc, size, false);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Each frame replaces the one before, so only the last is written, and the PNG encoding stays
    // out of the times.
    writePng(pixels, size, pngPath);
    return milliseconds;
}

// Names, size and frame count are all checked before renderScene loads anything, so a mistyped
// option is reported at once even for a large scene.
int runRender(const ToolArgs& args) {
    const std::string& scenePath = onlyFile(args, "scene file");
    const std::string& pngPath = output(args);
    const Size size = args.has("--size") ? parseSize(args.value("--size")) : Size{};
    const auto frames = args.has("--frames") ? parseWholeNumber(args.value("--frames"), 1, kMaxFrames, "--frames") : 1;
    std::vector<double> milliseconds = renderScene(scenePath, size, frames, pngPath);
    // The line appears only when --frames was given, even as --frames 1; a plain render prints
    // nothing.
    if (args.has("--frames")) {
        std::sort(milliseconds.begin(), milliseconds.end());
        // With 5 frames mid is 2, the middle one; with 4 it is also 2, and the times at 1 and 2
        // are averaged. mid - 1 cannot go below 0, because an even count here is at least 2.
        const std::size_t mid = milliseconds.size() / 2;
        const double median =
            milliseconds.size() % 2 ? milliseconds[mid] : (milliseconds[mid - 1] + milliseconds[mid]) / 2;
        char line[128];
        std::snprintf(line, sizeof line, "median frame time: %.3f ms over %llu frames\n", median, frames);
        writeOut(line);
    }
    return 0;
}

/// The picture of a file manager's thumbnail: the scene as the default view
/// shows it, scaled so that its longer side is `longest` pixels.
Size thumbnailSize(int longest) {
    const Size view;
    const long long longer = std::max(view.width, view.height);
    // Rounded to the nearest pixel: never 0, as the shorter side is more than half the longer.
    const auto scaled = [&](int side) {
        // Adding half the divisor rounds to the nearest. For 256 the width is (800 * 256 + 400) /
        // 800 = 256 and the height (600 * 256 + 400) / 800 = 192. For 1 both come out as 1.
        return static_cast<int>((static_cast<long long>(side) * longest + longer / 2) / longer);
    };
    return {scaled(view.width), scaled(view.height)};
}

/// Refuses a scene file of more than `maxMegabytes` (of 1,000,000 bytes)
/// before anything of it is read, and any name whose size cannot be known
/// beforehand (standard input, a pipe, a device): the bound holds whatever
/// the file claims inside.
void checkThumbnailBound(const std::string& path, unsigned long long maxMegabytes) {
    const std::string quoted = "The file \"" + path + "\"";
    // stat follows symbolic links, so a link to a regular file is judged by the file it leads to.
    // For "-" stat is not called at all, and the test below refuses that name before it looks at
    // the mode.
    struct stat info {};
    // A name that is not there is left to the loader, which says why.
    if (path != kStandardStream && ::stat(QFile::encodeName(pathOf(path)).constData(), &info) != 0) return;
    if (path == kStandardStream || !S_ISREG(info.st_mode))
        throw ToolError(quoted + " gets no thumbnail: with --max-size only a regular file, whose size is known, is "
                                 "read.");
    const auto bytes = static_cast<unsigned long long>(info.st_size);
    // A file of exactly the limit is still drawn: with 64, a size of 64,000,000 bytes passes and
    // 64,000,001 does not. With 0 only an empty file gets past this check.
    if (bytes > maxMegabytes * kBytesPerMegabyte) {
        char megabytes[32];
        std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(bytes) / kBytesPerMegabyte);
        throw ToolError(quoted + " gets no thumbnail: it holds " + megabytes + " MB, more than the " +
                        std::to_string(maxMegabytes) + " MB of --max-size.");
    }
}

// Unlike the other commands that write a file, this one takes its output as the second name, not
// after -o.
int runThumbnail(const ToolArgs& args) {
    if (args.positional.size() != 2)
        throw UsageError("needs the scene file and the PNG to write, got " + std::to_string(args.positional.size()) +
                         " names");
    const int longest = args.has("--size") ? static_cast<int>(parseWholeNumber(args.value("--size"), 1, kMaxSide,
                                                                              "the thumbnail size"))
                                           : kDefaultThumbnailSize;
    const std::string& scenePath = args.positional[0];
    // Has to come before load, since the point is to read nothing of a file that is too large.
    // Without --max-size there is no bound, and standard input or a pipe is accepted as well.
    if (args.has("--max-size"))
        checkThumbnailBound(scenePath, parseWholeNumber(args.value("--max-size"), 0, kMaxMegabytes, "--max-size"));
    const Size size = thumbnailSize(longest);
    Scene s;
    load(s.doc, scenePath);
    writePng(drawScene(s.doc, size, true), size, args.positional[1]);
    return 0;
}

// Commands without options still need something for their span to refer to. The option arrays have
// static storage, so the spans in kCommands stay valid for the whole run.
const std::array kNoOptions = std::array<ToolOption, 0>{};
// Each entry gives the long name, the short name or an empty text, the placeholder for the value,
// and the help. An empty placeholder, as --bin has, marks an option that takes no value.
const std::array kMakeOptions = {
    ToolOption{"--spheres", "", "N", "Writes N spheres (0 to 4294967295) on a grid the default camera sees whole."},
    ToolOption{"--from", "", "JSON", "Writes the scene of a JSON file as dump prints it; \"-\" reads standard input."},
    ToolOption{"--output", "-o", "FILE", "The scene file to write; \"-\" writes to standard output."},
};
const std::array kRenderOptions = {
    ToolOption{"--output", "-o", "PNG", "The picture to write; \"-\" writes to standard output."},
    ToolOption{"--size", "", "WxH", "The size of the picture in pixels (default 800x600, up to 16384 a side)."},
    ToolOption{"--frames", "", "N", "Draws N frames and prints the median time of one."},
};
const std::array kExportOptions = {
    ToolOption{"--output", "-o", "FILE",
               "The glTF file to write: .gltf (JSON) or .glb (binary); \"-\" writes a .glb to standard output."},
    ToolOption{"--bin", "", "", "Keeps the buffer of a .gltf in a file beside it, named after it with .bin."},
    ToolOption{"--solid", "", "", "Writes filled spheres with normals, to be lit, instead of the drawn lines."},
    ToolOption{"--instanced", "", "",
               "Writes one node per colour whose spheres are instances of one mesh (EXT_mesh_gpu_instancing)."},
};
const std::array kThumbnailOptions = {
    ToolOption{"--size", "-s", "N", "The longer side of the picture in pixels (default 256)."},
    ToolOption{"--max-size", "", "MB",
               "Makes no picture (status 1) of a file of more than MB megabytes (1,000,000 bytes each)."},
};

// One row of the command table. The same `options` serve both to parse the arguments and to print
// the help, so the two cannot drift apart. `run` returns the exit status and reports failure by
// throwing UsageError or ToolError.
struct Command {
    const char* name;
    const char* synopsis;
    const char* summary;
    const char* help;
    std::span<const ToolOption> options;
    int (*run)(const ToolArgs&);
};

// The files an export may write, as the formats name them.
const std::string kExportSynopsis = "export FILE -o " + ExportOutputs() + " [--bin] [--solid] [--instanced]";

// The rows stand in the order in which the help lists them. The export row keeps a pointer into
// kExportSynopsis, so that string must be defined above the table, as globals in one source file
// are initialised in order, and must not be changed afterwards.
const Command kCommands[] = {
    {"info", "info FILE", "Prints the camera state and the number of spheres of a scene.",
     "Prints the camera state and the number of spheres of a scene file (\"-\" reads\n"
     "it from standard input). A file that cannot be read is reported with the byte\n"
     "where it went wrong and why.\n",
     kNoOptions, runInfo},
    {"dump", "dump FILE", "Prints a whole scene as JSON, with exact numbers.",
     "Prints the whole scene of a file (\"-\" reads it from standard input) as JSON:\n"
     "the camera, then every sphere's seven values. Numbers are exact: a finite\n"
     "value is the shortest decimal that reads back to the same bits; infinities\n"
     "are the strings \"inf\" and \"-inf\", a NaN is \"nan:0x\" and all its bits in hex.\n"
     "`make --from` turns the text back into the very same file.\n",
     kNoOptions, runDump},
    {"make", "make [--spheres N | --from JSON] -o FILE", "Writes a scene file: the default scene, N spheres or a JSON text.",
     "Writes a scene file: the scene of a new document (50 spheres in a row), or\n"
     "N spheres, or the scene of a JSON text. Values left out of the JSON take a\n"
     "new scene's values.\n",
     kMakeOptions, runMake},
    {"render", "render FILE -o PNG [--size WxH] [--frames N]", "Draws a scene into a PNG picture as a view draws it.",
     "Draws a scene (\"-\" reads it from standard input) into a PNG picture exactly\n"
     "as a view of that size draws it, with no display, through the same drawing\n"
     "code as the application.\n",
     kRenderOptions, runRender},
    {"thumbnail", "thumbnail [--size N] [--max-size MB] FILE PNG", "Draws a scene's thumbnail for a file manager.",
     "Draws a scene into a PNG picture for a file manager, as the default view\n"
     "shows it, with the longer side N pixels long. Needs no display. A sphere\n"
     "that covers more than a few pixels is drawn as a view draws it; a smaller\n"
     "one is a point of its colour, so that a thumbnail of a million spheres\n"
     "takes about as long as reading them. A file that cannot be read, or with\n"
     "--max-size one larger than MB megabytes (the thumbnailer entry gives 64),\n"
     "makes no picture and the status 1.\n",
     kThumbnailOptions, runThumbnail},
    {"export", kExportSynopsis.c_str(),
     "Writes a scene as glTF 2.0, for other 3-D programs.",
     "Writes a scene (\"-\" reads it from standard input) as glTF 2.0, for other\n"
     "3-D programs and web viewers. Each sphere is a node named \"sphere N\", in the\n"
     "file's order, at its centre and scaled by its radius, drawing the unit sphere\n"
     "as the view does: GLU's 12 x 12 sphere, each edge once, as lines, with an\n"
     "unlit material for each colour. --solid writes it filled, with normals and\n"
     "lit materials; --instanced writes one node per colour whose spheres are\n"
     "instances of the sphere (EXT_mesh_gpu_instancing), which keeps large scenes\n"
     "small. A camera node shows what the default view shows (800 x 600, a field\n"
     "of view of 45 degrees, near 0.1, far 170). A .gltf holds JSON with its buffer\n"
     "inside (base64), or in a .bin beside it with --bin; a .glb holds both in one\n"
     "binary file, as standard output (-o -) does.\n"
     "\n"
     "Examples:\n"
     "  veltrane-scene export scene.vlt -o scene.glb\n"
     "  veltrane-scene make --spheres 1000000 -o - | veltrane-scene export - -o big.glb --instanced\n",
     kExportOptions, runExport},
};

std::string overallUsage() {
    std::string text = std::string("Usage: ") + kProgram + " COMMAND [OPTIONS] ...\n\n" +
                       "Reads, writes and draws Veltrane scene files (.vlt) without a window.\n\nCommands:\n";
    std::size_t width = 0;
    // The longest name sets the column: "thumbnail" has 9 letters, so summaries start 11
    // characters after the names do, and "info" is followed by 7 spaces. A longer command name
    // widens the column by itself.
    for (const Command& c : kCommands) width = std::max(width, std::strlen(c.name));
    for (const Command& c : kCommands)
        text += std::string("  ") + c.name + std::string(width + 2 - std::strlen(c.name), ' ') + c.summary + "\n";
    text += "\nOptions:\n"
            "  -h, --help     Shows this help, or with a command, the command's help.\n"
            "  -v, --version  Prints the version and exits.\n";
    text += "\nA file to write that is a device or a named pipe (/dev/stdout, /dev/null, a FIFO)\n"
            "is written into as it is; a folder, a socket or a block device is refused.\n";
    text += std::string("\nRun '") + kProgram + " COMMAND --help' for what a command does and its options.\n";
    return text;
}

std::string commandUsage(const Command& c) {
    return std::string("Usage: ") + kProgram + " " + c.synopsis + "\n\n" + c.help + "\n" + optionsHelp(c.options);
}

// Returns the status instead of calling exit, so that callers can write `return fail(...)` and
// destructors run as usual.
int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return kExitFailure;
}

/// A command line that fits no usage: what is wrong, then the usage, on
/// standard error.
int usageError(const std::string& message, const std::string& usage) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, message.c_str(), usage.c_str());
    return kExitUsage;
}

// Catches ToolError itself because main also calls it directly, outside the handlers of
// runCommand. Help that cannot be written therefore ends with status 1.
int printHelp(const std::string& text) {
    try {
        writeOut(text);
        return 0;
    } catch (const ToolError& e) {
        return fail(e.what());
    }
}

// The name must match exactly, upper and lower case included; abbreviations are not accepted. The
// pointer leads into the static table and is null for an unknown name.
const Command* findCommand(const QString& name) {
    for (const Command& c : kCommands)
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

// Shown after a usage error in place of the full help, so that the message about what was wrong is
// not pushed out of sight.
std::string briefUsage(const Command& c) {
    return std::string("Usage: ") + kProgram + " " + c.synopsis + "\nRun '" + kProgram + " " + c.name +
           " --help' for its options.\n";
}

// The place where a command's exceptions become an exit status: 2 for UsageError, 1 for ToolError
// and for lack of memory. Errors of other types are not handled here, so a command has to
// translate them first, as runMake does with JsonError.
int runCommand(const Command& command, const QStringList& args) {
    try {
        const ToolArgs parsed = parseToolArgs(args, command.options);
        // Help is answered before the command runs, so "render --help" works without a file name
        // or -o, which only the command itself demands.
        if (parsed.help) return printHelp(commandUsage(command));
        return command.run(parsed);
    } catch (const UsageError& e) {
        return usageError(std::string(command.name) + ": " + e.what(), briefUsage(command));
    } catch (const ToolError& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail("there is not enough memory for this scene");
    }
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    // argv[0] is kept, because QCommandLineParser::parse expects the program's name as the first
    // entry and skips it.
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // The tool's own options come before the command; everything from the
    // command on is the command's.
    QCommandLineParser parser;
    // Without this mode the parser would go on looking for options after the command and reject
    // "-o" in "render a.vlt -o a.png" as unknown.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows the help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Prints the version."));
    parser.addOption(help);
    parser.addOption(version);
    // parse returns false on an error, whereas process would print its own message and exit; this
    // way the tool's own usage and status 2 are used.
    if (!parser.parse(arguments)) return usageError(parser.errorText().toStdString(), overallUsage());
    QStringList rest = parser.positionalArguments();
    // Tested first, so --version wins over --help and over any command that follows it.
    if (parser.isSet(version)) {
        std::printf("%s %s\n", kProgram, VELTRANE_VERSION);
        return 0;
    }
    // "help CMD" and "--help CMD" are "CMD --help".
    const bool helpAsked = parser.isSet(help) || (!rest.isEmpty() && rest.front() == QLatin1String("help"));
    // The option has already been taken out by the parser, but the word "help" is still the first
    // positional argument and would be looked up as a command.
    if (!parser.isSet(help) && helpAsked) rest.removeFirst();
    // Without a command, a request for help prints the general usage and returns 0; an empty
    // command line gets the same text on standard error with status 2.
    if (rest.isEmpty()) {
        if (helpAsked) return printHelp(overallUsage());
        return usageError("no command given", overallUsage());
    }
    const Command* command = findCommand(rest.front());
    if (!command) return usageError("unknown command \"" + rest.front().toStdString() + "\"", overallUsage());
    rest.removeFirst();
    // "help render" thus reaches runCommand as render with the one argument --help. An unknown
    // name after "help" has already been refused above.
    if (helpAsked) rest << QStringLiteral("--help");
    return runCommand(*command, rest);
}
