#pragma once

#include <QString>
#include <QStringList>

namespace fw {

/// What the command line asks the program to do.
struct CommandLineInfo {
    enum Action { FileNew, FileOpen, PrintVersion, PrintHelp, Invalid };
    Action action = FileNew;
    QString fileName;
    QString error;   // for Invalid

    /// Parses the program's arguments (without the program name): no
    /// argument makes a new document, one path opens it.
    static CommandLineInfo parse(const QStringList& arguments);
};

}  // namespace fw
