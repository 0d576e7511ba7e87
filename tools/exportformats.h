#pragma once

#include <span>
#include <string>

#include "tools/exportformat.h"

/// Every format, in the order the usage names them; standard output ("-")
/// takes the first.
std::span<const ExportFormat> ExportFormats();

/// The format that the file name `path` asks for, or a UsageError that
/// names every ending the export knows.
const ExportFormat& ExportFormatFor(const std::string& path);

/// The output part of the export's usage, each ending after "OUT" and
/// parted by bars: "OUT.gltf|OUT.glb".
std::string ExportOutputs();
