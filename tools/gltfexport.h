#pragma once

struct ExportJob;

/// The export's glTF 2.0 format: a ".gltf" (JSON, with its buffer inside or,
/// with --bin, in a ".bin" beside it) or a ".glb" (binary), which is also
/// what standard output takes.
namespace gltfexport {

/// Refuses --bin for the binary form, which holds its buffer itself.
void Check(const ExportJob& job);

/// Builds the scene's glTF model and writes it as every save is written.
void Write(const ExportJob& job);

}  // namespace gltfexport
