/*
 * Turns an export job into glTF output: the switches become options, the scene becomes a model in
 * memory, and the model goes to standard output or a file. Errors of the glTF code are rethrown as
 * the export's own types, with their messages kept.
 */
#include "gltfexport.h"

#include <unistd.h>

#include <QFile>

#include "tools/exportformat.h"
#include "tools/gltfscene.h"
#include "tools/gltfwriter.h"
#include "tools/toolargs.h"

namespace {

/// The form the file name asks for: ".glb", or ".gltf" with its buffer
/// inside or (with --bin) beside it; standard output takes ".glb".
GltfForm formOf(const ExportJob& job) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(job.path));
    const bool binary = job.path == "-" || name.endsWith(QLatin1String(".glb"), Qt::CaseInsensitive);
    // Binary wins over sideCar, so Check has to refuse that pair: Write alone would ignore --bin.
    return binary ? GltfForm::Binary : job.sideCar ? GltfForm::SideCar : GltfForm::Embedded;
}

void writeStandardOutput(const std::string& bytes) {
    QFile out;
    // Unbuffered, so a failed write shows in the count returned here and not later at close; a
    // short write counts as a failure too.
    if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        throw ExportWriteError("the glTF scene could not be written to standard output: " +
                               out.errorString().toStdString());
}

}  // namespace

namespace gltfexport {

void Check(const ExportJob& job) {
    if (formOf(job) == GltfForm::Binary && job.sideCar)
        throw UsageError("--bin is for a .gltf file: a .glb holds its buffer itself");
}

void Write(const ExportJob& job) {
    GltfOptions options;
    options.solid = job.solid;
    options.instanced = job.instanced;
    options.aspect = job.aspect;
    options.generator = job.generator;
    tinygltf::Model model;
    try {
        model = SceneToGltf(job.doc, options);
    } catch (const GltfSceneError& e) {
        throw ExportSceneError(e.what());
    }
    // Has to come before the file branch, which would take "-" as a file name.
    if (job.path == "-") return writeStandardOutput(GltfBytes(model, GltfForm::Binary));
    try {
        WriteGltf(model, QFile::decodeName(QByteArray::fromStdString(job.path)), formOf(job));
    } catch (const GltfWriteError& e) {
        throw ExportWriteError(e.what());
    }
}

}  // namespace gltfexport
