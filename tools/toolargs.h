#pragma once

#include <QStringList>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// A command line that does not fit the command's usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An option a command accepts: "--spheres N", "-o FILE" / "--output FILE".
struct ToolOption {
    std::string_view name;       // the long form, with its dashes
    std::string_view shortName;  // "" when there is none
    std::string_view valueName;  // what its value is ("N", "FILE"); "" for an option without one
    std::string_view description;
};

/// A command's arguments, as QCommandLineParser split them: what stood alone,
/// and each option's value by long name.
struct ToolArgs {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> values;
    bool help = false;

    bool has(std::string_view option) const;
    const std::string& value(std::string_view option) const;
};

/// Splits the arguments after the command name. Options may come anywhere,
/// as "--name value" or "--name=value"; "-h" and "--help" ask for help; a
/// lone "-" stands for standard input or output. Throws UsageError for
/// unknown options, missing values and repeats.
ToolArgs parseToolArgs(const QStringList& args, std::span<const ToolOption> options);

/// The "Options:" part of a command's help: every option with its value and
/// what it is for, as QCommandLineParser lays them out.
std::string optionsHelp(std::span<const ToolOption> options);

/// A whole number from `min` to `max` given for `what`, or a UsageError.
unsigned long long parseWholeNumber(const std::string& text, unsigned long long min, unsigned long long max,
                                    const std::string& what);
