// Spectra of evenly spaced samples: the amplitude spectrum (a sine of
// amplitude A reads A at its frequency), the power and amplitude spectral
// densities by Welch's method (segments, overlap, averaging), their peaks,
// and the short-time spectra of a spectrogram with its ridge (the peak
// frequency over time). The transforms are FFTW's; a rate in samples per
// second gives frequencies in Hz.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class SpectrumWindow { Rectangular, Hann, Hamming, Blackman, FlatTop };
inline constexpr int kSpectrumWindowCount = 5;
// What the values are: amplitude (the unit of the samples), power spectral
// density (unit^2/Hz) or amplitude spectral density (unit/sqrt(Hz)).
enum class SpectrumScaling { Amplitude, Psd, Asd };
inline constexpr int kSpectrumScalingCount = 3;
enum class Detrend { None, Mean, Linear };
inline constexpr int kDetrendCount = 3;
// How the segments' spectra are put together.
enum class Averaging { Mean, Median };
inline constexpr int kAveragingCount = 2;

// The command line's words, "hann", "psd", "linear", "median"...; and back.
std::string_view spectrumWindowWord(SpectrumWindow w);
std::string_view spectrumScalingWord(SpectrumScaling s);
std::string_view detrendWord(Detrend d);
std::string_view averagingWord(Averaging a);
std::optional<SpectrumWindow> spectrumWindowFromWord(std::string_view word);
std::optional<SpectrumScaling> spectrumScalingFromWord(std::string_view word);
std::optional<Detrend> detrendFromWord(std::string_view word);
std::optional<Averaging> averagingFromWord(std::string_view word);

// A request that cannot be met (too few samples, an overlap of 1, a segment
// longer than the record...); what() says why in the user's words.
struct BadSpectrum : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SpectrumSettings {
    SpectrumWindow window = SpectrumWindow::Hann;
    SpectrumScaling scaling = SpectrumScaling::Amplitude;
    Detrend detrend = Detrend::Mean;
    Averaging averaging = Averaging::Mean;
    // Samples a segment; 0: the whole record as one segment.
    std::size_t segment = 0;
    // Of a segment shared with the next one, 0 <= overlap < 1.
    double overlap = 0.5;
    // The transform's length: segments are padded with zeros to it; 0 (or
    // less than a segment): the segment's length.
    std::size_t padTo = 0;
};

struct Spectrum {
    std::vector<double> frequency;  // Hz (per unit of 1/rate), from 0 up
    std::vector<double> value;      // at each frequency, as scaled
    std::size_t segment = 0;        // samples a segment
    std::size_t transform = 0;      // the transform's length (segment + zeros)
    std::size_t segments = 0;       // segments averaged
    double rate = 1;
    SpectrumSettings settings;
};

// The window's n coefficients (symmetric for the spectrum's use: periodic,
// as a spectral estimator takes them).
std::vector<double> windowCoefficients(SpectrumWindow w, std::size_t n);

// The spectrum of x sampled at rate samples per second. BadSpectrum for
// fewer than two samples, a rate not above 0, a segment of fewer than two
// samples or longer than x, an overlap outside [0, 1).
Spectrum spectrum(std::span<const double> x, double rate, const SpectrumSettings& settings);

struct SpectrumPeak {
    double frequency = 0;  // interpolated between bins
    double value = 0;      // the spectrum's value there (amplitude: the sine's)
    std::size_t bin = 0;   // the local maximum's bin
};

// The count largest local maxima above the lowest bin, sorted by value
// (largest first), each placed between bins where the window's response
// gives the ratio of its larger neighbour to it, and its value corrected by
// the window's response there: a sine between bins reads its frequency and
// amplitude (a density: its density as if it lay on a bin).
std::vector<SpectrumPeak> spectrumPeaks(const Spectrum& s, std::size_t count);

// Short-time spectra: frame k covers samples [k*hop, k*hop + segment), its
// time the middle of the frame in seconds.
struct Spectrogram {
    std::vector<double> time;       // a frame's middle, s
    std::vector<double> frequency;  // as a spectrum's
    std::vector<float> value;       // frame-major: value[k * frequency.size() + j]
    std::vector<double> ridge;      // a frame's peak frequency, interpolated
    std::size_t segment = 0;
    std::size_t transform = 0;
    double rate = 1;
    std::size_t frames() const { return time.size(); }
    std::size_t bins() const { return frequency.size(); }
    // The ridge at time t (linear between the frames' middles, held beyond them).
    double ridgeAt(double t) const;
};

// settings.segment samples a frame (required, >= 2), frames overlapping by
// settings.overlap, each scaled as settings.scaling (no averaging).
Spectrogram spectrogram(std::span<const double> x, double rate, const SpectrumSettings& settings);

// Samples at uneven times put on an even grid: the median step from the first
// time, each value interpolated linearly between its neighbours. times
// ascending, as many as values; the step (1 / rate) is returned in *step.
std::vector<double> resampleEven(std::span<const double> times, std::span<const double> values, double* step);

// The physical units of a spectrum of samples in `unit` ("V"): "V", "V^2/Hz",
// "V/sqrt(Hz)"; a unit with a slash in brackets; without a unit "1", "1/Hz",
// "1/sqrt(Hz)".
std::string spectrumUnit(SpectrumScaling s, std::string_view unit);

}  // namespace core
