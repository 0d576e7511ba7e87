// veltrane-scene: reads, writes and draws scene files without a window, with
// the same loader, writer and renderer as the application.
#include <GL/gl.h>

#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "exactnumber.h"
#include "jsonreader.h"
#include "scene/offscreenrender.h"
#include "scene/veltranedoc.h"
#include "scenegrid.h"
#include "scenejson.h"
#include "toolargs.h"

namespace {

const char* const kProgram = "veltrane-scene";
const char* const kStandardStream = "-";
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr unsigned long long kMaxSide = 16384;  // beyond what GL buffers commonly allow
constexpr unsigned long long kMaxFrames = 100000;
constexpr int kExitFailure = 1;

/// A failure to report as it is, with exit status 1.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A document emptied when it goes, as the framework does with its documents.
struct Scene {
    CVeltraneDoc doc;
    ~Scene() { doc.DeleteContents(); }
};

QString pathOf(const std::string& arg) { return QFile::decodeName(QByteArray::fromStdString(arg)); }

void load(CVeltraneDoc& doc, const std::string& path) {
    if (!doc.OnOpenDocument(pathOf(path))) throw ToolError(doc.LastError().toStdString());
}

// An exact number without the quotes a JSON string would carry.
template <class T>
std::string plain(T value) {
    std::string text = exactnumber::toJson(value);
    if (!text.empty() && text.front() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

const std::string& onlyFile(const ToolArgs& args, const char* what) {
    if (args.positional.size() != 1)
        throw UsageError(std::string("needs exactly one ") + what + ", got " + std::to_string(args.positional.size()));
    return args.positional.front();
}

const std::string& output(const ToolArgs& args) {
    if (!args.has("--output")) throw UsageError("needs -o FILE, the file to write");
    return args.value("--output");
}

std::string readText(const std::string& path) {
    if (path == kStandardStream) return std::string(std::istreambuf_iterator<char>(std::cin), {});
    QFile file(pathOf(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ToolError("the file \"" + path + "\" could not be read: " + file.errorString().toStdString());
    return file.readAll().toStdString();
}

void writeOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw ToolError("could not write to standard output");
}

int runInfo(const ToolArgs& args) {
    Scene s;
    load(s.doc, onlyFile(args, "scene file"));
    const CVeltraneDoc& d = s.doc;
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

int runMake(const ToolArgs& args) {
    if (!args.positional.empty()) throw UsageError("takes no file name but the one after -o");
    if (args.has("--spheres") && args.has("--from")) throw UsageError("give either --spheres or --from, not both");
    const std::string& path = output(args);
    Scene s;
    s.doc.OnNewDocument();
    if (args.has("--spheres")) {
        const auto count = parseWholeNumber(args.value("--spheres"), 0, std::numeric_limits<std::uint32_t>::max(),
                                            "the number of spheres");
        s.doc.DeleteContents();
        fillGrid(s.doc, static_cast<std::uint32_t>(count));
    } else if (args.has("--from")) {
        const std::string& source = args.value("--from");
        const std::string text = readText(source);
        s.doc.DeleteContents();
        try {
            sceneFromJson(text, s.doc);
        } catch (const JsonError& e) {
            throw ToolError("the scene in \"" + source + "\" could not be read: " + e.what());
        }
    }
    if (!s.doc.OnSaveDocument(pathOf(path))) throw ToolError(s.doc.LastError().toStdString());
    return 0;
}

struct Size {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
};

Size parseSize(const std::string& text) {
    static const std::regex kSizePattern("([0-9]+)x([0-9]+)");
    std::smatch parts;
    if (!std::regex_match(text, parts, kSizePattern))
        throw UsageError("--size must be WIDTHxHEIGHT in pixels, such as 800x600, not \"" + text + "\"");
    return {static_cast<int>(parseWholeNumber(parts[1].str(), 1, kMaxSide, "the width")),
            static_cast<int>(parseWholeNumber(parts[2].str(), 1, kMaxSide, "the height"))};
}

void writePng(const std::vector<std::uint8_t>& pixels, Size size, const std::string& path) {
    const QImage image(pixels.data(), size.width, size.height, qsizetype{size.width} * 4,
                       QImage::Format_RGBX8888);
    QSaveFile file(pathOf(path));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        throw ToolError("the picture could not be written to \"" + path + "\": " + file.errorString().toStdString());
}

int runRender(const ToolArgs& args) {
    const std::string& scenePath = onlyFile(args, "scene file");
    const std::string& pngPath = output(args);
    const Size size = args.has("--size") ? parseSize(args.value("--size")) : Size{};
    const auto frames = args.has("--frames") ? parseWholeNumber(args.value("--frames"), 1, kMaxFrames, "--frames") : 1;

    Scene s;
    load(s.doc, scenePath);
    OffscreenRenderer renderer;
    std::string error;
    if (!renderer.create(size.width, size.height, &error))
        throw ToolError("no off-screen OpenGL of " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                        " pixels: " + error);
    std::vector<double> milliseconds;
    for (unsigned long long i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        renderer.drawFrame(s.doc);
        glFinish();  // the frame is drawn, not just queued
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    writePng(renderer.pixels(), size, pngPath);
    if (args.has("--frames")) {
        std::sort(milliseconds.begin(), milliseconds.end());
        const std::size_t mid = milliseconds.size() / 2;
        const double median =
            milliseconds.size() % 2 ? milliseconds[mid] : (milliseconds[mid - 1] + milliseconds[mid]) / 2;
        char line[128];
        std::snprintf(line, sizeof line, "median frame time: %.3f ms over %llu frames\n", median, frames);
        writeOut(line);
    }
    return 0;
}

const ToolOption kOutput{"--output", "-o", true};
const std::array kNoOptions = std::array<ToolOption, 0>{};
const std::array kMakeOptions = {ToolOption{"--spheres", "", true}, ToolOption{"--from", "", true}, kOutput};
const std::array kRenderOptions = {kOutput, ToolOption{"--size", "", true}, ToolOption{"--frames", "", true}};

struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
    std::span<const ToolOption> options;
    int (*run)(const ToolArgs&);
};

const Command kCommands[] = {
    {"info", "info FILE",
     "Prints the camera state and the number of spheres of a scene file. A file that\n"
     "cannot be read is reported with the byte where it went wrong and why.\n",
     kNoOptions, runInfo},
    {"dump", "dump FILE",
     "Prints the whole scene as JSON: the camera, then every sphere's seven values.\n"
     "Numbers are exact: a finite value is the shortest decimal that reads back to\n"
     "the same bits; infinities are the strings \"inf\" and \"-inf\", a NaN is\n"
     "\"nan:0x\" and all its bits in hex. `make --from` turns the text back into the\n"
     "very same file.\n",
     kNoOptions, runDump},
    {"make", "make [--spheres N | --from JSON] -o FILE",
     "Writes a scene file: the scene of a new document (50 spheres in a row), or\n"
     "with --spheres N, N spheres on a grid that the default camera sees whole, or\n"
     "with --from JSON, the scene of a JSON text as `dump` prints it (\"-\" reads it\n"
     "from standard input). Values left out of the JSON take a new scene's values.\n"
     "  --spheres N        0 to 4294967295 spheres\n"
     "  --from JSON        the JSON file to read, or \"-\"\n"
     "  -o, --output FILE  the scene file to write\n",
     kMakeOptions, runMake},
    {"render", "render FILE -o PNG [--size WxH] [--frames N]",
     "Draws a scene into a PNG picture exactly as a view of that size draws it,\n"
     "with no display, through the same drawing code as the application.\n"
     "  -o, --output PNG   the picture to write\n"
     "  --size WxH         the size in pixels (default 800x600)\n"
     "  --frames N         draws N frames and prints the median time of one\n",
     kRenderOptions, runRender},
};

std::string overallUsage() {
    std::string text = std::string("Usage: ") + kProgram + " COMMAND ...\n\n" +
                       "Reads, writes and draws Veltrane scene files (.vlt) without a window.\n\nCommands:\n";
    for (const Command& c : kCommands) text += std::string("  ") + kProgram + " " + c.synopsis + "\n";
    text += std::string("\nRun '") + kProgram + " COMMAND --help' for what a command does.\n";
    return text;
}

std::string commandUsage(const Command& c) {
    return std::string("Usage: ") + kProgram + " " + c.synopsis + "\n\n" + c.help;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    if (args.empty()) {
        std::fputs(overallUsage().c_str(), stderr);
        return kExitFailure;
    }
    // "help CMD" is "CMD --help".
    if (args.front() == "-h" || args.front() == "--help" || args.front() == "help") {
        if (args.size() < 2) {
            std::fputs(overallUsage().c_str(), stdout);
            return 0;
        }
        args.erase(args.begin());
        args.emplace_back("--help");
    }
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const Command& c) { return args.front() == c.name; });
    if (command == std::end(kCommands)) return fail("unknown command \"" + args.front() + "\"\n\n" + overallUsage());
    args.erase(args.begin());
    try {
        const ToolArgs parsed = parseToolArgs(args, command->options);
        if (parsed.help) {
            writeOut(commandUsage(*command));
            return 0;
        }
        return command->run(parsed);
    } catch (const UsageError& e) {
        return fail(std::string(command->name) + ": " + e.what() + "\nUsage: " + kProgram + " " + command->synopsis);
    } catch (const ToolError& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail("there is not enough memory for this scene");
    }
}
