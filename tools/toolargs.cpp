#include "toolargs.h"

#include <charconv>

ToolArgs parseToolArgs(const std::vector<std::string>& args, std::span<const ToolOption> options) {
    ToolArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-') {  // a lone "-" is a name too (standard input)
            parsed.positional.push_back(arg);
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string_view name = std::string_view(arg).substr(0, equals);
        const ToolOption* option = nullptr;
        for (const ToolOption& o : options)
            if (name == o.name || (!o.shortName.empty() && name == o.shortName)) option = &o;
        if (!option) throw UsageError("unknown option " + std::string(name));
        const std::string key(option->name);
        if (parsed.has(key)) throw UsageError("option " + key + " is given twice");
        if (!option->takesValue) {
            if (equals != std::string::npos) throw UsageError("option " + key + " takes no value");
            parsed.values[key] = "";
        } else if (equals != std::string::npos) {
            parsed.values[key] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            parsed.values[key] = args[++i];
        } else {
            throw UsageError("option " + key + " needs a value");
        }
    }
    return parsed;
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
