#pragma once

#include <QString>
#include <stdexcept>
#include <string>
#include <tiny_gltf.h>

#include "core/safesavefile.h"

/// The three ways a glTF scene is kept: JSON with its buffer inside (base64),
/// JSON with its buffer in a ".bin" file beside it, or one binary ".glb".
enum class GltfForm { Embedded, SideCar, Binary };

/// A glTF file that could not be written, with the system's reason.
class GltfWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The whole file of a one-file form (Embedded or Binary), as tinygltf
/// writes it: compact JSON, or the binary container.
std::string GltfBytes(const tinygltf::Model& model, GltfForm form);

/// The side-car file of a ".gltf": its name with ".bin" for ".gltf".
QString SideCarPath(const QString& gltfPath);

/// Writes the model to `path` in `form` as every save of the program is
/// written: each file into a temporary one beside it that replaces the old
/// file only once complete and synced, so a failure leaves the files on disk
/// as they were. The side-car form writes the ".bin" first and puts the old
/// one back if the ".gltf" then fails. Throws GltfWriteError. A test
/// replaces the save's system calls to make it fail part way.
void WriteGltf(tinygltf::Model& model, const QString& path, GltfForm form,
               const fw::SaveCalls& calls = fw::SaveCalls::system());
