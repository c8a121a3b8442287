#include "cli/render.h"

#include "window/AnimationDialog.h"
#include "window/Render.h"
#include "core/numbers.h"
#include "encoders/encoder.h"
#include "cli/args.h"
#include "cli/smoothing_args.h"
#include "cli/timebase_args.h"

#include <QSize>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

namespace cli {

namespace {

struct Usage {
    std::string message;
};

// The whole text has to be the number: from_chars stops at the first character it cannot use, so
// "12px" is refused, as are an empty text, a leading plus or space, and a value too large for int.
// A minus sign passes, so callers check the range themselves.
std::optional<int> wholeNumber(std::string_view s)
{
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

render::Request parse(const std::vector<std::string>& args)
{
    render::Request r;
    cli::SmoothingChoice smoothing;
    cli::TimeBaseArgs time;
    std::vector<std::string> files;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::optional<cli::OptionArg> option = cli::optionArg(arg);
        if (!option) {
            files.push_back(arg);
            continue;
        }
        const std::string& name = option->name;
        std::optional<std::string> value = option->value;
        if (name == "--derivative") {
            if (value)
                throw Usage{"--derivative takes no value"};
            r.derivative = true;
            continue;
        }
        if (name == "--animate") {
            if (value)
                throw Usage{"--animate takes no value"};
            r.animate = true;
            continue;
        }
        if (name == "--units") {
            if (value)
                throw Usage{"--units takes no value"};
            r.units = true;
            continue;
        }
        if (name == "--colour-by-time" || name == "--fade" || name == "--markers") {
            if (value)
                throw Usage{name + " takes no value"};
            (name == "--fade" ? r.fade : name == "--markers" ? r.markers : r.colourByTime) = true;
            continue;
        }
        if (name == "--full-detail") {
            if (value)
                throw Usage{"--full-detail takes no value"};
            r.fullDetail = true;
            continue;
        }
        static const std::vector<std::string> smoothingOptions = cli::smoothingOptions();
        static const std::vector<std::string> timeOptions = cli::timeBaseOptions();
        static const char* const known[] = {"--out", "--view", "--column", "--size", "--dpi", "--lang", "--fps",
                                            "--seconds", "--run", "--offset", "--trail", "--tau"};
        bool ok = std::find(smoothingOptions.begin(), smoothingOptions.end(), name) != smoothingOptions.end() ||
                  std::find(timeOptions.begin(), timeOptions.end(), name) != timeOptions.end();
        for (const char* k : known)
            ok = ok || name == k;
        if (!ok)
            throw Usage{"unknown option " + name};
        if (!value) {
            if (i + 1 >= args.size())
                throw Usage{"option " + name + " needs a value"};
            value = args[++i];
        }
        const std::string& v = *value;
        try {
            if (cli::takeSmoothingOption(name, v, smoothing))
                continue;
            if (cli::takeTimeBaseOption(name, v, time))
                continue;
        } catch (const cli::SmoothingUsage& u) {
            throw Usage{u.message};
        } catch (const cli::TimeBaseUsage& u) {
            throw Usage{u.message};
        }
        if (name == "--out") {
            r.output = QString::fromLocal8Bit(v.c_str());
        } else if (name == "--view") {
            const ViewInfo* view = viewByWord(v);
            if (!view)
                throw Usage{"--view is " + viewWords() + ", not '" + v + "'"};
            r.view = view->id;
        } else if (name == "--column") {
            r.columns << QString::fromLocal8Bit(v.c_str());
        } else if (name == "--run") {
            if (files.empty())
                throw Usage{"--run goes after FILE"};
            r.runs << QString::fromLocal8Bit(v.c_str());
        } else if (name == "--offset") {
            // The offset of the file or run given last.
            const std::optional<double> seconds = core::parseNumber(v);
            if (!seconds)
                throw Usage{"--offset is a number of seconds, not '" + v + "'"};
            if (files.empty())
                throw Usage{"--offset goes after FILE or after a --run"};
            const qsizetype at = r.runs.size();
            while (r.offsets.size() <= at)
                r.offsets << std::nullopt;
            if (r.offsets[at])
                throw Usage{"one --offset for FILE and for each --run"};
            r.offsets[at] = *seconds;
        } else if (name == "--size") {
            const auto x = v.find_first_of("xX");
            const std::optional<int> w = x == std::string::npos ? std::nullopt : wholeNumber(std::string_view(v).substr(0, x));
            const std::optional<int> h = x == std::string::npos ? std::nullopt : wholeNumber(std::string_view(v).substr(x + 1));
            if (!w || !h)
                throw Usage{"--size is WIDTHxHEIGHT in pixels, not '" + v + "'"};
            if (*w < 1 || *h < 1 || *w > 20000 || *h > 20000)
                throw Usage{"--size " + v + ": each side is from 1 to 20000 pixels"};
            r.size = QSize(*w, *h);
        } else if (name == "--tau") {
            const std::optional<int> n = wholeNumber(v);
            if (!n || *n < 1 || *n > 100000)
                throw Usage{"--tau is a delay in samples from 1 to 100000, not '" + v + "'"};
            r.tau = *n;
        } else if (name == "--trail") {
            const std::optional<int> n = wholeNumber(v);
            if (!n || *n < 1 || *n > 100000000)
                throw Usage{"--trail is a number of samples from 1, not '" + v + "'"};
            r.trail = *n;
        } else if (name == "--dpi") {
            const std::optional<int> d = wholeNumber(v);
            if (!d || *d < 30 || *d > 2400)
                throw Usage{"--dpi is a whole number from 30 to 2400, not '" + v + "'"};
            r.dpi = *d;
        } else if (name == "--fps") {
            const std::optional<int> f = wholeNumber(v);
            if (!f || *f < 1 || *f > encoders::kMaxFps)
                throw Usage{"--fps is a whole number from 1 to " + std::to_string(encoders::kMaxFps) + ", not '" + v + "'"};
            r.fps = *f;
            r.fpsGiven = true;
        } else if (name == "--seconds") {
            const std::optional<double> seconds = core::parseNumber(v);
            if (!seconds || !(*seconds >= 0.1 && *seconds <= animation::kMaxSeconds))
                throw Usage{"--seconds is a number from 0.1 to 1200, not '" + v + "'"};
            r.seconds = *seconds;
        } else if (name == "--lang") {
            if (v != "eng" && v != "rus")
                throw Usage{"--lang is eng or rus, not '" + v + "'"};
            r.language = QString::fromStdString(v);
        }
    }
    try {
        cli::checkSmoothingChoice(smoothing);
        cli::checkTimeBaseArgs(time);
    } catch (const cli::SmoothingUsage& u) {
        throw Usage{u.message};
    } catch (const cli::TimeBaseUsage& u) {
        throw Usage{u.message};
    }
    // The time base, its column resolved once the table is read.
    if (time.given()) {
        r.timeBaseGiven = true;
        if (time.rate) {
            r.timeBase.kind = io::TimeBaseChoice::Kind::Rate;
            r.timeBase.rate = *time.rate;
        } else {
            r.timeColumn = QString::fromLocal8Bit(time.column->c_str());
        }
        if (time.zone)
            r.timeZone = QString::fromStdString(*time.zone);
    }
    r.method = smoothing.method;
    r.methodGiven = smoothing.methodGiven;
    r.settings = smoothing.settings;
    r.degreeGiven = smoothing.has("--degree");
    if (files.size() != 1)
        throw Usage{"expected one FILE after render"};
    r.input = QString::fromLocal8Bit(files[0].c_str());
    if (r.output.isEmpty())
        throw Usage{r.animate ? "render --animate needs --out OUT.gif, .webp, .mp4 or .webm"
                              : "render needs --out OUT.png, .svg, .pdf or .bmp"};
    // GIF keeps delays in hundredths of a second: above 50 frames a second
    // players stretch them, so the rate is brought down, and said.
    if (r.animate)
        if (const std::optional<encoders::Format> format = encoders::formatOfName(r.output))
            if (encoders::cappedFps(*format, r.fps) < r.fps) {
                std::fprintf(stderr, "quorvex: a GIF plays at most %d frames a second: --fps %d makes %d\n",
                             encoders::rowOf(*format).maxFps, r.fps, encoders::cappedFps(*format, r.fps));
                r.fps = encoders::cappedFps(*format, r.fps);
            }
    return r;
}

}  // namespace

int render(const std::vector<std::string>& args, std::string& message)
{
    render::Request request;
    try {
        request = parse(args);
    } catch (const Usage& u) {
        message = u.message;
        return 2;
    }
    return render::run(request, &message);
}

}  // namespace cli
