#include "cli/digitize.h"

#include "cli/args.h"

#include "core/digitize.h"
#include "core/numbers.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

namespace cli {

namespace {

// Carries a refusal to digitize(): status 2 for arguments that cannot be used, 1 for a picture,
// trace or output that fails.
struct Refused {
    int status;
    std::string message;
};

// Never returns, so code after a failed check may rely on the condition, such as dereferencing an
// optional.
[[noreturn]] void usage(const std::string& message) { throw Refused{2, message + " (see quorvex --help)"}; }

// Reads RRGGBB, with or without a leading '#', in either letter case. "#1F77B4" gives 0x1F77B4, so
// the top byte is always zero. Any other length or character gives nothing.
std::optional<std::uint32_t> parseColour(std::string_view text)
{
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (text.size() != 6)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// "COL,ROW=VALUE".
core::AxisPoint parsePoint(const std::string& option, const std::string& text)
{
    const auto comma = text.find(',');
    // The search starts at the comma, so an '=' before it is not taken as the separator. In
    // "10,20=5" the comma is at 2 and '=' at 5, giving "10", "20" and "5".
    const auto equals = text.find('=', comma == std::string::npos ? 0 : comma);
    const std::string_view all(text);
    std::optional<int> col, row;
    std::optional<double> value;
    if (comma != std::string::npos && equals != std::string::npos) {
        col = core::parseInteger(all.substr(0, comma));
        row = core::parseInteger(all.substr(comma + 1, equals - comma - 1));
        value = core::parseNumber(all.substr(equals + 1));
    }
    if (!col || !row || !value || *col < 0 || *row < 0)
        usage(option + " is COL,ROW=VALUE (a pixel's column and row from 0, and the axis value there), not '" +
              text + "'");
    return {static_cast<double>(*col), static_cast<double>(*row), *value};
}

// "LEFT,TOP,RIGHT,BOTTOM", pixels from 0.
std::array<int, 4> parseArea(const std::string& text)
{
    std::array<int, 4> v{};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = i < 3 ? text.find(',', at) : text.size();
        std::optional<int> n;
        if (comma != std::string::npos)
            n = core::parseInteger(std::string_view(text).substr(at, comma - at));
        if (!n || *n < 0)
            usage("--area is LEFT,TOP,RIGHT,BOTTOM (pixel columns and rows from 0, both included), not '" + text + "'");
        v[static_cast<std::size_t>(i)] = *n;
        at = comma + 1;
    }
    return v;
}

struct Request {
    std::string image;
    std::optional<std::uint32_t> colour;
    std::string colourText;
    double tolerance = 0;
    std::vector<core::AxisPoint> x, y;
    bool logX = false, logY = false;
    std::optional<std::array<int, 4>> area;
};

Request parse(const std::vector<std::string>& args)
{
    Request r;
    bool haveImage = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const std::optional<cli::OptionArg> option = cli::optionArg(arg);
        if (!option) {
            if (haveImage)
                usage("expected one IMAGE after digitize, also got '" + arg + "'");
            r.image = arg;
            haveImage = true;
            continue;
        }
        const std::string& name = option->name;
        std::optional<std::string> value = option->value;
        if (name == "--log-x" || name == "--log-y") {
            if (value)
                usage(name + " takes no value");
            (name == "--log-x" ? r.logX : r.logY) = true;
            continue;
        }
        if (name != "--color" && name != "--tolerance" && name != "--x" && name != "--y" && name != "--area")
            usage("unknown option " + name + " for digitize");
        if (!value) {
            if (i + 1 >= args.size())
                usage("option " + name + " needs a value");
            value = args[++i];
        }
        if (name == "--color") {
            r.colour = parseColour(*value);
            r.colourText = *value;
            if (!r.colour)
                usage("--color is six hex digits RRGGBB, not '" + *value + "'");
        } else if (name == "--tolerance") {
            const std::optional<double> t = core::parseNumber(*value);
            if (!t || !(*t >= 0 && *t <= 100))
                usage("--tolerance is a number from 0 to 100, not '" + *value + "'");
            r.tolerance = *t;
        } else if (name == "--area") {
            r.area = parseArea(*value);
        } else {
            (name == "--x" ? r.x : r.y).push_back(parsePoint(name, *value));
        }
    }
    if (!haveImage)
        usage("expected one IMAGE after digitize");
    if (!r.colour)
        usage("digitize needs --color RRGGBB");
    if (r.x.size() != r.y.size() || (r.x.size() != 0 && r.x.size() != 2))
        usage("a calibration is two --x and two --y points (given " + std::to_string(r.x.size()) + " and " +
              std::to_string(r.y.size()) + ")");
    if ((r.logX || r.logY) && r.x.empty())
        usage("--log-x and --log-y go with a calibration (two --x and two --y points)");
    if (r.area && r.x.empty())
        usage("--area goes with a calibration (two --x and two --y points)");
    return r;
}

// Qt's image readers, and libpng below them, say what they refuse on standard
// error (an image past the allocation limit, a broken PNG) besides the error
// the reader gives; the tool says it in its one line instead. While an object
// lives, Qt's messages are dropped and standard error goes to /dev/null.
void ignoreQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// The redirection holds for the whole process, so an object should live only around the call to be
// silenced.
class QuietStandardError {
public:
    QuietStandardError() : previous_(qInstallMessageHandler(ignoreQtMessage))
    {
        // Text already buffered must reach the real standard error before the descriptor is
        // switched.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without a saved copy there would be no way back, so standard error is left alone unless
        // both calls succeeded.
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStandardError()
    {
        // Flushed while the descriptor still points at /dev/null, so that text buffered meanwhile
        // is dropped and does not appear after the restore.
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
        qInstallMessageHandler(previous_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    QtMessageHandler previous_;
    int saved_ = -1;
};

// The picture as it is seen: transparent parts over white.
QImage loadOpaque(const std::string& file)
{
    QImageReader reader(QString::fromLocal8Bit(file.c_str()));
    QImage image;
    {
        // The inner block ends the silence right after the read; the reason for a failure is still
        // available from the reader.
        const QuietStandardError quiet;
        image = reader.read();
    }
    if (image.isNull())
        throw Refused{1, "cannot read the picture " + file + ": " + reader.errorString().toStdString()};
    // This format has 32 bits per pixel and colours not premultiplied by alpha, which both the
    // QRgb cast and the blend below need.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(row[x]);
            if (a == 255)
                continue;
            // Adding 127 rounds the division to the nearest integer. With a = 128, a channel of
            // 100 becomes 45312 / 255 = 177; with a = 0 every channel becomes 255.
            auto over = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            row[x] = qRgb(over(qRed(row[x])), over(qGreen(row[x])), over(qBlue(row[x])));
        }
    }
    return image;
}

// Only the upper bounds are tested, as parsePoint has refused negatives. In a picture 100 wide,
// column 99 passes and 100 is refused.
void checkInside(const core::AxisPoint& p, const char* option, const QImage& image, const std::string& file)
{
    if (p.column >= image.width() || p.row >= image.height())
        throw Refused{2, std::string(option) + " " + core::shortestNumber(p.column) + "," +
                             core::shortestNumber(p.row) + " lies outside the picture " + file + " (" +
                             std::to_string(image.width()) + " x " + std::to_string(image.height()) + ")"};
}

int run(const std::vector<std::string>& args)
{
    const Request r = parse(args);
    const QImage image = loadOpaque(r.image);
    const core::PixelView view{reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(),
                               image.height(), image.bytesPerLine() / 4};
    const core::ColourMatch match(*r.colour, r.tolerance);
    std::vector<std::string> lines;
    std::string note;
    if (r.x.empty()) {
        const std::vector<int> heights = core::traceHeights(view, match);
        if (heights.empty())
            throw Refused{1, "no pixel of " + r.image + " has the colour " + r.colourText + " within tolerance " +
                                 core::shortestNumber(r.tolerance)};
        lines = core::heightsLines(heights);
    } else {
        for (const auto& p : r.x)
            checkInside(p, "--x", image, r.image);
        for (const auto& p : r.y)
            checkInside(p, "--y", image, r.image);
        using core::AxisScale;
        std::optional<core::Calibration> calibration;
        try {
            calibration.emplace(core::AxisCalibration{r.x[0], r.x[1], r.logX ? AxisScale::Logarithmic : AxisScale::Linear},
                                core::AxisCalibration{r.y[0], r.y[1], r.logY ? AxisScale::Logarithmic : AxisScale::Linear});
        } catch (const core::CalibrationError& e) {
            usage(std::string("calibration: ") + e.what());
        }
        // The plot area: the one given, else the axes' frame found, else the
        // whole picture; the calibration points only map pixels to values.
        bool found = false;
        core::PlotArea area;
        std::string areaText;
        if (r.area) {
            const auto& a = *r.area;
            if (a[2] >= image.width() || a[3] >= image.height())
                throw Refused{2, "--area reaches beyond the picture " + r.image + " (" + std::to_string(image.width()) +
                                     " x " + std::to_string(image.height()) + ")"};
            area = core::PlotArea::rectangle(a[0], a[1], a[2], a[3]);
            areaText = "the area given";
        } else {
            area = core::defaultPlotArea(view, *calibration, &found);
            areaText = found ? "the axes' frame found in the picture" : "the whole picture (no axes' frame found)";
        }
        const core::CurveTrace trace = core::traceCurve(view, match, *calibration, area);
        if (trace.points.empty())
            throw Refused{1, "no pixel inside the plot area of " + r.image + " (" + areaText + ") has the colour " +
                                 r.colourText + " within tolerance " + core::shortestNumber(r.tolerance)};
        lines = core::curveLines(trace.points);
        double left, top, right, bottom;
        area.bounds(left, top, right, bottom);
        note = "note: traced " + std::to_string(trace.traced()) + " of " + std::to_string(image.width()) +
               " columns in the plot area, " + areaText + " (columns " + core::shortestNumber(std::round(left)) + " to " +
               core::shortestNumber(std::round(right)) + ", rows " + core::shortestNumber(std::round(top)) + " to " +
               core::shortestNumber(std::round(bottom)) + ")";
        if (!trace.leftOut.empty())
            note += "; left out columns " + core::leftOutText(trace.leftOut, 12);
        note += '\n';
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw Refused{1, "cannot write to standard output"};
    if (!note.empty())
        std::fputs(note.c_str(), stderr);
    return 0;
}

}  // namespace

// Returns 0 on success or the refusal's status. Only Refused is caught; other exceptions pass to
// the caller.
int digitize(const std::vector<std::string>& args)
{
    try {
        return run(args);
    } catch (const Refused& e) {
        std::string line = "quorvex: " + e.message;
        // File names and reader errors can contain line breaks; they become spaces so that the
        // report stays on one line.
        for (char& c : line)
            if (c == '\n' || c == '\r')
                c = ' ';
        line += '\n';
        std::fputs(line.c_str(), stderr);
        return e.status;
    }
}

}  // namespace cli
