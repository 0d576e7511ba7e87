#pragma once

#include <cstdint>
#include <span>
#include <string>

// What must hold for any bytes at all that reach the program's two readers of
// outside data. The fuzz targets run these on every input they make; the
// regression test runs them on the seeds and on every input that once failed.
namespace scenefuzz {

/// Opens `bytes` as a scene file the way the program opens one (the
/// document's open, its archive and the sphere list) and checks the outcome.
/// A refused file leaves a message and no sphere; an accepted one saves,
/// opens again to the very same scene and saves to the same bytes again.
/// Returns what went wrong, or an empty text.
std::string checkSceneFile(std::span<const std::uint8_t> bytes);

/// Reads `bytes` as the JSON of `veltrane-scene make --from` and checks the
/// outcome. A refused text leaves a message; an accepted one dumps to JSON
/// that reads back to the very same scene, and makes a scene file that opens
/// to it. Returns what went wrong, or an empty text.
std::string checkSceneJson(std::span<const std::uint8_t> bytes);

}  // namespace scenefuzz
