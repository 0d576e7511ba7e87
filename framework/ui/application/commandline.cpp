#include "commandline.h"

#include <QCommandLineParser>
#include <array>

namespace fw {

namespace {

// Qt's own options, which the Qt application object takes out of the
// arguments: with or without a value.
constexpr std::array kQtValueOptions = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                        "qmljsdebugger", "qwindowgeometry", "qwindowicon", "qwindowtitle",
                                        "session", "display", "geometry", "style", "stylesheet"};
constexpr std::array kQtSwitches = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and exits.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Prints the version and exits.")};

    Parser() {
        // Qt's options are single-dash words: "-platform xcb".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        for (const char* name : kQtValueOptions) addHidden(name, QStringLiteral("VALUE"));
        for (const char* name : kQtSwitches) addHidden(name, QString());
    }
    /// Only the help names the file argument: parsing takes any.
    void nameFile(const FileArgument& file) {
        parser.addPositionalArgument(file.name, file.description, QStringLiteral("[%1]").arg(file.name));
    }
    void addHidden(const char* name, const QString& valueName) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), valueName);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
};

}  // namespace

CommandLineInfo CommandLineInfo::parse(const QStringList& arguments) {
    Parser p;
    CommandLineInfo info;
    // The parser takes the program's name first.
    if (!p.parser.parse(QStringList{QString()} + arguments)) {
        info.action = Invalid;
        info.error = p.parser.errorText();
        return info;
    }
    if (p.parser.isSet(p.help)) {
        info.action = PrintHelp;
        return info;
    }
    if (p.parser.isSet(p.version)) {
        info.action = PrintVersion;
        return info;
    }
    const QStringList files = p.parser.positionalArguments();
    if (files.size() > 1) {
        info.action = Invalid;
        info.error = QStringLiteral("only one file can be named, not %1.").arg(files.size());
    } else if (files.size() == 1) {
        info.action = FileOpen;
        info.fileName = files.front();
    }
    return info;
}

QString CommandLineInfo::helpText(const QString& program, const QString& description, const FileArgument& file) {
    Parser p;
    p.nameFile(file);
    p.parser.setApplicationDescription(description);
    // The parser names the program by the path it was started with, or not
    // at all before the Qt application exists: the usage line names it by
    // its name.
    QString text = p.parser.helpText();
    const qsizetype usageEnd = text.indexOf(QStringLiteral(" [options]"));
    return QStringLiteral("Usage: ") + program + text.mid(usageEnd);
}

QString CommandLineInfo::usageText(const QString& program, const FileArgument& file) {
    const QString help = helpText(program, QString(), file);
    return help.left(help.indexOf(QLatin1Char('\n')) + 1) +
           QStringLiteral("Run '%1 --help' for its options.\n").arg(program);
}

}  // namespace fw
