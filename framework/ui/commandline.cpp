/*
 * Reads the arguments in one pass from left to right; the first help, version or error ends it,
 * even after a file was named.
 */
#include "commandline.h"

namespace fw {

CommandLineInfo CommandLineInfo::parse(const QStringList& arguments) {
    CommandLineInfo info;
    bool optionsEnded = false;
    for (const QString& arg : arguments) {
        // After "--" a name such as "-a.nbk" is taken as a file.
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == QLatin1String("--version") || arg == QLatin1String("-v"))) {
            info.action = PrintVersion;
            return info;
        } else if (!optionsEnded && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
            info.action = PrintHelp;
            return info;
        } else if (!optionsEnded && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            // A lone "-" is too short to count as an option and falls through to the file name.
            info.action = Invalid;
            info.error = QStringLiteral("unknown option %1").arg(arg);
            return info;
        } else if (info.fileName.isEmpty()) {
            info.action = FileOpen;
            info.fileName = arg;
        } else {
            info.action = Invalid;
            info.error = QStringLiteral("only one file can be named");
            return info;
        }
    }
    return info;
}

}  // namespace fw
