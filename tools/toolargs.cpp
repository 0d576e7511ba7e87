#include "toolargs.h"

#include <QCommandLineParser>
#include <charconv>
#include <memory>

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

/// The option's names as QCommandLineParser takes them: without their dashes.
QStringList namesOf(const ToolOption& option) {
    QStringList names;
    if (!option.shortName.empty()) names << text(option.shortName).mid(1);
    names << text(option.name).mid(2);
    return names;
}

/// A parser that knows the command's options and its own help option.
std::unique_ptr<QCommandLineParser> parserFor(std::span<const ToolOption> options) {
    // QCommandLineParser's defaults: "-o" and the like are one-letter options,
    // and options may come after the names.
    auto parser = std::make_unique<QCommandLineParser>();
    for (const ToolOption& o : options)
        parser->addOption(QCommandLineOption(namesOf(o), text(o.description), text(o.valueName)));
    parser->addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Shows this help and exits.")));
    return parser;
}

}  // namespace

bool ToolArgs::has(std::string_view option) const {
    for (const auto& [name, value] : values)
        if (name == option) return true;
    return false;
}

const std::string& ToolArgs::value(std::string_view option) const {
    for (const auto& entry : values)
        if (entry.first == option) return entry.second;
    throw std::logic_error("option not given: " + std::string(option));
}

ToolArgs parseToolArgs(const QStringList& args, std::span<const ToolOption> options) {
    const std::unique_ptr<QCommandLineParser> parser = parserFor(options);
    // The parser takes the program's name first; ours is not among the arguments.
    if (!parser->parse(QStringList{QString()} + args)) throw UsageError(parser->errorText().toStdString());
    ToolArgs parsed;
    parsed.help = parser->isSet(QStringLiteral("help"));
    for (const QString& arg : parser->positionalArguments()) parsed.positional.push_back(arg.toStdString());
    for (const ToolOption& o : options) {
        const QString name = text(o.name).mid(2);
        const QStringList given = parser->values(name);
        if (!parser->isSet(name)) continue;
        if (given.size() > 1) throw UsageError("option " + std::string(o.name) + " is given twice");
        parsed.values.emplace_back(std::string(o.name), given.isEmpty() ? std::string() : given.front().toStdString());
    }
    return parsed;
}

std::string optionsHelp(std::span<const ToolOption> options) {
    // Everything of QCommandLineParser's help from its option list on: the
    // usage line above it is the command's own.
    const QString help = parserFor(options)->helpText();
    return help.mid(help.indexOf(QStringLiteral("Options:"))).toStdString();  // there is always --help
}

unsigned long long parseWholeNumber(const std::string& text, unsigned long long min, unsigned long long max,
                                    const std::string& what) {
    unsigned long long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || value < min ||
        value > max)
        throw UsageError(what + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not \"" + text + "\"");
    return value;
}
