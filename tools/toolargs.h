#pragma once

#include <map>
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
    bool takesValue = true;
};

/// A command's arguments: what stood alone, and each option's value by long name.
struct ToolArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> values;
    bool help = false;

    bool has(std::string_view option) const { return values.find(option) != values.end(); }
    const std::string& value(std::string_view option) const { return values.find(option)->second; }
};

/// Splits the arguments after the command name. Options may come anywhere,
/// as "--name value" or "--name=value"; "-h" and "--help" ask for help.
/// Throws UsageError for unknown options, missing values and repeats.
ToolArgs parseToolArgs(const std::vector<std::string>& args, std::span<const ToolOption> options);

/// A whole number from `min` to `max` given for `what`, or a UsageError.
unsigned long long parseWholeNumber(const std::string& text, unsigned long long min, unsigned long long max,
                                    const std::string& what);
