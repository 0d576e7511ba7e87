/*
 * Builds the printed version text from the resource's C strings, leaving out the lines whose value
 * is null or empty, except the first line.
 */
#include "versiontext.h"

namespace fw {

QString versionText(const VersionResource& v) {
    auto text = [](const char* value) { return QString::fromUtf8(value ? value : ""); };
    // Both values go into one arg() call, so a "%2" inside the product name is not taken for a
    // placeholder.
    QString out = QStringLiteral("%1 %2\n").arg(text(v.productName), text(v.productVersion));
    const std::pair<const char*, const char*> fields[] = {
        {"File version", v.fileVersion},         {"Product version", v.productVersion},
        {"File description", v.fileDescription}, {"Company", v.companyName},
        {"Internal name", v.internalName},       {"Original file name", v.originalFilename},
    };
    for (const auto& [label, value] : fields)
        if (value && *value) out += QStringLiteral("%1: %2\n").arg(QLatin1String(label), text(value));
    // The copyright notice reads as a sentence of its own.
    if (v.legalCopyright && *v.legalCopyright) out += text(v.legalCopyright) + QLatin1Char('\n');
    return out;
}

}  // namespace fw
