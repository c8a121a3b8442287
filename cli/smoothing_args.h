// The smoothing options of `quorvex smooth` and `quorvex render`, read by the
// one list of smoothers: --method WORD and the options of every method's
// parameters (--degree, --lambda, --window, --order).
#pragma once

#include "core/smoother_list.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct SmoothingChoice {
    core::Method method = core::Method::None;
    bool methodGiven = false;
    core::SmootherSettings settings;
    // The parameters' texts as given ("auto" for the lambda), by option.
    std::vector<std::pair<std::string, std::string>> given;
    bool has(const std::string& option) const;
    const std::string* text(const std::string& option) const;
};

// A wrong smoothing option; what() says why in the command line's words.
struct SmoothingUsage {
    std::string message;
};

// "--method" and every parameter's "--option" of the list.
std::vector<std::string> smoothingOptions();

// Takes option name (with "--") and its value into choice; false when the
// name is none of smoothingOptions(). SmoothingUsage for a value the option
// does not take.
bool takeSmoothingOption(const std::string& name, const std::string& value, SmoothingChoice& choice);

// After every option: a parameter given with a method it does not belong to,
// or a method's needed parameter not given, is SmoothingUsage.
void checkSmoothingChoice(const SmoothingChoice& choice);

}  // namespace cli
