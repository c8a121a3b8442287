#include "cli/smoothing_args.h"

#include "core/numbers.h"

#include <cmath>

namespace cli {

namespace {

using Kind = core::SmootherParameter::Kind;

std::string optionName(const core::SmootherParameter& p)
{
    return "--" + std::string(p.option);
}

// The method a parameter option belongs to, and the parameter.
struct Owner {
    const core::Smoother* smoother = nullptr;
    const core::SmootherParameter* parameter = nullptr;
};

Owner ownerOf(const std::string& name)
{
    for (const core::Smoother& s : core::smootherList())
        for (const core::SmootherParameter& p : s.parameters)
            if (optionName(p) == name)
                return {&s, &p};
    return {};
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : " and ") + words[i];
    return text;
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
    const Owner owner = ownerOf(name);
    if (!owner.parameter)
        return false;
    const core::SmootherParameter& p = *owner.parameter;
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
        c.settings.*p.field = *v;
    }
    c.given.emplace_back(name, value);
    return true;
}

void checkSmoothingChoice(const SmoothingChoice& c)
{
    for (const core::Smoother& s : core::smootherList()) {
        std::vector<std::string> own, needed;
        bool givenElsewhere = false;
        for (const core::SmootherParameter& p : s.parameters) {
            if (!p.onlyWithItsMethod)
                continue;
            own.push_back(optionName(p));
            givenElsewhere = givenElsewhere || (c.has(optionName(p)) && c.method != s.method);
            if (p.needed)
                needed.push_back(optionName(p) + " " + std::string(p.symbol));
        }
        if (givenElsewhere)
            throw SmoothingUsage{joined(own) + (own.size() > 1 ? " go" : " goes") + " with --method " +
                                 std::string(s.word)};
        if (c.method == s.method)
            for (const core::SmootherParameter& p : s.parameters)
                if (p.needed && !c.has(optionName(p)))
                    throw SmoothingUsage{"--method " + std::string(s.word) + " needs " + joined(needed)};
    }
}

}  // namespace cli
