#include "cli/smoothing_args.h"

#include "core/numbers.h"
#include "core/words.h"

#include <algorithm>
#include <cmath>

namespace cli {

namespace {

using Kind = core::SmootherParameter::Kind;

std::string optionName(const core::SmootherParameter& p)
{
    return "--" + std::string(p.option);
}

// The methods that take a parameter option, each with its parameter (two
// methods may share an option, each with a field of its own).
struct Owner {
    const core::Smoother* smoother;
    const core::SmootherParameter* parameter;
};

std::vector<Owner> ownersOf(const std::string& name)
{
    std::vector<Owner> owners;
    for (const core::Smoother& s : core::smootherList())
        for (const core::SmootherParameter& p : s.parameters)
            if (optionName(p) == name)
                owners.push_back({&s, &p});
    return owners;
}

bool takes(const core::Smoother& s, const std::string& option)
{
    for (const core::SmootherParameter& p : s.parameters)
        if (optionName(p) == option)
            return true;
    return false;
}

}  // namespace

bool SmoothingChoice::has(const std::string& option) const
{
    return text(option) != nullptr;
}

const std::string* SmoothingChoice::text(const std::string& option) const
{
    for (const auto& [name, value] : given)
        if (name == option)
            return &value;
    return nullptr;
}

std::vector<std::string> smoothingOptions()
{
    std::vector<std::string> names{"--method"};
    for (const core::Smoother& s : core::smootherList())
        for (const core::SmootherParameter& p : s.parameters)
            if (std::find(names.begin(), names.end(), optionName(p)) == names.end())
                names.push_back(optionName(p));
    return names;
}

bool takeSmoothingOption(const std::string& name, const std::string& value, SmoothingChoice& c)
{
    if (name == "--method") {
        const core::Smoother* s = core::smootherByWord(value);
        if (!s)
            throw SmoothingUsage{"--method is " + core::smootherWords() + ", not '" + value + "'"};
        c.method = s->method;
        c.methodGiven = true;
        return true;
    }
    const std::vector<Owner> owners = ownersOf(name);
    if (owners.empty())
        return false;
    // Read by the first method that takes it; every method's field is set.
    const core::SmootherParameter& p = *owners.front().parameter;
    if (p.kind == Kind::Lambda) {
        if (value == "auto") {
            c.settings.lambda.reset();
        } else {
            const std::optional<double> lambda = core::parseNumber(value);
            if (!lambda || !(*lambda > 0.0) || !std::isfinite(*lambda))
                throw SmoothingUsage{name + " is auto or a positive number, not '" + value + "'"};
            c.settings.lambda = lambda;
        }
    } else {
        const std::optional<int> v = core::parseInteger(value);
        // The degree's range is said here; a window's and an order's against
        // the column are the smoother's to say.
        if (p.kind == Kind::Degree && (!v || *v < p.min || *v > p.max))
            throw SmoothingUsage{name + " is a whole number from " + std::to_string(p.min) + " to " +
                                 std::to_string(p.max) + ", not '" + value + "'"};
        if (!v)
            throw SmoothingUsage{name + " is a whole number, not '" + value + "'"};
        for (const Owner& o : owners)
            if (o.parameter->field)
                c.settings.*o.parameter->field = *v;
    }
    c.given.emplace_back(name, value);
    return true;
}

void checkSmoothingChoice(const SmoothingChoice& c)
{
    const core::Smoother& chosen = core::smoother(c.method);
    // An option of another method's: named with the options of the method
    // that takes it ("--window and --order go with --method savgol"), or with
    // every method that takes it.
    for (const auto& [option, value] : c.given) {
        if (takes(chosen, option))
            continue;
        std::vector<std::string> methods;
        const core::Smoother* only = nullptr;
        for (const Owner& o : ownersOf(option)) {
            if (!o.parameter->onlyWithItsMethod)
                continue;
            methods.push_back(std::string(o.smoother->word));
            only = o.smoother;
        }
        if (methods.empty())
            continue;
        std::vector<std::string> options{option};
        if (methods.size() == 1) {
            options.clear();
            for (const core::SmootherParameter& p : only->parameters)
                if (p.onlyWithItsMethod)
                    options.push_back(optionName(p));
        }
        throw SmoothingUsage{core::listWords(options, "and") + (options.size() > 1 ? " go" : " goes") +
                             " with --method " + core::listWords(methods)};
    }
    std::vector<std::string> needed;
    bool missing = false;
    for (const core::SmootherParameter& p : chosen.parameters) {
        if (!p.needed)
            continue;
        needed.push_back(optionName(p) + " " + std::string(p.symbol));
        missing = missing || !c.has(optionName(p));
    }
    if (missing)
        throw SmoothingUsage{"--method " + std::string(chosen.word) + " needs " + core::listWords(needed, "and")};
}

}  // namespace cli
