// The options of `quorvex spectrum` and `quorvex damping`, read in one place:
// the spectrum's --window, --scaling, --detrend, --averaging, --segment
// SECONDS, --overlap, --pad SECONDS, --peaks K; the fit's --baseline; both
// commands' --from T --to T (seconds on the time base) and --resample.
#pragma once

#include "core/damping.h"
#include "core/spectrum.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct OscillationArgs {
    core::SpectrumSettings spectrum;
    std::optional<double> segmentSeconds;
    std::optional<double> padSeconds;
    std::optional<std::size_t> peaks;
    core::DampingBaseline baseline = core::DampingBaseline::None;
    std::optional<double> from, to;
    bool resample = false;
};

// A wrong option; message says why in the command line's words.
struct OscillationUsage {
    std::string message;
};

// The options each command takes (with "--"); flags take no value.
std::vector<std::string> spectrumOptions();
std::vector<std::string> dampingOptions();
std::vector<std::string> oscillationFlags();  // "--resample"

// Takes an option (name with "--"); false when it is none of the two lists'.
bool takeOscillationOption(const std::string& name, const std::string& value, OscillationArgs& args);

// After every option: --to not after --from.
void checkOscillationArgs(const OscillationArgs& args);

// The segment and padding in samples at rate (a segment of at least two).
core::SpectrumSettings spectrumSettingsAt(const OscillationArgs& args, double rate);

}  // namespace cli
