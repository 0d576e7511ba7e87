#pragma once

#include <QString>
#include <QStringList>

namespace fw {

/// How the help names the command line's one file argument: its
/// placeholder ("FILE.nbk") and what it is for.
struct FileArgument {
    QString name;
    QString description;
};

/// What the command line asks the program to do.
struct CommandLineInfo {
    enum Action { FileNew, FileOpen, PrintVersion, PrintHelp, Invalid };
    /// The exit status of a command line that fits no usage.
    static constexpr int kUsageErrorStatus = 2;

    Action action = FileNew;
    QString fileName;
    QString error;   // for Invalid

    /// Parses the program's arguments (without the program name) with
    /// QCommandLineParser: no argument makes a new document, one path opens
    /// it. Qt's own options (-platform NAME, -style NAME, ...) are accepted
    /// and left to Qt, so the line can be parsed before any Qt application
    /// object exists, which printing the help or version must not need.
    static CommandLineInfo parse(const QStringList& arguments);

    /// The help: the usage line of `program`, its `description`, the options
    /// and the file argument.
    static QString helpText(const QString& program, const QString& description, const FileArgument& file);
    /// The usage line alone, and where to find the rest, for a usage error.
    static QString usageText(const QString& program, const FileArgument& file);
};

}  // namespace fw
