/*
 * Chooses the export's writer from the output path by walking one constant table. The lookup, the
 * refusal's list of endings and the usage text all derive from that table, so a new row reaches
 * all three.
 */
#include "exportformats.h"

#include <QFile>
#include <QString>
#include <vector>

#include "tools/gltfexport.h"
#include "tools/toolargs.h"

namespace {

// The formats of the export, one line each.
constexpr ExportFormat kFormats[] = {
    {"glTF 2.0", {".gltf", ".glb"}, gltfexport::Check, gltfexport::Write},
};

const char* const kStandardStream = "-";

bool endsIn(const std::string& path, std::string_view suffix) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    return name.endsWith(QString::fromUtf8(suffix.data(), static_cast<qsizetype>(suffix.size())), Qt::CaseInsensitive);
}

/// Every ending the export knows, as a sentence lists them: ".a, .b or .c".
std::string everySuffix() {
    std::vector<std::string_view> all;
    for (const ExportFormat& format : kFormats)
        for (std::string_view suffix : format.suffixes)
            if (!suffix.empty()) all.push_back(suffix);
    std::string text;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // With two endings, i = 1 is already the last, which gives ".gltf or .glb" with no comma.
        if (i > 0) text += i + 1 == all.size() ? " or " : ", ";
        text += all[i];
    }
    return text;
}

}  // namespace

std::span<const ExportFormat> ExportFormats() { return kFormats; }

const ExportFormat& ExportFormatFor(const std::string& path) {
    if (path == kStandardStream) return kFormats[0];
    // Unused suffix slots are empty and every name ends in an empty string, so without the empty
    // check the first row would take any path.
    for (const ExportFormat& format : kFormats)
        for (std::string_view suffix : format.suffixes)
            if (!suffix.empty() && endsIn(path, suffix)) return format;
    throw UsageError("the file to write must end in " + everySuffix() + ", not \"" + path + "\"");
}

std::string ExportOutputs() {
    std::string text;
    // The text is empty only before the first ending, so no bar leads.
    for (const ExportFormat& format : kFormats)
        for (std::string_view suffix : format.suffixes)
            if (!suffix.empty()) text += (text.empty() ? "OUT" : "|OUT") + std::string(suffix);
    return text;
}
