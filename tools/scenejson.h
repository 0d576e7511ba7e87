#pragma once

#include <string>
#include <string_view>

class CVeltraneDoc;

// A scene as JSON, for scripts:
//
//   {
//     "camera": {"transSpeed": 0.02, "rotSpeed": 0.33333334, "rotX": 0, "rotY": 0, "rotZ": 0,
//                "axisY": 1, "transX": 0, "transY": 0, "transZ": -15},
//     "spheres": [
//       {"x": -100, "y": 0, "z": 0, "red": 0, "green": 0, "blue": 1, "radius": 1},
//       ...
//     ]
//   }
//
// The camera values come in the order the file holds them; numbers are exact
// (exactnumber.h), so a scene read from this text saves to the very bytes it
// was dumped from.

/// The whole scene: the camera, then every sphere in list order.
std::string sceneToJson(const CVeltraneDoc& doc);

/// Fills an empty document from such a text. A camera value left out takes
/// the new scene's value, as does a sphere value (centre 0, colour and radius
/// of a new sphere); unknown or repeated names are errors, so that typing
/// mistakes do not pass unseen. Throws JsonError; the spheres made until then
/// are in the document for its DeleteContents.
void sceneFromJson(std::string_view text, CVeltraneDoc& doc);
