#include "cli/oscillation_args.h"

#include "core/numbers.h"
#include "core/words.h"

#include <cmath>

namespace cli {

namespace {

// "a, b or c" of an enum's words.
template <class E>
std::string words(std::string_view (*word)(E), int count)
{
    std::vector<std::string_view> all;
    for (int i = 0; i < count; ++i)
        all.push_back(word(static_cast<E>(i)));
    return core::listWords(all);
}

double seconds(const std::string& name, const std::string& value, bool positive)
{
    const std::optional<double> v = core::parseNumber(value);
    if (!v || !std::isfinite(*v) || (positive && !(*v > 0)))
        throw OscillationUsage{name + " is a time in seconds" + (positive ? " above 0" : "") + ", not '" + value +
                               "'"};
    return *v;
}

}  // namespace

std::vector<std::string> spectrumOptions()
{
    return {"--window", "--scaling", "--detrend", "--averaging", "--segment", "--overlap", "--pad", "--peaks",
            "--from", "--to", "--resample"};
}

std::vector<std::string> dampingOptions()
{
    return {"--baseline", "--from", "--to"};
}

std::vector<std::string> oscillationFlags()
{
    return {"--resample"};
}

bool takeOscillationOption(const std::string& name, const std::string& value, OscillationArgs& a)
{
    if (name == "--window") {
        const auto w = core::spectrumWindowFromWord(value);
        if (!w)
            throw OscillationUsage{"--window is " + words(core::spectrumWindowWord, core::kSpectrumWindowCount) +
                                   ", not '" + value + "'"};
        a.spectrum.window = *w;
    } else if (name == "--scaling") {
        const auto s = core::spectrumScalingFromWord(value);
        if (!s)
            throw OscillationUsage{"--scaling is " + words(core::spectrumScalingWord, core::kSpectrumScalingCount) +
                                   ", not '" + value + "'"};
        a.spectrum.scaling = *s;
    } else if (name == "--detrend") {
        const auto d = core::detrendFromWord(value);
        if (!d)
            throw OscillationUsage{"--detrend is " + words(core::detrendWord, core::kDetrendCount) + ", not '" +
                                   value + "'"};
        a.spectrum.detrend = *d;
    } else if (name == "--averaging") {
        const auto v = core::averagingFromWord(value);
        if (!v)
            throw OscillationUsage{"--averaging is " + words(core::averagingWord, core::kAveragingCount) +
                                   ", not '" + value + "'"};
        a.spectrum.averaging = *v;
    } else if (name == "--segment") {
        a.segmentSeconds = seconds(name, value, true);
    } else if (name == "--pad") {
        a.padSeconds = seconds(name, value, true);
    } else if (name == "--overlap") {
        const std::optional<double> v = core::parseNumber(value);
        if (!v || !(*v >= 0 && *v < 1))
            throw OscillationUsage{"--overlap is a fraction of a segment, at least 0 and below 1, not '" + value +
                                   "'"};
        a.spectrum.overlap = *v;
    } else if (name == "--peaks") {
        const std::optional<int> k = core::parseInteger(value);
        if (!k || *k < 1)
            throw OscillationUsage{"--peaks is a number of peaks from 1, not '" + value + "'"};
        a.peaks = static_cast<std::size_t>(*k);
    } else if (name == "--baseline") {
        const auto b = core::dampingBaselineFromWord(value);
        if (!b)
            throw OscillationUsage{"--baseline is " + words(core::dampingBaselineWord, core::kDampingBaselineCount) +
                                   ", not '" + value + "'"};
        a.baseline = *b;
    } else if (name == "--from") {
        a.from = seconds(name, value, false);
    } else if (name == "--to") {
        a.to = seconds(name, value, false);
    } else if (name == "--resample") {
        a.resample = true;
    } else {
        return false;
    }
    return true;
}

void checkOscillationArgs(const OscillationArgs& a)
{
    if (a.from && a.to && !(*a.to > *a.from))
        throw OscillationUsage{"--to must be after --from"};
}

core::SpectrumSettings spectrumSettingsAt(const OscillationArgs& a, double rate)
{
    core::SpectrumSettings s = a.spectrum;
    if (a.segmentSeconds) {
        const double n = std::round(*a.segmentSeconds * rate);
        if (n < 2)
            throw OscillationUsage{"--segment holds fewer than two samples at " + std::to_string(rate) +
                                   " samples per second"};
        s.segment = static_cast<std::size_t>(n);
    }
    if (a.padSeconds)
        s.padTo = static_cast<std::size_t>(std::round(*a.padSeconds * rate));
    return s;
}

}  // namespace cli
