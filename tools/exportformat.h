#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

class CVeltraneDoc;

/// What `veltrane-scene export` hands a format: the scene, the file to write
/// ("-" for standard output) and the command line's switches.
struct ExportJob {
    ExportJob(const CVeltraneDoc& scene, std::string file) : doc(scene), path(std::move(file)) {}

    const CVeltraneDoc& doc;
    std::string path;
    bool sideCar = false;    // --bin
    bool solid = false;      // --solid
    bool instanced = false;  // --instanced
    double aspect = 4.0 / 3.0;  // the width over the height of the view a camera shows
    std::string generator;   // the program and version a file names as its writer
};

/// A scene the format cannot hold; the tool says so after the scene's name.
class ExportSceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A file that could not be written, with the whole message for the user.
class ExportWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One format the export writes: its name, the endings (any case) of the
/// file names that ask for it, a look at the switches before the scene is
/// read (a UsageError where they do not fit) and the writer (an
/// ExportSceneError or ExportWriteError where it fails). A new format is a
/// file of its own with these two functions and one line in the table of
/// exportformats.cpp.
struct ExportFormat {
    std::string_view name;
    std::array<std::string_view, 4> suffixes;  // the unused ones empty
    void (*check)(const ExportJob& job);
    void (*write)(const ExportJob& job);
};
