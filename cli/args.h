// The one rule by which the commands read their arguments: "--name" or
// "--name=value" is an option, anything else a file name.
#pragma once

#include <optional>
#include <string>

namespace cli {

struct OptionArg {
    std::string name;                  // "--name"
    std::optional<std::string> value;  // the text after "=", when there is one
};

// The option arg names, or nothing when arg is a file name (it does not start
// with "--", or is "--" alone when dashAloneIsFile).
inline std::optional<OptionArg> optionArg(const std::string& arg, bool dashAloneIsFile = false)
{
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0 || (dashAloneIsFile && arg == "--"))
        return std::nullopt;
    OptionArg o{arg, std::nullopt};
    if (const auto eq = arg.find('='); eq != std::string::npos) {
        o.name = arg.substr(0, eq);
        o.value = arg.substr(eq + 1);
    }
    return o;
}

}  // namespace cli
