#include "core/smoother_list.h"

#include "core/smoothers.h"
#include "core/words.h"

#include <cmath>

namespace core {

namespace {

using Kind = SmootherParameter::Kind;

std::optional<double> noSmoothing(const TArray&, const SmootherSettings&, SmoothingOutput&)
{
    return std::nullopt;
}

std::optional<double> leastSquares(const TArray& y, const SmootherSettings& s, SmoothingOutput& out)
{
    mnk(y, s.degree, *out.samples);
    return std::nullopt;
}

std::optional<double> naturalSpline(const TArray& y, const SmootherSettings&, SmoothingOutput& out)
{
    if (!out.intervals)
        SetSystem3D(y, *out.coefficients);  // the caller samples them (sampleIntervals)
    else
        spline(y, *out.intervals, *out.coefficients);
    return std::nullopt;
}

std::optional<double> smoothingSplineOf(const TArray& y, const SmootherSettings& s, SmoothingOutput& out)
{
    return smoothingSpline(y, s.lambda, *out.samples, out.choice);
}

std::optional<double> savitzkyGolay(const TArray& y, const SmootherSettings& s, SmoothingOutput& out)
{
    savgol(y, s.window, s.order, *out.samples);
    return std::nullopt;
}

std::optional<double> noSmoothingAt(const TArray&, std::span<const double>, const SmootherSettings&, SmoothingOutput&)
{
    return std::nullopt;
}

std::optional<double> leastSquaresAt(const TArray& y, std::span<const double> x, const SmootherSettings& s,
                                     SmoothingOutput& out)
{
    mnk(y, x, s.degree, *out.samples);
    return std::nullopt;
}

std::optional<double> naturalSplineAt(const TArray& y, std::span<const double> x, const SmootherSettings&,
                                      SmoothingOutput& out)
{
    spline(y, x, *out.intervals, *out.coefficients);
    return std::nullopt;
}

std::optional<double> smoothingSplineAt(const TArray& y, std::span<const double> x, const SmootherSettings& s,
                                        SmoothingOutput& out)
{
    return smoothingSpline(y, x, s.lambda, *out.samples, out.choice);
}

std::optional<double> savitzkyGolayAt(const TArray& y, std::span<const double> x, const SmootherSettings& s,
                                      SmoothingOutput& out)
{
    savgol(y, x, s.window, s.order, *out.samples);
    return std::nullopt;
}

const std::vector<Smoother>& list()
{
    static const std::vector<Smoother> smoothers = {
        {Method::None, "none", "No", "as it is", false, false, false, {}, noSmoothing, noSmoothingAt},
        {Method::Lsm, "lsm", "LSM", "by least squares", true, false, true, {{Kind::Degree, "degree", "", 1, 10, 7, false, false, &SmootherSettings::degree}}, leastSquares, leastSquaresAt},
        {Method::Spline, "spline", "Spline", "with a spline", true, true, true, {}, naturalSpline, naturalSplineAt},
        {Method::SmoothingSpline, "smoothing-spline", "Smoothing spline", "with a smoothing spline", true, false, true,
         {{Kind::Lambda, "lambda", "λ", 0, 0, 0, true, false}}, smoothingSplineOf, smoothingSplineAt},
        {Method::Savgol, "savgol", "Savitzky-Golay", "by Savitzky-Golay", true, false, true,
         {{Kind::Window, "window", "W", 3, 100001, 21, true, true, &SmootherSettings::window},
          {Kind::Order, "order", "P", 0, kSavgolMaxOrder, 3, true, true, &SmootherSettings::order}},
         savitzkyGolay, savitzkyGolayAt},
    };
    return smoothers;
}

}  // namespace

std::span<const Smoother> smootherList()
{
    return list();
}

const Smoother& smoother(Method method)
{
    return list().at(static_cast<std::size_t>(method));
}

const Smoother* smootherByWord(std::string_view word)
{
    for (const Smoother& s : list())
        if (s.word == word)
            return &s;
    return nullptr;
}

std::string smootherWords(bool portraitsOnly)
{
    std::vector<std::string_view> words;
    for (const Smoother& s : list())
        if (!portraitsOnly || s.inPortraits)
            words.push_back(s.word);
    return listWords(words);
}

void checkSettings(Method method, const SmootherSettings& settings)
{
    for (const SmootherParameter& p : smoother(method).parameters) {
        const std::string name = "--" + std::string(p.option);
        auto inRange = [&](int v, const char* what) {
            if (v < p.min || v > p.max)
                throw BadSmoothingParameter(name + " is " + what + " from " + std::to_string(p.min) + " to " +
                                            std::to_string(p.max) + ", not " + std::to_string(v));
        };
        if (p.kind == Kind::Lambda) {
            if (settings.lambda && !(std::isfinite(*settings.lambda) && *settings.lambda > 0))
                throw BadSmoothingParameter(name + " is auto or a positive number");
            continue;
        }
        const int v = settings.*p.field;
        inRange(v, p.kind == Kind::Window ? "an odd whole number" : "a whole number");
        if (p.kind == Kind::Window && v % 2 == 0)
            throw BadSmoothingParameter(name + " is an odd whole number, not " + std::to_string(v));
    }
    // The fit over a window needs fewer coefficients than the window's
    // samples, whatever the column.
    const SmootherParameter* window = nullptr;
    const SmootherParameter* order = nullptr;
    for (const SmootherParameter& p : smoother(method).parameters) {
        if (p.kind == Kind::Window)
            window = &p;
        if (p.kind == Kind::Order)
            order = &p;
    }
    if (window && order && settings.*order->field >= settings.*window->field)
        throw BadSmoothingParameter("the " + std::string(smoother(method).caption) + " order (" +
                                    std::to_string(settings.*order->field) + ") must be less than the window (" +
                                    std::to_string(settings.*window->field) + ")");
}

}  // namespace core
