// quorvex: the toolset's command-line tool over the file formats and the
// numeric core: smooth a column, dump or describe a table, convert a table,
// digitize a picture of a graph, render a view of the analysis program.
#include "cli/args.h"
#include "cli/embed.h"
#include "cli/graphics.h"
#include "cli/oscillation_args.h"
#include "cli/smoothing_args.h"
#include "cli/timebase_args.h"
#include "core/column.h"
#include "core/compare.h"
#include "core/lsm.h"
#include "core/numbers.h"
#include "core/oscillation.h"
#include "core/parallel.h"
#include "core/smoothers.h"
#include "core/spline.h"
#include "core/timebase.h"
#include "core/units.h"
#include "core/words.h"
#include "io/delimited.h"
#include "io/filekinds.h"
#include "io/ioerror.h"
#include "io/timebase.h"
#include "io/version.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kHelp =
    R"HELP(Usage: quorvex COMMAND [OPTIONS]

Commands:
  smooth FILE [--column N|HEADER] [--method none|lsm|spline|smoothing-spline|savgol]
        [--degree M] [--lambda auto|X] [--window W --order P]
      Reads one column of FILE, smooths it and prints a header line
      "index<TAB>value<TAB>derivative" and one line per point, with 17
      significant digits. "none" prints the column's values (the derivative
      column stays empty); "lsm" the least-squares polynomial of degree M
      (1 to 10, default 7) and its derivative per sample; "spline" the natural
      cubic spline, 50 samples per interval, and its derivative;
      "smoothing-spline" the cubic smoothing spline with knots at every
      sample, its value and derivative per sample: it weighs closeness to the
      values against smoothness by lambda (--lambda X, X > 0; larger is
      smoother) or, with --lambda auto (the default), chooses lambda by
      generalised cross-validation and writes "lambda=<value>" to standard
      error; on a column whose values lie on steps (ADC counts, digitized
      heights, values printed with few digits) where that lambda's curve
      follows the steps, lambda is raised until the curve leaves the residual
      that rounding to the steps leaves (step^2/12 per value), and a second
      line "note: ..." says so; "savgol" the Savitzky-Golay filter, each point's value and
      derivative from the least-squares polynomial of order P (0 to 6, below
      W) over the W points around it (W odd, 3 to the column's length; the
      first and last W/2 points from the first and last window).
      Which to use: "lsm" for a slow trend of a few bends; "spline" for clean
      data, through every value; "smoothing-spline" for noisy measurements
      whose derivative matters (a phase portrait), lambda chosen by itself
      (on a quantised column read the note, and give --lambda when the steps
      are the signal);
      "savgol" for a fast local smooth whose window you know, for example a
      few times the noise's correlation and below the signal's period.
      --column takes the column's index (0 is the first column) or the text of
      its header (row 0); default 0. The column is read from row 1 down to its
      first empty or blank cell; spaces are ignored, "," and "." are both
      decimal separators. Default method: none.
      With a time base (--rate, --time-column, see below) the first column is
      the time in seconds instead of the index ("time_s<TAB>value<TAB>
      derivative") and derivatives are per second; the smoothers work on the
      samples' own times, and values whose row has no time are left out.
  dump FILE
      Prints the table as loaded: every row of its row count, the cells of all
      its columns separated by TAB (a TAB, CR or LF inside a cell printed as
      a space).
  info FILE
      Prints the table's kind, column count, row count and the headers; for
      delimited text also what was detected: encoding, delimiter, decimal
      mark, header line, first data line and the number of notes (metadata
      and comment lines). Then the time base, when there is one: the one
      given by --rate or --time-column, else the column whose header names a
      time (offered, as the window offers it), with its unit, median step,
      jitter and gaps; and, when any header names a unit ("U [V]", "U, V",
      "U (mV)", "U/V"), the unit of each column.
  convert IN OUT
      Converts IN into OUT by OUT's extension: .qsdb (data base file), .xls
      or .xlsx (workbook).
  align A --column C B --column C [--max-offset S]
      Finds the time offset between column C of file A and column C of file B
      by cross-correlation (of the values less their means; through FFTW for
      long columns) and prints a header line "offset_s<TAB>confidence<TAB>
      step_s<TAB>overlap<TAB>difference_rms<TAB>uncertainty_s" and one line
      of numbers: the seconds by which B's features come later than A's (the
      peak nearest no offset, refined below a sample by a parabola through the
      correlation coefficients around it where that says more than the
      noise), the correlation coefficient of the two at that offset (1: the
      same shape; near 0: nothing in common), the step of the grid both were
      brought onto (the finer of their mean steps; columns of one even rate
      are used as they are), the values that overlap there, the RMS of A - B
      on A's times with B drawn that many seconds earlier (B interpolated
      linearly), and the offset's standard error as the peak says it. --column goes after its file
      (default 0); the time base options apply to both files (default: the
      column whose header names a time, else one sample a second, said in a
      note on standard error).
      Offsets whose overlap is less than half the shorter column are not
      looked at; --max-offset S: nor those beyond S seconds. Give the offset
      to render as --offset of B's --run to draw B aligned with A.
  digitize IMAGE --color RRGGBB [--tolerance T]
        [--x COL,ROW=VALUE --x COL,ROW=VALUE --y COL,ROW=VALUE --y COL,ROW=VALUE]
        [--log-x] [--log-y] [--area LEFT,TOP,RIGHT,BOTTOM]
      Traces the curve of colour RRGGBB (hex, as #RRGGBB too) in the picture
      IMAGE (BMP, PNG or JPEG) column by column, as Skorvel does. --tolerance
      (0 to 100, default 0) also takes colours within T x 4.41 of it
      (Euclidean distance in RGB). Without calibration prints "default" and
      for each column holding the colour the height of its topmost such
      pixel, counted from the bottom row (1). With two points on each axis
      (the pixel's column and row from the top-left corner, from 0, and the
      axis value there; --log-x, --log-y for logarithmic axes) prints
      "x<TAB>y" and one line per column of the plot area: the middle of the
      topmost run of the colour, in the graph's units. The points only map
      pixels to values (any two ticks of an axis do); the plot area is
      --area's rectangle of pixels (both ends included), else the frame of
      the axes found in the picture (the box its long straight lines bound),
      else the whole picture. Runs at the area's edges (the axes, a frame)
      are passed over. A line "note: ..." on standard error says how many
      columns were traced in which area, and which were left out and why.
      Example: --x 52,400=0 --x 652,400=10 --y 52,400=0.01 --y 52,20=100 --log-y
  embed FILE --suggest-tau [--column N|HEADER] [--max-tau N] [--bins B] [--tau N]
  embed FILE --tau N [--dimension D] [--column N|HEADER]
      Suggests the delay tau (in samples) of a delay embedding of one column:
      "mi_tau N", the first minimum of the mutual information of x(t) and
      x(t + tau) (a histogram of B x B bins, default 16, fewer for short
      columns); "acf_tau N", the first zero of the autocorrelation ("none"
      when either has none up to --max-tau, default a quarter of the column,
      at most 500); then "fnn M FRACTION" for M = 1..10, the share of false
      nearest neighbours of the M-dimensional delay vectors at mi_tau (or at
      --tau N). The mutual information sees any dependence, the
      autocorrelation only the linear one: on chaotic signals they disagree,
      and mi_tau is usually the better delay; a dimension where the false
      neighbours fall near 0 unfolds the motion. A note on standard error
      says the bin count. With --tau N alone prints the delay vectors
      (x(t), x(t + N), ...) of D coordinates (2 to 10, default 2), a line each.
  crossings FILE --level L [--direction up|down|both] [--column N|HEADER]
        [--rate HZ | --time-column N|HEADER|auto]
      Prints, one a line, the times at which the column crosses the level L
      in the direction asked (default up: from below to at or above), found
      between the two samples on the cubic through the four around them;
      in seconds on a time base, else in samples (fractional indexes).
  spectrum FILE [--column N|HEADER] [--rate HZ | --time-column T] [--window W]
        [--segment SECONDS --overlap FRACTION] [--scaling amplitude|psd|asd]
        [--detrend none|mean|linear] [--averaging mean|median] [--pad SECONDS]
        [--peaks K] [--from T --to T] [--resample] [--method ... as for smooth]
      Prints the spectrum of a column: "frequency_hz<TAB>SCALING" and a line
      per frequency from 0 (without a time base "frequency_per_sample").
      amplitude (the default): a sine of amplitude A reads A; psd: the power
      spectral density (unit^2/Hz, its integral the variance); asd: its square
      root (unit/sqrt(Hz)). --window rectangular, hann (default), hamming,
      blackman or flattop; --detrend (default mean) is taken from each
      segment; --segment: Welch's segments of that length (default the whole
      record), overlapping by --overlap (default 0.5), their spectra averaged
      (--averaging mean, or median); --pad: each segment padded with zeros
      to that length. --peaks K prints the K largest peaks instead,
      "frequency<TAB>value", largest first, each placed between the bins by
      the window's response (an amplitude reads the sine's). --from/--to cut
      the record (seconds on the time base), after the smoothing (--method
      and its options, as for smooth). Unevenly spaced samples are refused
      with their jitter, or put on their median step with --resample.
      --window takes a word for the spectrum's window and a number for
      Savitzky-Golay's (--method savgol --window 11 --order 3 --window hann).
  damping FILE [--column N|HEADER] [--rate HZ | --time-column T]
        [--baseline none|constant|linear|sine] [--from T --to T] [--method ...]
      Fits a free decay A e^(-t/tau) cos(2 pi f_d t + phi) + baseline by
      Levenberg-Marquardt, started from the spectrum's peak, and prints
      "NAME<TAB>VALUE<TAB>STDERR" for f_d, f_n (Hz), zeta (damping ratio),
      delta (logarithmic decrement), Q and tau (s), standard errors from the
      Jacobian at the optimum; then "delta_peaks<TAB>VALUE" from successive
      maxima (the peak method, which a baseline misleads). --baseline: none
      (default), a constant, a line, or sine: c + B cos(2 pi f_b t + psi),
      a slow drive under the decay. Uneven samples are fitted at their times.
  render FILE --out OUT.(png|svg|pdf|bmp) [--view graph|phase|pseudo|five|delay|spectrum]
        [--column N|HEADER]... [--method none|lsm|spline|smoothing-spline|savgol]
        [--degree M] [--lambda auto|X] [--window W --order P]
        [--derivative] [--size WxH] [--dpi N] [--lang eng|rus] [--units] [--full-detail]
        [--offset S] [--run FILE2 [--offset S]]...
        [--colour-by-time] [--trail N [--fade]] [--markers] [--tau N]
      Draws a view of the analysis program as its Construct draws it without
      animation (stored options or their defaults) and writes the picture,
      with no window on screen. One --column per curve in the view's order:
      up to six for graph (default), one for phase, X then Y for pseudo, up to
      five for five (the five graphs stacked in one picture), one for
      spectrum (its spectrum with the tab's stored settings); none: the
      table's first columns, or, for a project (.qsp), what it rebuilds
      (for five, which a project does not hold, its table's first columns).
      --method and its options as for smooth: graph and five default to none,
      the portraits to lsm (they offer every method but none).
      --size: the picture's pixels (default: as on screen); --dpi N: drawn for
      that resolution (texts and lines keep their size on paper); SVG and PDF
      keep curves as paths and texts as text. In SVG and PDF a long curve
      keeps, in each pixel column of the picture, its lowest and highest
      point (a portrait: a point a pixel), which draws every pixel as every
      point would; --full-detail keeps every point (larger files that show
      more when zoomed into). --units draws the axes in units
      (time in ms, s, min, h:mm:ss or dates; values in the headers' units;
      derivatives per second) with their tick labels; without it the view is
      drawn normalised, as the window draws it by default. A project keeps
      its own time base and axes; the time base options override it.
      --run FILE2 (repeated) adds a table beside FILE as File > "Add data
      for comparison" does (runs 2, 3, ...): --column then counts the columns
      of FILE, then those of each run, from 0, or names one "FILE2: HEADER"
      (a run whose file name another run has is named "FOLDER/FILE2", then
      "FILE2 (N)" with its number N).
      --offset S after FILE or after a --run draws that run's curves S
      seconds earlier (the offset quorvex align prints, given to B's run,
      lays B over A).
      Time in the portraits (phase, pseudo), as their Time group draws it:
      --colour-by-time colours the curve by the time of each point (viridis,
      dark violet first, yellow last, with a colour bar); --trail N draws only
      the last N samples, --fade fades them linearly with age; --markers marks
      the first point drawn (a circle) and the last (a square). Over a
      project's own; with --animate the trail follows the point drawn. --view delay draws the delay
      embedding of one column, x(t) against x(t + N) for --tau N (default 1).
  render FILE --animate --out OUT.(gif|webp|mp4|webm) [--fps N] [--seconds S]
        [the options of render above]
      Writes the view's construction as an animation instead: its curves but
      the last drawn at once, the last one animated step by step, frame by
      frame (animated GIF, lossless animated WebP, MP4 with H.264, WebM with
      VP9). --fps: frames a second (default 25; a GIF at most 50, a higher
      rate is brought down to 50 with a note); --seconds: the length the
      frames are spread over (default: the animation's own pace, its steps x
      the view's 50 ms a step). fps x duration frames, the last one the
      picture render draws. An odd side of a video is made one pixel larger.

Time base (smooth, spectrum, damping, render, info, embed, crossings):
  --rate HZ              evenly spaced samples, HZ per second
  --time-column N|HEADER|auto
                         the samples' times from a column: numbers in the
                         unit its header names (s, ms, us, ns, min, h; else
                         seconds) or date-time stamps (ISO 8601 with T or a
                         space, with or without a zone; 31.03.2024 02:30:00;
                         03/31/2024 2:30:00 PM; a time of day); auto: the
                         column whose header names a time
  --time-zone ZONE       the zone stamps without an offset are in: UTC (the
                         default) or a name such as Europe/Berlin; a time
                         the zone's clock skips or shows twice is a gap, and
                         so is a stamp that cannot be read or is not after
                         the one before

Input files are read by their extension: .xls, .xlsx (and .xlsm, .xltx,
.xltm), .ods (workbooks, first sheet), .qsdb (data base), .txt (one value per
line, header first), .qsp (the table of a project), .csv, .tsv, .dat
(delimited text); any case.
  --as xls|xlsx|ods|qsdb|txt|qsp|csv   read the input as this kind whatever its name

Delimited text: the encoding (byte-order mark, UTF-16, UTF-8, else the likeliest
8-bit or other encoding), the delimiter (tab, semicolon, comma, pipe or runs of
blanks), the header line (text above numeric columns, or a last comment line
naming the columns), the decimal mark and a thousands separator are chosen
together by how well they explain the lines; info says what was decided and
why. Lines above the header and lines starting with # are notes. Overrides:
  --delimiter C          tab (or \t), ";", ",", "|", blanks (or " "), none
  --header-line N        the header's line, from 1; 0: no header
  --encoding E           utf-8, utf-16, cp1251, cp1252, latin1, koi8-r, ...

  -h, --help   show this text

Exit status: 0 on success, 1 when a file cannot be read or written or a column
holds no number or a cell that is not a number, 2 on a wrong command line.
digitize: 1 also when nothing of the colour is found; 2 also for a calibration
that defines no map (two points on one pixel or with one value, a logarithmic
axis with a value of 0 or below).
)HELP";

// A wrong command line (exit status 2).
struct UsageError {
    std::string message;
};
// Anything else that goes wrong (exit status 1).
struct Failure {
    std::string message;
};

// Buffered standard output: one write per megabyte.
class Output {
public:
    // The spare 256 bytes leave room for a short piece that carries the buffer past kChunk before
    // the next size check, so it seldom has to reallocate.
    Output() { buffer_.reserve(kChunk + 256); }
    // Only a fallback, for example when an exception leaves the command: a destructor can't report
    // a failed write, so normal paths call finish() first, after which the buffer is empty and
    // nothing is written twice.
    ~Output() { flush(); }
    void text(std::string_view s)
    {
        buffer_.append(s);
        if (buffer_.size() >= kChunk)
            flush();
    }
    // Does not check the buffer's size, and neither do integer() and number(); the buffer grows
    // until the next text() or endLine() flushes it. A long run of these calls alone would keep
    // everything in memory.
    void ch(char c) { buffer_.push_back(c); }
    void integer(long long v)
    {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        buffer_.append(digits, static_cast<std::size_t>(r.ptr - digits));
    }
    void number(double v)
    {
        char digits[40];
        // 17 significant digits are enough for any finite double to be read back to the same
        // value. The longest such text, like -1.2345678901234567e-308, takes 24 characters, so 40
        // is ample. to_chars also ignores the locale, so the decimal mark is a point everywhere.
        const auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 17);
        buffer_.append(digits, static_cast<std::size_t>(r.ptr - digits));
    }
    void endLine()
    {
        buffer_.push_back('\n');
        if (buffer_.size() >= kChunk)
            flush();
    }
    void flush()
    {
        // A short write only sets failed_; the buffer is cleared all the same, so after an error
        // the command runs on with bounded memory and the loss is reported once, by finish().
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size())
            failed_ = true;
        buffer_.clear();
    }
    // Writes a block of ready text after what is buffered, without a copy.
    void block(std::string_view s)
    {
        // What is buffered must go out first, or the block would overtake earlier text such as the
        // header line that smooth() leaves in the buffer.
        flush();
        if (!s.empty() && std::fwrite(s.data(), 1, s.size(), stdout) != s.size())
            failed_ = true;
    }
    // True only if every write so far succeeded. fflush is part of the test because fwrite may
    // merely fill the C library's own buffer, so a full disk can first show up here.
    bool finish()
    {
        flush();
        return std::fflush(stdout) == 0 && !failed_;
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    std::string buffer_;
    // Once set it stays set, so one failed write anywhere makes finish() return false even if
    // later writes succeed.
    bool failed_ = false;
};

// Decodes the argument's bytes with the system's local 8-bit encoding, for the io functions that
// take a QString. Messages use the original std::string instead.
QString fromArg(const std::string& arg) { return QString::fromLocal8Bit(arg.c_str()); }

// The time in seconds of point k of a smoothed column on a time base: at its
// own time (times), or evenly spaced at rate; spline samples between them.
struct PointTimes {
    bool given = false;  // no time base: points are numbered
    const TArray* times = nullptr;
    double rate = 1;
    bool spline = false;
    // Derivatives are multiplied by this to be per second.
    double perSecond = 1;
    double at(std::size_t k) const
    {
        if (times)
            return spline ? core::splineSampleAbscissa(*times, k) : (*times)[k];
        return spline ? static_cast<double>(k + 1) / (core::kSamplesPerInterval * rate) : static_cast<double>(k) / rate;
    }
};

// Appends "index<TAB>value<TAB>derivative<LF>" for points first ..
// first+n-1 (the time in seconds for the index on a time base), their values
// v[0 .. n-1] and derivatives d[0 .. n-1], the numbers with 17 significant
// digits; the derivative stays empty without d.
void appendPoints(std::string& text, const double* v, const double* d, std::size_t first, std::size_t n,
                  const PointTimes& time)
{
    char line[128];
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = first + k;
        char* p = time.given ? std::to_chars(line, line + 32, time.at(i), std::chars_format::general, 17).ptr
                             : std::to_chars(line, line + 24, static_cast<long long>(i)).ptr;
        *p++ = '\t';
        p = std::to_chars(p, p + 32, v[k], std::chars_format::general, 17).ptr;
        *p++ = '\t';
        if (d)
            p = std::to_chars(p, p + 32, time.perSecond == 1 ? d[k] : d[k] * time.perSecond,
                              std::chars_format::general, 17)
                    .ptr;
        *p++ = '\n';
        text.append(line, static_cast<std::size_t>(p - line));
    }
}

// The lines of `blocks` blocks, block k's text made by format(k, text) on one
// of several threads and written in order: a round of one block per thread
// at a time, so memory stays a few MB whatever the curve's length.
template <class Format>
void printBlocks(Output& out, std::size_t blocks, Format&& format)
{
    const std::size_t perRound = static_cast<std::size_t>(core::workerThreads(blocks));
    std::vector<std::string> texts(perRound);
    for (std::size_t round = 0; round < blocks; round += perRound) {
        const std::size_t count = std::min(perRound, blocks - round);
        core::forEachPiece(count, [&](std::size_t k) {
            texts[k].clear();
            format(round + k, texts[k]);
        });
        for (std::size_t k = 0; k < count; ++k)
            out.block(texts[k]);
    }
}

// The points' lines, in blocks of lines.
void printPoints(Output& out, const TArray& v, const TArray* d, const PointTimes& time)
{
    constexpr std::size_t kBlock = std::size_t{1} << 15;
    printBlocks(out, (v.size() + kBlock - 1) / kBlock, [&](std::size_t k, std::string& text) {
        const std::size_t first = k * kBlock, n = std::min(v.size(), first + kBlock) - first;
        appendPoints(text, v.data() + first, d ? d->data() + first : nullptr, first, n, time);
    });
}

// The spline's 50 samples per interval of evenly spaced values and their
// derivatives, sampled from its coefficients a block of intervals at a time as
// they are printed: the whole curve (50 times the column) is never held.
void printSplineSamples(Output& out, const core::SplineCoefficients& s, const PointTimes& time)
{
    constexpr std::size_t kIntervals = 640;  // 32,000 lines a block
    constexpr std::size_t kRun = 16;         // intervals sampled at once
    constexpr std::size_t S = core::kSamplesPerInterval;
    const std::size_t intervals = s.a.size() > 1 ? s.a.size() - 1 : 0;
    printBlocks(out, (intervals + kIntervals - 1) / kIntervals, [&](std::size_t k, std::string& text) {
        const std::size_t last = std::min(intervals + 1, 1 + (k + 1) * kIntervals);
        double values[kRun * S], derivs[kRun * S];
        for (std::size_t first = 1 + k * kIntervals; first < last; first += kRun) {
            const std::size_t end = std::min(last, first + kRun);
            core::sampleIntervals(s, first, end, values, derivs);
            appendPoints(text, values, derivs, S * (first - 1), S * (end - first), time);
        }
    });
}

// The words --as takes and the extensions read, from the table of file kinds.
std::string kindWords()
{
    std::vector<std::string> words;
    for (const io::FileKindEntry& e : io::fileKinds())
        words.push_back(e.word);
    return core::listWords(words);
}

std::string readExtensions()
{
    std::vector<std::string> extensions;
    for (const io::FileKindEntry& e : io::fileKinds())
        for (const char* ext : e.extensions)
            extensions.push_back(std::string(".") + ext);
    return core::listWords(extensions);
}

// The kinds convert writes, in the order the converter offers them.
std::vector<io::FileKind> targetKinds()
{
    const std::span<const io::FileKind> targets = io::saveTargets();
    return {targets.begin(), targets.end()};
}

std::string targetExtensions()
{
    std::vector<std::string> extensions;
    for (io::FileKind kind : targetKinds())
        extensions.push_back(std::string(".") + io::fileKind(kind).extensions.front());
    return core::listWords(extensions);
}

struct Options {
    std::vector<std::string> files;
    std::optional<std::string> column;
    cli::SmoothingChoice smoothing;
    cli::TimeBaseArgs time;
    cli::OscillationArgs oscillation;
    std::optional<io::FileKind> as;
    // Overrides of the delimited text reader; delimitedGiven when any is set.
    io::DelimitedOptions delimited;
    bool delimitedGiven = false;
};

// Parses the words after the command; `allowed` lists the options it takes.
Options parseOptions(const std::vector<std::string>& args, std::size_t first,
                     const std::vector<std::string_view>& allowed)
{
    Options o;
    for (std::size_t i = first; i < args.size(); ++i) {
        std::string arg = args[i];
        const std::optional<cli::OptionArg> option = cli::optionArg(arg, true);
        if (!option) {
            o.files.push_back(arg);
            continue;
        }
        const std::string name = option->name;
        std::optional<std::string> value = option->value;
        bool known = false;
        for (std::string_view a : allowed)
            known = known || name == a;
        if (!known)
            throw UsageError{"unknown option " + name};
        static const std::vector<std::string> flags = cli::oscillationFlags();
        const bool flag = std::find(flags.begin(), flags.end(), name) != flags.end();
        if (flag && value)
            throw UsageError{"option " + name + " takes no value"};
        if (flag)
            value = std::string();
        if (!value) {
            if (i + 1 >= args.size())
                throw UsageError{"option " + name + " needs a value"};
            value = args[++i];
        }
        try {
            // A spectrum's --window is its taper when a word names one
            // ("hann"), Savitzky-Golay's window when a number: the two never meet.
            const bool spectral = std::find(allowed.begin(), allowed.end(), "--scaling") != allowed.end();
            if (spectral && name == "--window" && !core::parseInteger(*value) &&
                cli::takeOscillationOption(name, *value, o.oscillation))
                continue;
            if (cli::takeSmoothingOption(name, *value, o.smoothing))
                continue;
            if (cli::takeTimeBaseOption(name, *value, o.time))
                continue;
            if (cli::takeOscillationOption(name, *value, o.oscillation))
                continue;
        } catch (const cli::SmoothingUsage& u) {
            throw UsageError{u.message};
        } catch (const cli::TimeBaseUsage& u) {
            throw UsageError{u.message};
        } catch (const cli::OscillationUsage& u) {
            throw UsageError{u.message};
        }
        if (name == "--column") {
            o.column = *value;
        } else if (name == "--as") {
            o.as = io::kindFromName(*value);
            if (!o.as)
                throw UsageError{"--as is " + kindWords() + ", not '" + *value + "'"};
        } else if (name == "--delimiter") {
            o.delimited.delimiter = io::delimiterFromText(*value);
            if (!o.delimited.delimiter)
                throw UsageError{"--delimiter is tab, ';', ',', '|', blanks or none, not '" + *value + "'"};
            o.delimitedGiven = true;
        } else if (name == "--header-line") {
            const std::optional<int> line = core::parseInteger(*value);
            if (!line || *line < 0)
                throw UsageError{"--header-line is a line number from 1 (0: no header), not '" + *value + "'"};
            o.delimited.headerLine = *line;
            o.delimitedGiven = true;
        } else if (name == "--encoding") {
            o.delimited.encoding = io::encodingFromText(*value);
            if (!o.delimited.encoding)
                throw UsageError{"--encoding is utf-8, utf-16, cp1251, cp1252, latin1 or another encoding's name, "
                                 "not '" + *value + "'"};
            o.delimitedGiven = true;
        }
    }
    try {
        cli::checkTimeBaseArgs(o.time);
        cli::checkOscillationArgs(o.oscillation);
    } catch (const cli::TimeBaseUsage& u) {
        throw UsageError{u.message};
    } catch (const cli::OscillationUsage& u) {
        throw UsageError{u.message};
    }
    return o;
}

// The time base the options choose on the table; Failure naming the file.
io::TimeBase timeBaseOf(const Options& o, const io::DataTable& table, const std::string& file)
{
    try {
        return io::resolveTimeBase(table, cli::timeBaseChoice(table, o.time), o.time.rate.value_or(1.0));
    } catch (const std::exception& e) {
        throw Failure{file + ": " + e.what()};
    }
}

// The text in what completes "expected ...", so it names the files and where they go.
void expectFiles(const Options& o, std::size_t n, const char* what)
{
    if (o.files.size() != n)
        throw UsageError{std::string("expected ") + what};
}

io::FileKind inputKind(const Options& o, const std::string& file)
{
    // --as wins over the extension, so a file with a misleading or missing extension can still be
    // read. A name that gives no kind counts as a wrong command line, not as an unreadable file.
    if (o.as)
        return *o.as;
    if (const auto kind = io::kindFromExtension(fromArg(file)))
        return *kind;
    throw UsageError{"cannot tell the kind of " + file + " from its name; name it " + readExtensions() +
                     ", or use --as"};
}

// Loads the input; delimited text through its reader with the overrides,
// what it detected left in *detected when asked for.
io::DataTable load(const Options& o, const std::string& file, io::DelimitedResult* detected = nullptr)
{
    const io::FileKind kind = inputKind(o, file);
    if (kind == io::FileKind::Csv) {
        io::DelimitedResult r = io::readDelimited(fromArg(file), o.delimited);
        // The table is moved out before the rest of the result goes to *detected, so the caller
        // must not use detected->table; info() reads only the detection fields. For other kinds
        // *detected stays untouched.
        io::DataTable table = std::move(r.table);
        if (detected)
            *detected = std::move(r);
        return table;
    }
    // Refused rather than ignored, so that nobody believes an override took effect on a workbook
    // or a data base. It runs before the file is opened.
    if (o.delimitedGiven)
        throw UsageError{"--delimiter, --header-line and --encoding apply to delimited text (.csv, .tsv, .dat "
                         "or --as csv), not to " + file};
    io::DataTable table;
    io::loadTable(table, fromArg(file), kind);
    return table;
}

int resolveColumn(const io::DataTable& table, const std::optional<std::string>& wanted)
{
    if (!wanted)
        return 0;
    // Anything that parses as a whole number is an index, so a column headed "2024" can't be
    // chosen by its text; it is looked up as column 2024 and fails if the table is narrower.
    if (const std::optional<int> index = core::parseInteger(*wanted)) {
        if (*index < 0 || *index >= table.colCount())
            throw Failure{"there is no column " + *wanted + ": the table has " +
                          std::to_string(table.colCount()) + " column(s), numbered from 0"};
        return *index;
    }
    // The text must match the whole header exactly, case and spaces included. With duplicate
    // headers the leftmost column wins.
    for (int col = 0; col < table.colCount(); ++col)
        if (table.cell(col, 0) == *wanted)
            return col;
    throw Failure{"no column has the header '" + *wanted + "'"};
}

int smooth(const std::vector<std::string>& args)
{
    static const std::vector<std::string> smoothing = cli::smoothingOptions();
    static const std::vector<std::string> time = cli::timeBaseOptions();
    std::vector<std::string_view> allowed{"--column", "--as", "--delimiter", "--header-line", "--encoding"};
    allowed.insert(allowed.end(), smoothing.begin(), smoothing.end());
    allowed.insert(allowed.end(), time.begin(), time.end());
    const Options o = parseOptions(args, 2, allowed);
    expectFiles(o, 1, "one FILE after smooth");
    try {
        cli::checkSmoothingChoice(o.smoothing);
    } catch (const cli::SmoothingUsage& u) {
        throw UsageError{u.message};
    }
    const std::string& file = o.files[0];
    const io::DataTable table = load(o, file);
    const int col = resolveColumn(table, o.column);
    const std::string header(table.cell(col, 0));

    TArray values;
    try {
        values = io::readColumnNumbers(table, col, header);
    } catch (const core::CellNotANumber& e) {
        throw Failure{file + ": " + e.what()};
    }
    if (values.empty())
        throw Failure{file + ": there is no number in column '" + header + "' (column " +
                      std::to_string(col) + ")"};

    // On a time base: the values that have a time, at their times.
    PointTimes pointTimes;
    TArray times;
    if (o.time.given()) {
        const io::TimeBase base = timeBaseOf(o, table, file);
        pointTimes.given = true;
        pointTimes.rate = base.rate;
        pointTimes.perSecond = base.even() ? base.rate : 1.0;
        if (base.fromColumn()) {
            times = io::keepTimedValues(base, values);
            if (!base.even())
                pointTimes.times = &times;
            if (values.empty())
                throw Failure{file + ": no value of column '" + header + "' has a time"};
        }
    }

    // The smoothers refuse their parameters before anything is printed.
    const core::Smoother& smoother = core::smoother(o.smoothing.method);
    pointTimes.spline = smoother.perInterval;
    core::LsmResult samples;
    core::SplineResult intervals;
    core::SplineCoefficients coefficients;
    core::SmoothingSplineChoice choice;
    // Over evenly spaced values the spline's coefficients alone: its samples
    // are made as they are printed.
    const bool sampledAsPrinted = smoother.perInterval && times.empty();
    core::SmoothingOutput smoothed{&samples, sampledAsPrinted ? nullptr : &intervals, &coefficients, &choice};
    try {
        // A lambda chosen by cross-validation is said, as the window shows it,
        // and on a quantised column whose steps it followed, that it was raised.
        if (const std::optional<double> used = smoother.smoothOn(values, times, o.smoothing.settings, smoothed);
            used && !o.smoothing.settings.lambda) {
            auto number = [](double v) {
                char text[40];
                const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
                return std::string(text, end.ptr);
            };
            std::fprintf(stderr, "lambda=%s\n", number(*used).c_str());
            if (choice.followsSteps)
                std::fprintf(stderr,
                             "note: the column's values lie on steps of %s and the curve of GCV's lambda %s "
                             "follows them; lambda was raised until the curve leaves the rounding to the "
                             "steps (step^2/12 per value); give --lambda when the steps are the signal\n",
                             number(choice.step).c_str(), number(choice.gcvLambda).c_str());
        }
    } catch (const core::BadSmoothingParameter& e) {
        throw UsageError{file + ": " + e.what()};
    }

    Output out;
    out.text(pointTimes.given ? "time_s\tvalue\tderivative\n" : "index\tvalue\tderivative\n");
    auto print = [&out, &pointTimes](const TArray& v, const TArray* d) { printPoints(out, v, d, pointTimes); };
    if (!smoother.smooths)
        print(values, nullptr);
    else if (sampledAsPrinted)
        printSplineSamples(out, coefficients, pointTimes);
    else if (smoother.perInterval)
        print(intervals.values, &intervals.derivs);
    else
        print(samples.values, &samples.derivs);
    if (!out.finish())
        throw Failure{"cannot write to standard output"};
    return 0;
}

// Copies the runs between the special characters and puts one space for each of them, so
// "a<CR><LF>b" comes out with two spaces. This keeps one table row on one output line and the tabs
// true column separators.
void cellText(Output& out, std::string_view cell)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c == '\t' || c == '\r' || c == '\n') {
            out.text(cell.substr(start, i - start));
            out.ch(' ');
            start = i + 1;
        }
    }
    // The rest after the last replaced character, or the whole cell when there was none; start may
    // equal the size, which gives an empty view.
    out.text(cell.substr(start));
}

// A header as info lists it: a long one (a whole file read as one cell, say)
// is cut after kHeaderShown bytes, at a character's start, and says its size.
constexpr std::size_t kHeaderShown = 200;

void headerText(Output& out, std::string_view cell)
{
    if (cell.size() <= kHeaderShown) {
        cellText(out, cell);
        return;
    }
    std::size_t cut = kHeaderShown;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character fills bytes
    // 199 and 200, cell[200] is such a byte, so cut drops to 199 and the whole character is left
    // out. Reading cell[200] is valid because the cell is longer than 200 bytes here.
    while (cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80)
        --cut;
    cellText(out, cell.substr(0, cut));
    out.text("... (");
    // The size is that of the full cell, not of the part shown.
    out.integer(static_cast<long long>(cell.size()));
    out.text(" bytes)");
}

int dump(const std::vector<std::string>& args)
{
    const Options o = parseOptions(args, 2, {"--as", "--delimiter", "--header-line", "--encoding"});
    expectFiles(o, 1, "one FILE after dump");
    const io::DataTable table = load(o, o.files[0]);
    Output out;
    io::DataTable::CellBuffer buffer;
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int col = 0; col < table.colCount(); ++col) {
            if (col)
                out.ch('\t');
            cellText(out, table.cellText(col, row, buffer));
        }
        out.endLine();
    }
    if (!out.finish())
        throw Failure{"cannot write to standard output"};
    return 0;
}

int info(const std::vector<std::string>& args)
{
    const Options o = parseOptions(args, 2, {"--as", "--delimiter", "--header-line", "--encoding", "--rate",
                                             "--time-column", "--time-zone"});
    expectFiles(o, 1, "one FILE after info");
    const io::FileKind kind = inputKind(o, o.files[0]);
    io::DelimitedResult detected;
    const io::DataTable table = load(o, o.files[0], &detected);
    Output out;
    out.text("kind: ");
    out.text(io::kindName(kind));
    if (kind == io::FileKind::Csv) {
        out.text("\nencoding: ");
        out.text(io::encodingName(detected.encoding));
        if (detected.byteOrderMark)
            out.text(" (byte-order mark)");
        out.text("\ndelimiter: ");
        out.text(io::delimiterName(detected.delimiter));
        out.text("\ndecimal mark: ");
        out.ch(detected.decimalMark);
        out.text("\nheader line: ");
        if (detected.headerLine)
            out.integer(detected.headerLine);
        else
            out.text("none");
        out.text("\nfirst data line: ");
        out.integer(detected.firstDataLine);
        out.text("\nnotes: ");
        out.integer(static_cast<long long>(detected.notes.size()));
        // What was decided and why, and what may not be what was meant.
        for (const std::string& why : detected.decisions) {
            out.text("\nwhy: ");
            cellText(out, why);
        }
        for (const std::string& warning : detected.warnings) {
            out.text("\nwarning: ");
            cellText(out, warning);
        }
    }
    out.text("\ncolumns: ");
    out.integer(table.colCount());
    out.text("\nrows: ");
    out.integer(table.rowCount());
    out.text("\nheaders:\n");
    for (int col = 0; col < table.colCount(); ++col) {
        out.integer(col);
        out.ch('\t');
        headerText(out, table.cell(col, 0));
        out.endLine();
    }
    // The time base given, else the one a time column offers.
    std::optional<io::TimeBase> base;
    if (o.time.given()) {
        base = timeBaseOf(o, table, o.files[0]);
    } else if (const std::optional<io::TimeBaseChoice> found = io::suggestTimeColumn(table)) {
        try {
            base = io::resolveTimeBase(table, *found, 1.0);
        } catch (const std::exception&) {
        }
    }
    // Said only when there is one (tables without keep their description).
    if (base)
        out.text("time base: ");
    if (!base) {
    } else if (!base->fromColumn()) {
        out.text("rate ");
        out.number(base->rate);
        out.text(" samples per second");
    } else {
        const int c = base->choice.column;
        out.text("column ");
        out.integer(c);
        out.text(" (");
        headerText(out, table.cell(c, 0));
        out.text(")");
        if (base->isDateTime()) {
            out.text(", dates in ");
            out.text(base->choice.zone.toStdString());
        } else {
            out.text(", unit ");
            out.text(core::timeUnitSymbol(base->unit));
        }
        const core::TimeSteps& st = base->steps;
        out.text("\n  times: ");
        out.integer(static_cast<long long>(st.samples));
        out.text("\n  median step: ");
        out.number(st.medianStep);
        out.text(" s\n  jitter: ");
        out.number(st.largestDeviation);
        out.text(" s (");
        out.number(100 * st.jitter);
        out.text(" %)\n  gaps: ");
        out.integer(static_cast<long long>(st.gaps));
        if (st.gaps) {
            out.text(" (");
            out.number(st.gapTime);
            out.text(" s)");
        }
        if (st.missing) {
            out.text("\n  rows without a time: ");
            out.integer(static_cast<long long>(st.missing));
        }
        for (const QString& note : base->notes) {
            out.text("\n  note: ");
            out.text(note.toStdString());
        }
    }
    if (base)
        out.endLine();
    // The unit each header names, when any names one.
    std::vector<std::string> units;
    bool anyUnit = false;
    for (int col = 0; col < table.colCount(); ++col) {
        const std::string_view h = table.cell(col, 0);
        units.push_back(core::headerUnit(h.substr(0, std::min<std::size_t>(h.size(), kHeaderShown))).unit);
        anyUnit = anyUnit || !units.back().empty();
    }
    if (anyUnit) {
        out.text("units:\n");
        for (int col = 0; col < table.colCount(); ++col) {
            out.integer(col);
            out.ch('\t');
            out.text(units[static_cast<std::size_t>(col)]);
            out.endLine();
        }
    }
    if (!out.finish())
        throw Failure{"cannot write to standard output"};
    return 0;
}

int convert(const std::vector<std::string>& args)
{
    const Options o = parseOptions(args, 2, {"--as", "--delimiter", "--header-line", "--encoding"});
    expectFiles(o, 2, "IN and OUT after convert");
    const QString target = fromArg(o.files[1]);
    // The target's kind comes from its name alone; --as applies to IN only.
    const std::optional<io::FileKind> kind = io::kindFromExtension(target);
    const std::vector<io::FileKind> targets = targetKinds();
    // Being a known kind is not enough: .csv can be read but is not among the targets. The test
    // comes before load(), so a bad target is refused without reading IN.
    if (!kind || std::find(targets.begin(), targets.end(), *kind) == targets.end())
        throw UsageError{"cannot convert to " + o.files[1] + ": name it " + targetExtensions()};
    const io::DataTable table = load(o, o.files[0]);
    io::saveTable(table, target, *kind);
    return 0;
}

// A column of a file on the time base the options give (else the column
// whose header names a time, else one sample a second): the values that have
// a time, and their times when they are not evenly spaced.
struct TimedColumn {
    std::string header;
    TArray values;
    TArray times;
    double rate = 1;
    bool timeBase = false;  // given or found; else one sample a second
};

TimedColumn timedColumn(const Options& o, const io::DataTable& table, const std::string& file,
                        const std::optional<std::string>& column)
{
    TimedColumn c;
    const int col = resolveColumn(table, column);
    c.header = std::string(table.cell(col, 0));
    try {
        c.values = io::readColumnNumbers(table, col, c.header);
    } catch (const core::CellNotANumber& e) {
        throw Failure{file + ": " + e.what()};
    }
    if (c.values.size() < 2)
        throw Failure{file + ": column '" + c.header + "' holds fewer than two numbers"};
    io::TimeBaseChoice choice;
    if (o.time.given())
        choice = cli::timeBaseChoice(table, o.time);
    else if (const std::optional<io::TimeBaseChoice> found = io::suggestTimeColumn(table); found && found->column != col)
        choice = *found;
    c.timeBase = o.time.given() || choice.chosen();
    io::TimeBase base;
    try {
        base = io::resolveTimeBase(table, choice, o.time.rate.value_or(1.0));
    } catch (const std::exception& e) {
        throw Failure{file + ": " + e.what()};
    }
    c.rate = base.even() ? base.rate : 1.0;
    c.times = io::keepTimedValues(base, c.values);
    return c;
}

int align(const std::vector<std::string>& args)
{
    // Each --column belongs to the file before it.
    std::vector<std::string> rest(args.begin(), args.begin() + 2);
    std::vector<std::string> files;
    std::vector<std::optional<std::string>> columns;
    std::optional<double> maxOffset;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::optional<cli::OptionArg> option = cli::optionArg(args[i], true);
        if (!option) {
            files.push_back(args[i]);
            columns.emplace_back();
            continue;
        }
        if (option->name != "--column" && option->name != "--max-offset") {
            rest.push_back(args[i]);
            if (!option->value && i + 1 < args.size() && option->name != "--help")
                rest.push_back(args[++i]);
            continue;
        }
        std::optional<std::string> value = option->value;
        if (!value) {
            if (i + 1 >= args.size())
                throw UsageError{"option " + option->name + " needs a value"};
            value = args[++i];
        }
        if (option->name == "--max-offset") {
            maxOffset = core::parseNumber(*value);
            if (!maxOffset || !(*maxOffset > 0))
                throw UsageError{"--max-offset is a number of seconds above 0, not '" + *value + "'"};
            continue;
        }
        if (files.empty())
            throw UsageError{"--column goes after the file it is of"};
        if (columns.back())
            throw UsageError{"one --column for each file of align"};
        columns.back() = *value;
    }
    static const std::vector<std::string> time = cli::timeBaseOptions();
    std::vector<std::string_view> allowed{"--as", "--delimiter", "--header-line", "--encoding"};
    allowed.insert(allowed.end(), time.begin(), time.end());
    const Options o = parseOptions(rest, 2, allowed);
    if (files.size() != 2 || !o.files.empty())
        throw UsageError{"expected A and B after align"};
    const io::DataTable ta = load(o, files[0]), tb = load(o, files[1]);
    const TimedColumn a = timedColumn(o, ta, files[0], columns[0]);
    const TimedColumn b = timedColumn(o, tb, files[1], columns[1]);
    for (std::size_t k = 0; k < 2; ++k)
        if (!(k == 0 ? a : b).timeBase)
            std::fprintf(stderr, "note: %s has no time column: one sample a second (give --rate or --time-column)\n",
                         files[k].c_str());
    const core::TimedValues va{a.values, a.times, a.rate}, vb{b.values, b.times, b.rate};
    core::Alignment found;
    core::Difference diff;
    try {
        found = core::findOffset(va, vb, maxOffset.value_or(0));
        diff = core::difference(va, vb, found.offset);
    } catch (const core::CompareError& e) {
        throw Failure{files[0] + ", " + files[1] + ": " + e.message};
    }
    const core::SpanStatistics rms = core::statisticsBetween({diff.values, diff.times}, -HUGE_VAL, HUGE_VAL);
    Output out;
    out.text("offset_s\tconfidence\tstep_s\toverlap\tdifference_rms\tuncertainty_s\n");
    out.number(found.offset);
    out.ch('\t');
    out.number(found.confidence);
    out.ch('\t');
    out.number(found.step);
    out.ch('\t');
    out.integer(static_cast<long long>(found.overlap));
    out.ch('\t');
    if (rms.count > 0)
        out.number(rms.rms);
    out.ch('\t');
    out.number(found.uncertainty);
    out.endLine();
    if (!out.finish())
        throw Failure{"cannot write to standard output"};
    return 0;
}

// A column of FILE on the time base the options give, smoothed as they ask,
// cut to --from .. --to: what spectrum and damping work on. No time base:
// one sample per unit of time (frequencies per sample).
struct OscillationInput {
    core::OscillationSamples samples;
    bool timeBase = false;
    std::string header;
};

OscillationInput oscillationInput(const std::vector<std::string>& args, const std::vector<std::string>& own,
                                  const char* command, Options& o)
{
    static const std::vector<std::string> smoothing = cli::smoothingOptions();
    static const std::vector<std::string> time = cli::timeBaseOptions();
    std::vector<std::string_view> allowed{"--column", "--as", "--delimiter", "--header-line", "--encoding"};
    allowed.insert(allowed.end(), smoothing.begin(), smoothing.end());
    allowed.insert(allowed.end(), time.begin(), time.end());
    allowed.insert(allowed.end(), own.begin(), own.end());
    o = parseOptions(args, 2, allowed);
    expectFiles(o, 1, (std::string("one FILE after ") + command).c_str());
    try {
        cli::checkSmoothingChoice(o.smoothing);
    } catch (const cli::SmoothingUsage& u) {
        throw UsageError{u.message};
    }
    const std::string& file = o.files[0];
    const io::DataTable table = load(o, file);
    const int col = resolveColumn(table, o.column);
    OscillationInput in;
    in.header = std::string(table.cell(col, 0));
    TArray values;
    try {
        values = io::readColumnNumbers(table, col, in.header);
    } catch (const core::CellNotANumber& e) {
        throw Failure{file + ": " + e.what()};
    }
    if (values.empty())
        throw Failure{file + ": there is no number in column '" + in.header + "' (column " + std::to_string(col) +
                      ")"};
    double rate = 1;
    TArray times;
    if (o.time.given()) {
        in.timeBase = true;
        const io::TimeBase base = timeBaseOf(o, table, file);
        rate = base.rate;
        if (base.fromColumn()) {
            times = io::keepTimedValues(base, values);
            if (values.empty())
                throw Failure{file + ": no value of column '" + in.header + "' has a time"};
        }
    }
    try {
        in.samples = core::oscillationSamples(values, times, rate, o.smoothing.method, o.smoothing.settings,
                                              o.oscillation.from, o.oscillation.to);
    } catch (const core::BadSmoothingParameter& e) {
        throw UsageError{file + ": " + e.what()};
    } catch (const core::BadSpectrum& e) {
        throw Failure{file + ": " + e.what()};
    }
    return in;
}

int spectrumCommand(const std::vector<std::string>& args)
{
    Options o;
    const OscillationInput in = oscillationInput(args, cli::spectrumOptions(), "spectrum", o);
    const std::string& file = o.files[0];
    core::Spectrum sp;
    try {
        double rate = 0;
        const std::vector<double> even = core::evenSamples(in.samples, o.oscillation.resample, &rate);
        sp = core::spectrum(even, rate, cli::spectrumSettingsAt(o.oscillation, rate));
    } catch (const cli::OscillationUsage& u) {
        throw UsageError{u.message};
    } catch (const core::BadSpectrum& e) {
        std::string why = e.what();
        if (why.find("resample them") != std::string::npos)
            why += " (--resample)";
        throw Failure{file + ": " + why};
    }
    Output out;
    out.text(in.timeBase ? "frequency_hz\t" : "frequency_per_sample\t");
    out.text(core::spectrumScalingWord(sp.settings.scaling));
    out.endLine();
    if (o.oscillation.peaks) {
        for (const core::SpectrumPeak& p : core::spectrumPeaks(sp, *o.oscillation.peaks)) {
            out.number(p.frequency);
            out.ch('\t');
            out.number(p.value);
            out.endLine();
        }
    } else {
        for (std::size_t j = 0; j < sp.value.size(); ++j) {
            out.number(sp.frequency[j]);
            out.ch('\t');
            out.number(sp.value[j]);
            out.endLine();
        }
    }
    if (!out.finish())
        throw Failure{"cannot write to standard output"};
    return 0;
}

int dampingCommand(const std::vector<std::string>& args)
{
    Options o;
    const OscillationInput in = oscillationInput(args, cli::dampingOptions(), "damping", o);
    core::DampingFit fit;
    try {
        fit = core::fitDamping(in.samples.times, in.samples.values, o.oscillation.baseline);
    } catch (const std::runtime_error& e) {
        throw Failure{o.files[0] + ": " + e.what()};
    }
    Output out;
    auto line = [&out](const char* name, const core::Estimate& e) {
        out.text(name);
        out.ch('\t');
        out.number(e.value);
        out.ch('\t');
        out.number(e.error);
        out.endLine();
    };
    line("f_d", fit.fd);
    line("f_n", fit.fn);
    line("zeta", fit.zeta);
    line("delta", fit.delta);
    line("Q", fit.q);
    line("tau", fit.tau);
    out.text("delta_peaks\t");
    out.number(fit.deltaPeaks);
    out.ch('\t');
    out.endLine();
    if (!out.finish())
        throw Failure{"cannot write to standard output"};
    return 0;
}

// The column embed and crossings work on: its numbers from row 1 down, and on
// a time base the time of each in seconds (values without a time left out).
cli::ColumnSeries loadSeries(const std::vector<std::string>& args)
{
    static const std::vector<std::string> time = cli::timeBaseOptions();
    std::vector<std::string_view> allowed{"--column", "--as", "--delimiter", "--header-line", "--encoding"};
    allowed.insert(allowed.end(), time.begin(), time.end());
    const Options o = parseOptions(args, 2, allowed);
    expectFiles(o, 1, ("one FILE after " + args[1]).c_str());
    cli::ColumnSeries series;
    series.file = o.files[0];
    const io::DataTable table = load(o, series.file);
    const int col = resolveColumn(table, o.column);
    series.header = std::string(table.cell(col, 0));
    TArray values;
    try {
        values = io::readColumnNumbers(table, col, series.header);
    } catch (const core::CellNotANumber& e) {
        throw Failure{series.file + ": " + e.what()};
    }
    if (values.empty())
        throw Failure{series.file + ": there is no number in column '" + series.header + "' (column " +
                      std::to_string(col) + ")"};
    if (o.time.given()) {
        const io::TimeBase base = timeBaseOf(o, table, series.file);
        if (base.fromColumn() && !base.even()) {
            const TArray times = io::keepTimedValues(base, values);
            series.times.assign(times.begin(), times.end());
        } else {
            if (base.fromColumn() && values.size() > base.rowSeconds.size())
                values.resize(base.rowSeconds.size());
            series.times.resize(values.size());
            for (std::size_t i = 0; i < values.size(); ++i)
                series.times[i] = static_cast<double>(i) / base.rate;
        }
        if (values.empty())
            throw Failure{series.file + ": no value of column '" + series.header + "' has a time"};
    }
    series.values.assign(values.begin(), values.end());
    return series;
}

int run(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        throw UsageError{"no command given"};
    const std::string& command = args[1];
    if (command == "--version" && args.size() == 2) {
        std::fputs("quorvex " QUORVEX_VERSION "\n", stdout);
        return 0;
    }
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--help" || args[i] == "-h" || (i == 1 && args[i] == "help")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    if (command == "smooth")
        return smooth(args);
    if (command == "dump")
        return dump(args);
    if (command == "info")
        return info(args);
    if (command == "convert")
        return convert(args);
    if (command == "spectrum")
        return spectrumCommand(args);
    if (command == "damping")
        return dampingCommand(args);
    if (command == "align")
        return align(args);
    if (command == "embed" || command == "crossings") {
        try {
            return command == "embed" ? cli::embed(args, loadSeries) : cli::crossings(args, loadSeries);
        } catch (const cli::SeriesUsage& u) {
            throw UsageError{u.message};
        } catch (const std::invalid_argument& e) {
            throw UsageError{e.what()};
        }
    }
    if (command == "digitize" || command == "render") {
        const cli::GraphicsEntry* drawing = nullptr;
        try {
            drawing = &cli::graphics();
        } catch (const std::exception& e) {
            throw Failure{command + " cannot run: " + e.what()};
        }
        if (command == "digitize")
            return drawing->digitize(args);
        std::string message;
        const int status = drawing->render(args, message);
        if (status == 2)
            throw UsageError{message};
        if (status != 0)
            throw Failure{message};
        return 0;
    }
    throw UsageError{"unknown command '" + command + "'"};
}

void oneLine(const std::string& message)
{
    // Line breaks inside a message, from a file name or a quoted cell for instance, become spaces,
    // so each error stays a single line for scripts that read standard error.
    std::string line = "quorvex: " + message;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    line.push_back('\n');
    std::fputs(line.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    // Copied into strings once, so the commands can index and compare words without handling raw
    // pointers; args[0] is the program's name, which is why option parsing starts at 2.
    const std::vector<std::string> args(argv, argv + argc);
    try {
        return run(args);
    } catch (const UsageError& e) {
        // UsageError and Failure do not derive from std::exception, so each needs its own handler;
        // the last one takes what the io, core and standard libraries throw and lets
        // io::errorText() word it.
        oneLine(e.message + " (see quorvex --help)");
        return 2;
    } catch (const Failure& e) {
        oneLine(e.message);
        return 1;
    } catch (const std::exception& e) {
        oneLine(io::errorText(e));
        return 1;
    }
}
