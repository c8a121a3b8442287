#include "cli/embed.h"

#include "cli/args.h"
#include "core/embedding.h"
#include "core/numbers.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace cli {

namespace {

std::string number(double v)
{
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
    return std::string(text, end.ptr);
}

// The options of this command taken out of args (each with its value, or
// flag alone); the rest is left for the column's loader.
struct Taken {
    std::vector<std::string> rest;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> flags;
    const std::string* value(const std::string& name) const
    {
        const std::string* found = nullptr;
        for (const auto& [n, v] : values)
            if (n == name)
                found = &v;
        return found;
    }
    bool flag(const std::string& name) const
    {
        for (const auto& f : flags)
            if (f == name)
                return true;
        return false;
    }
};

Taken take(const std::vector<std::string>& args, const std::vector<std::string>& withValue,
           const std::vector<std::string>& flags)
{
    Taken t;
    t.rest.assign(args.begin(), args.begin() + std::min<std::size_t>(2, args.size()));
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::optional<OptionArg> option = optionArg(args[i], true);
        bool mine = false;
        if (option) {
            for (const auto& name : withValue)
                if (option->name == name) {
                    mine = true;
                    if (option->value)
                        t.values.emplace_back(name, *option->value);
                    else if (i + 1 < args.size())
                        t.values.emplace_back(name, args[++i]);
                    else
                        throw SeriesUsage{"option " + name + " needs a value"};
                }
            for (const auto& name : flags)
                if (option->name == name) {
                    if (option->value)
                        throw SeriesUsage{"option " + name + " takes no value"};
                    mine = true;
                    t.flags.push_back(name);
                }
        }
        if (!mine)
            t.rest.push_back(args[i]);
    }
    return t;
}

int wholeOption(const Taken& t, const std::string& name, int least, int fallback, const char* what)
{
    const std::string* text = t.value(name);
    if (!text)
        return fallback;
    const std::optional<int> v = core::parseInteger(*text);
    if (!v || *v < least)
        throw SeriesUsage{name + " is " + what + ", not '" + *text + "'"};
    return *v;
}

void finish()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw std::runtime_error("cannot write to standard output");
}

}  // namespace

int embed(const std::vector<std::string>& args, const ColumnLoader& load)
{
    const Taken t = take(args, {"--max-tau", "--bins", "--tau", "--dimension"}, {"--suggest-tau"});
    const bool suggest = t.flag("--suggest-tau");
    const int maxTau = wholeOption(t, "--max-tau", 1, -1, "a delay in samples from 1");
    const int bins = wholeOption(t, "--bins", 2, 0, "a bin count from 2");
    const int tau = wholeOption(t, "--tau", 1, 0, "a delay in samples from 1");
    const int dimension = wholeOption(t, "--dimension", 2, 2, "a dimension from 2 to 10");
    if (dimension > 10)
        throw SeriesUsage{"--dimension is a dimension from 2 to 10, not '" + *t.value("--dimension") + "'"};
    if (!suggest && tau == 0)
        throw SeriesUsage{"embed needs --suggest-tau, or --tau N for the delay vectors"};
    if (!suggest && (t.value("--max-tau") || t.value("--bins")))
        throw SeriesUsage{"--max-tau and --bins go with --suggest-tau"};
    if (suggest && t.value("--dimension"))
        throw SeriesUsage{"--dimension goes with --tau, not with --suggest-tau"};

    const ColumnSeries series = load(t.rest);
    const std::vector<double>& x = series.values;

    if (!suggest) {
        // The delay vectors: one line per sample that has all its coordinates.
        std::string line;
        const std::size_t step = static_cast<std::size_t>(tau), dim = static_cast<std::size_t>(dimension);
        std::fputs("x(t)", stdout);
        for (std::size_t d = 1; d < dim; ++d)
            std::printf("\tx(t+%zu)", d * step);
        std::fputc('\n', stdout);
        for (std::size_t i = 0; i + (dim - 1) * step < x.size(); ++i) {
            line.clear();
            for (std::size_t d = 0; d < dim; ++d) {
                if (d)
                    line.push_back('\t');
                line += number(x[i + d * step]);
            }
            line.push_back('\n');
            std::fputs(line.c_str(), stdout);
        }
        finish();
        return 0;
    }

    const int largest = maxTau > 0 ? maxTau : core::defaultMaxTau(x.size());
    if (largest < 2 || x.size() < 8)
        throw std::runtime_error(series.file + ": column '" + series.header + "' has " +
                                 std::to_string(x.size()) + " value(s), too few to suggest a delay");
    const core::MutualInformation mi = core::mutualInformation(x, largest, bins);
    const std::vector<double> acf = core::autocorrelation(x, largest);
    const std::optional<int> miTau = core::firstMinimum(mi.values);
    const std::optional<int> acfTau = core::firstZero(acf);
    auto said = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("none"); };
    std::printf("mi_tau %s\n", said(miTau).c_str());
    std::printf("acf_tau %s\n", said(acfTau).c_str());
    // The false neighbours at the delay given, else the mutual information's
    // suggestion, else the autocorrelation's.
    const int fnnTau = tau ? tau : miTau ? *miTau : acfTau ? *acfTau : 1;
    const std::vector<double> fnn = core::falseNearestNeighbours(x, fnnTau);
    for (std::size_t m = 0; m < fnn.size(); ++m)
        std::printf("fnn %zu %s\n", m + 1, number(fnn[m]).c_str());
    std::fprintf(stderr,
                 "note: mutual information on %d x %d bins for delays 0..%d; %s; false neighbours at a delay of %d\n",
                 mi.bins, mi.bins, largest,
                 miTau ? "its first minimum" : "it has no minimum in that range (raise --max-tau)", fnnTau);
    if (!acfTau)
        std::fprintf(stderr, "note: the autocorrelation stays above 0 up to a delay of %d (raise --max-tau)\n",
                     largest);
    finish();
    return 0;
}

int crossings(const std::vector<std::string>& args, const ColumnLoader& load)
{
    const Taken t = take(args, {"--level", "--direction"}, {});
    const std::string* levelText = t.value("--level");
    if (!levelText)
        throw SeriesUsage{"crossings needs --level L"};
    const std::optional<double> level = core::parseNumber(*levelText);
    if (!level)
        throw SeriesUsage{"--level is a number, not '" + *levelText + "'"};
    core::CrossingDirection direction = core::CrossingDirection::Up;
    if (const std::string* d = t.value("--direction")) {
        if (*d == "up")
            direction = core::CrossingDirection::Up;
        else if (*d == "down")
            direction = core::CrossingDirection::Down;
        else if (*d == "both")
            direction = core::CrossingDirection::Both;
        else
            throw SeriesUsage{"--direction is up, down or both, not '" + *d + "'"};
    }
    const ColumnSeries series = load(t.rest);
    std::vector<double> times = series.times;
    if (times.empty()) {
        // No time base: the times are sample indexes.
        times.resize(series.values.size());
        for (std::size_t i = 0; i < times.size(); ++i)
            times[i] = static_cast<double>(i);
    }
    const auto found = core::levelCrossings(times, series.values, *level, direction);
    std::string line;
    for (const core::Crossing& c : found) {
        line = number(c.time);
        line.push_back('\n');
        std::fputs(line.c_str(), stdout);
    }
    finish();
    return 0;
}

}  // namespace cli
