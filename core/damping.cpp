#include "core/damping.h"

#include "core/parallel.h"
#include "core/spectrum.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/LevenbergMarquardt>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>

namespace core {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::string_view kBaselineWords[] = {"none", "constant", "linear", "sine"};
static_assert(std::size(kBaselineWords) == kDampingBaselineCount);

// Parameters: A, sigma (= 1/tau), f, phi, then the baseline's.
enum : int { kA, kSigma, kF, kPhi, kBase };

int parameterCount(DampingBaseline b)
{
    switch (b) {
    case DampingBaseline::None:
        return 4;
    case DampingBaseline::Constant:
        return 5;
    case DampingBaseline::Linear:
        return 6;
    case DampingBaseline::Sine:
        return 8;
    }
    return 4;
}

// The model's value at t and, when row is given, its derivatives by each
// parameter.
template <class P>
double model(const P& p, DampingBaseline b, double t, double* row)
{
    const double e = std::exp(-p[kSigma] * t);
    const double arg = 2 * kPi * p[kF] * t + p[kPhi];
    const double c = std::cos(arg), s = std::sin(arg);
    double v = p[kA] * e * c;
    if (row) {
        row[kA] = e * c;
        row[kSigma] = -t * p[kA] * e * c;
        row[kF] = -2 * kPi * t * p[kA] * e * s;
        row[kPhi] = -p[kA] * e * s;
    }
    switch (b) {
    case DampingBaseline::None:
        break;
    case DampingBaseline::Constant:
        v += p[kBase];
        if (row)
            row[kBase] = 1;
        break;
    case DampingBaseline::Linear:
        v += p[kBase] + p[kBase + 1] * t;
        if (row) {
            row[kBase] = 1;
            row[kBase + 1] = t;
        }
        break;
    case DampingBaseline::Sine: {
        const double ab = 2 * kPi * p[kBase + 2] * t + p[kBase + 3];
        const double cb = std::cos(ab), sb = std::sin(ab);
        v += p[kBase] + p[kBase + 1] * cb;
        if (row) {
            row[kBase] = 1;
            row[kBase + 1] = cb;
            row[kBase + 2] = -2 * kPi * t * p[kBase + 1] * sb;
            row[kBase + 3] = -p[kBase + 1] * sb;
        }
        break;
    }
    }
    return v;
}

constexpr std::size_t kPiece = 1 << 14;

struct Residuals : Eigen::DenseFunctor<double> {
    std::span<const double> t, x;
    DampingBaseline baseline;
    Residuals(std::span<const double> t_, std::span<const double> x_, DampingBaseline b)
        : DenseFunctor<double>(parameterCount(b), static_cast<int>(x_.size())), t(t_), x(x_), baseline(b)
    {
    }
    std::size_t pieces() const { return (x.size() + kPiece - 1) / kPiece; }
    int operator()(const InputType& p, ValueType& f) const
    {
        forEachPiece(pieces(), [&](std::size_t k) {
            const std::size_t end = std::min(x.size(), (k + 1) * kPiece);
            for (std::size_t i = k * kPiece; i < end; ++i)
                f[static_cast<Eigen::Index>(i)] = model(p, baseline, t[i], nullptr) - x[i];
        });
        return 0;
    }
    int df(const InputType& p, JacobianType& J) const
    {
        const int m = inputs();
        forEachPiece(pieces(), [&](std::size_t k) {
            const std::size_t end = std::min(x.size(), (k + 1) * kPiece);
            double row[8];
            for (std::size_t i = k * kPiece; i < end; ++i) {
                model(p, baseline, t[i], row);
                for (int c = 0; c < m; ++c)
                    J(static_cast<Eigen::Index>(i), c) = row[c];
            }
        });
        return 0;
    }
};

// The linear parameters (A and phi, the baseline's c, slope, B and psi) by
// linear least squares with sigma, f (and f_b) fixed: where the fit starts.
struct Start {
    Eigen::VectorXd p;
    double ssr = 0;  // of the linear fit
};

Start linearStart(std::span<const double> t, std::span<const double> x, DampingBaseline b, double sigma,
                  double f, double fb)
{
    const std::size_t n = x.size();
    int cols = 2;
    if (b == DampingBaseline::Constant)
        cols = 3;
    else if (b == DampingBaseline::Linear)
        cols = 4;
    else if (b == DampingBaseline::Sine)
        cols = 5;
    const double t0 = t.front(), span = std::max(t.back() - t.front(), 1e-300);
    // The normal equations of the basis, summed a piece of rows at a time.
    const std::size_t pieces = (n + kPiece - 1) / kPiece;
    std::vector<Eigen::MatrixXd> partial(pieces);
    forEachPiece(pieces, [&](std::size_t k) {
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(cols + 1, cols + 1);
        double row[6];
        const std::size_t end = std::min(n, (k + 1) * kPiece);
        for (std::size_t i = k * kPiece; i < end; ++i) {
            const double ti = t[i];
            const double e = std::exp(-sigma * ti);
            row[0] = e * std::cos(2 * kPi * f * ti);
            row[1] = e * std::sin(2 * kPi * f * ti);
            if (cols > 2)
                row[2] = 1;
            if (b == DampingBaseline::Linear)
                row[3] = (ti - t0) / span;
            if (b == DampingBaseline::Sine) {
                row[3] = std::cos(2 * kPi * fb * ti);
                row[4] = std::sin(2 * kPi * fb * ti);
            }
            row[cols] = x[i];
            for (int c = 0; c <= cols; ++c)
                for (int d = 0; d <= c; ++d)
                    a(c, d) += row[c] * row[d];
        }
        partial[k] = std::move(a);
    });
    Eigen::MatrixXd g = Eigen::MatrixXd::Zero(cols + 1, cols + 1);
    for (const Eigen::MatrixXd& a : partial)
        g += a;
    g = g.selfadjointView<Eigen::Lower>();
    const Eigen::MatrixXd normal = g.topLeftCorner(cols, cols);
    Eigen::VectorXd scale(cols);
    for (int c = 0; c < cols; ++c)
        scale[c] = normal(c, c) > 0 ? 1.0 / std::sqrt(normal(c, c)) : 1.0;
    const Eigen::VectorXd c = scale.asDiagonal() *
                              (scale.asDiagonal() * normal * scale.asDiagonal())
                                  .completeOrthogonalDecomposition()
                                  .solve(scale.asDiagonal() * g.topRightCorner(cols, 1));
    Eigen::VectorXd p(parameterCount(b));
    // A cos(wt + phi) = A cos(phi) cos(wt) - A sin(phi) sin(wt).
    p[kA] = std::hypot(c[0], c[1]);
    p[kSigma] = sigma;
    p[kF] = f;
    p[kPhi] = std::atan2(-c[1], c[0]);
    if (b == DampingBaseline::Constant)
        p[kBase] = c[2];
    if (b == DampingBaseline::Linear) {
        p[kBase + 1] = c[3] / span;
        p[kBase] = c[2] - p[kBase + 1] * t0;
    }
    if (b == DampingBaseline::Sine) {
        p[kBase] = c[2];
        p[kBase + 1] = std::hypot(c[3], c[4]);
        p[kBase + 2] = fb;
        p[kBase + 3] = std::atan2(-c[4], c[3]);
    }
    // |y - M c|^2 = y'y - 2 c'M'y + c'M'M c.
    const double ssr = g(cols, cols) - 2 * c.dot(g.topRightCorner(cols, 1).col(0)) + c.dot(normal * c);
    return {p, std::isfinite(ssr) ? ssr : std::numeric_limits<double>::infinity()};
}

struct Solved {
    Eigen::VectorXd p;
    double ssr = std::numeric_limits<double>::infinity();
    int evaluations = 0;
};

// The Gram matrix G = [J f]^T [J f] of the Jacobian and residuals at p,
// summed a piece of rows at a time (the pieces added in order: the same sums
// on any number of threads); J is never held.
Eigen::MatrixXd gram(const Residuals& r, const Eigen::VectorXd& p)
{
    const int m = r.inputs();
    const std::size_t n = r.x.size(), pieces = r.pieces();
    std::vector<Eigen::MatrixXd> partial(pieces);
    forEachPiece(pieces, [&](std::size_t k) {
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(m + 1, m + 1);
        double row[9];
        const std::size_t end = std::min(n, (k + 1) * kPiece);
        for (std::size_t i = k * kPiece; i < end; ++i) {
            row[m] = model(p, r.baseline, r.t[i], row) - r.x[i];
            for (int c = 0; c <= m; ++c)
                for (int d = 0; d <= c; ++d)
                    a(c, d) += row[c] * row[d];
        }
        partial[k] = std::move(a);
    });
    Eigen::MatrixXd g = Eigen::MatrixXd::Zero(m + 1, m + 1);
    for (const Eigen::MatrixXd& a : partial)
        g += a;
    return g.selfadjointView<Eigen::Lower>();
}

// The problem as Levenberg-Marquardt sees it, in m + 1 rows instead of n:
// with [J f] = Q [R q; 0 rho] (R upper triangular, its rows from the
// Cholesky factor of the Gram matrix), the residuals [q; rho] and the
// Jacobian [R; 0] give the same J^T J, J^T f and |f|^2 at every point, so the
// same steps, predicted and actual reductions and tests as the n rows would,
// at a cost of one pass over the samples per evaluation and no n x m matrix.
struct Compressed : Eigen::DenseFunctor<double> {
    const Residuals& r;
    mutable Eigen::VectorXd at;
    mutable Eigen::MatrixXd factor;  // the (m+1) x (m+1) upper factor at `at`
    explicit Compressed(const Residuals& residuals)
        : DenseFunctor<double>(residuals.inputs(), residuals.inputs() + 1), r(residuals)
    {
    }
    void factorAt(const InputType& p) const
    {
        if (at.size() == p.size() && at == p && factor.size() > 0)
            return;
        const Eigen::MatrixXd g = gram(r, p);
        const int k = static_cast<int>(g.rows());
        // Scaled to a unit diagonal before the factorisation.
        Eigen::VectorXd d(k);
        for (int c = 0; c < k; ++c)
            d[c] = g(c, c) > 0 ? std::sqrt(g(c, c)) : 1.0;
        const Eigen::MatrixXd gs = d.asDiagonal().inverse() * g * d.asDiagonal().inverse();
        // A Gram matrix of dependent columns (a parameter that does not
        // matter) is made definite by the least ridge that does it.
        Eigen::LLT<Eigen::MatrixXd> llt(gs);
        for (double ridge = 1e-14; llt.info() != Eigen::Success && ridge < 1; ridge *= 100) {
            Eigen::MatrixXd lifted = gs;
            lifted.diagonal().array() += ridge;
            llt.compute(lifted);
        }
        const Eigen::MatrixXd u = llt.matrixU();
        factor = u * d.asDiagonal();
        at = p;
    }
    int operator()(const InputType& p, ValueType& f) const
    {
        factorAt(p);
        const int m = inputs();
        f = factor.col(m);  // q, then rho
        return 0;
    }
    int df(const InputType& p, JacobianType& J) const
    {
        factorAt(p);
        const int m = inputs();
        J = factor.leftCols(m);
        J.row(m).setZero();
        return 0;
    }
};

Solved solve(const Residuals& r, Eigen::VectorXd p)
{
    Compressed functor(r);
    Eigen::LevenbergMarquardt<Compressed> lm(functor);
    lm.setMaxfev(400);
    lm.setXtol(1e-12);
    lm.setFtol(1e-12);
    lm.minimize(p);
    Solved s;
    s.p = p;
    Eigen::VectorXd f(functor.values());
    functor(p, f);
    s.ssr = f.squaredNorm();
    s.evaluations = static_cast<int>(lm.nfev());
    if (!std::isfinite(s.ssr) || !p.allFinite())
        s.ssr = std::numeric_limits<double>::infinity();
    return s;
}

}  // namespace

std::string_view dampingBaselineWord(DampingBaseline b) { return kBaselineWords[static_cast<int>(b)]; }

std::optional<DampingBaseline> dampingBaselineFromWord(std::string_view word)
{
    for (int i = 0; i < kDampingBaselineCount; ++i)
        if (kBaselineWords[i] == word)
            return static_cast<DampingBaseline>(i);
    return std::nullopt;
}

double dampedSine(const std::vector<double>& parameters, DampingBaseline baseline, double t)
{
    if (static_cast<int>(parameters.size()) != parameterCount(baseline))
        throw BadDamping("the parameters do not match the baseline");
    return model(parameters, baseline, t, nullptr);
}

double peakDecrement(std::span<const double> t, std::span<const double> x, double frequency, std::size_t* maxima)
{
    const std::size_t n = std::min(t.size(), x.size());
    if (maxima)
        *maxima = 0;
    if (n < 3 || !(frequency > 0))
        return std::nan("");
    double mean = 0;
    for (std::size_t i = 0; i < n; ++i)
        mean += x[i];
    mean /= static_cast<double>(n);
    const double half = 0.5 / frequency;
    // A maximum is the largest value within half a period on either side
    // (as far as the record goes: a decay released at its first sample
    // starts on a maximum), never the last sample (it may still be rising).
    std::vector<double> peaks;
    std::deque<std::size_t> window;  // indexes of decreasing values
    std::size_t right = 0;
    double lastPeak = -std::numeric_limits<double>::infinity();
    std::size_t left = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (right < n && t[right] <= t[i] + half) {
            while (!window.empty() && x[window.back()] <= x[right])
                window.pop_back();
            window.push_back(right);
            ++right;
        }
        while (left < n && t[left] < t[i] - half)
            ++left;
        while (!window.empty() && window.front() < left)
            window.pop_front();
        if (i + 1 == n)
            continue;
        if (!window.empty() && x[window.front()] == x[i] && x[i] > mean && t[i] - lastPeak >= half) {
            peaks.push_back(x[i] - mean);
            lastPeak = t[i];
        }
    }
    if (maxima)
        *maxima = peaks.size();
    if (peaks.size() < 2)
        return std::nan("");
    return std::log(peaks.front() / peaks.back()) / static_cast<double>(peaks.size() - 1);
}

DampingFit fitDamping(std::span<const double> x, double rate, DampingBaseline baseline)
{
    if (!(rate > 0))
        throw BadDamping("the sample rate must be above 0");
    std::vector<double> t(x.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<double>(i) / rate;
    return fitDamping(t, x, baseline);
}

DampingFit fitDamping(std::span<const double> t, std::span<const double> x, DampingBaseline baseline)
{
    const int m = parameterCount(baseline);
    const std::size_t n = x.size();
    if (t.size() != n)
        throw BadDamping("the times and the values differ in number");
    if (n < static_cast<std::size_t>(2 * m) || n < 16)
        throw BadDamping("a damping fit needs at least " + std::to_string(std::max(2 * m, 16)) + " samples");
    for (std::size_t i = 1; i < n; ++i)
        if (!(t[i] > t[i - 1]))
            throw BadDamping("the times must increase (sample " + std::to_string(i) + ")");
    for (double v : x)
        if (!std::isfinite(v))
            throw BadDamping("the values must be finite");
    const double duration = t[n - 1] - t[0];
    // The model's time starts at the first sample, so a range late in a
    // record fits as well as one at its start.
    const double origin = t[0];
    std::vector<double> local(n);
    for (std::size_t i = 0; i < n; ++i)
        local[i] = t[i] - origin;

    // The start: the largest peak of the spectrum (no window: a decay lives
    // at the record's start, which a taper would hide; a line removed, padded
    // eight times for a finer reading) on an even grid.
    // Evenly spaced samples (to rounding) are taken as they are; others are
    // put on their median step for the spectrum alone.
    double step = duration / static_cast<double>(n - 1);
    bool evenlySpaced = step > 0;
    for (std::size_t i = 0; i < n && evenlySpaced; ++i)
        evenlySpaced = std::abs(local[i] - static_cast<double>(i) * step) <= 1e-9 * step;
    std::vector<double> resampled;
    if (!evenlySpaced)
        resampled = resampleEven(local, x, &step);
    const std::span<const double> even = evenlySpaced ? x : std::span<const double>(resampled);
    SpectrumSettings ss;
    ss.window = SpectrumWindow::Rectangular;
    ss.detrend = Detrend::Linear;
    ss.padTo = even.size() * (even.size() <= (std::size_t{1} << 19) ? 8 : 1);
    const Spectrum sp = spectrum(even, 1.0 / step, ss);
    const std::vector<SpectrumPeak> peaks = spectrumPeaks(sp, 1);
    if (peaks.empty() || !(peaks.front().frequency > 0))
        throw BadDamping("no oscillation to fit: the spectrum has no peak");
    const double f0 = peaks.front().frequency;

    DampingFit fit;
    fit.baseline = baseline;
    fit.startFrequency = f0;
    fit.deltaPeaks = peakDecrement(local, x, f0, &fit.peaks);
    fit.origin = origin;
    double sigma0 = std::isfinite(fit.deltaPeaks) && fit.deltaPeaks > 0 ? fit.deltaPeaks * f0 : 0.1 / duration;

    const Residuals r(local, x, baseline);
    Solved best;
    int evaluations = 0;
    // A slow sinusoid: from a few periods longer and shorter than the record,
    // each below the oscillation, the best fit kept.
    std::vector<double> driveStarts{0};
    if (baseline == DampingBaseline::Sine) {
        driveStarts.clear();
        for (double cycles : {0.5, 0.8, 1.2, 1.6, 2.5, 4.0})
            if (cycles / duration < 0.5 * f0)
                driveStarts.push_back(cycles / duration);
        if (driveStarts.empty())
            driveStarts.push_back(0.25 * f0);
    }
    // Every start's linear fit is cheap; the fit itself runs from the best
    // of them (the best two with a slow sine, whose period may be far off).
    std::vector<Start> starts;
    for (double sigmaStart : {sigma0, 0.5 * sigma0 + 1.0 / duration})
        for (double fb : driveStarts)
            starts.push_back(linearStart(local, x, baseline, sigmaStart, f0, fb));
    std::stable_sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.ssr < b.ssr; });
    const std::size_t runs = baseline == DampingBaseline::Sine ? 2 : 1;
    for (std::size_t k = 0; k < std::min(runs, starts.size()); ++k) {
        Solved s = solve(r, starts[k].p);
        evaluations += s.evaluations;
        if (s.ssr < best.ssr)
            best = std::move(s);
    }
    if (!std::isfinite(best.ssr))
        throw BadDamping("the fit did not converge");
    Eigen::VectorXd p = best.p;
    // One form of each: a positive amplitude and frequency, phases in (-pi, pi].
    auto normalise = [](double& amplitude, double& phase) {
        if (amplitude < 0) {
            amplitude = -amplitude;
            phase += kPi;
        }
        phase = std::remainder(phase, 2 * kPi);
    };
    if (p[kF] < 0) {
        p[kF] = -p[kF];
        p[kPhi] = -p[kPhi];
    }
    normalise(p[kA], p[kPhi]);
    if (baseline == DampingBaseline::Sine) {
        if (p[kBase + 2] < 0) {
            p[kBase + 2] = -p[kBase + 2];
            p[kBase + 3] = -p[kBase + 3];
        }
        normalise(p[kBase + 1], p[kBase + 3]);
    }

    // Standard errors: s^2 (J^T J)^-1 at the optimum, J^T J summed a piece
    // of rows at a time (J itself is not kept), the columns scaled to one
    // before the inverse so its conditioning is the problem's own.
    Eigen::VectorXd f(static_cast<Eigen::Index>(n));
    r(p, f);
    const double ssr = f.squaredNorm();
    const double s2 = ssr / static_cast<double>(n - static_cast<std::size_t>(m));
    const std::size_t pieces = r.pieces();
    std::vector<Eigen::MatrixXd> partial(pieces, Eigen::MatrixXd::Zero(m, m));
    forEachPiece(pieces, [&](std::size_t k) {
        double row[8];
        Eigen::MatrixXd& a = partial[k];
        const std::size_t end = std::min(n, (k + 1) * kPiece);
        for (std::size_t i = k * kPiece; i < end; ++i) {
            model(p, baseline, local[i], row);
            for (int c = 0; c < m; ++c)
                for (int d = 0; d <= c; ++d)
                    a(c, d) += row[c] * row[d];
        }
    });
    Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(m, m);
    for (const Eigen::MatrixXd& a : partial)
        normal += a;
    normal = normal.selfadjointView<Eigen::Lower>();
    Eigen::VectorXd scale(m);
    for (Eigen::Index c = 0; c < m; ++c)
        scale[c] = normal(c, c) > 0 ? 1.0 / std::sqrt(normal(c, c)) : 1.0;
    const Eigen::MatrixXd info = scale.asDiagonal() * normal * scale.asDiagonal();
    const Eigen::MatrixXd inverse = info.completeOrthogonalDecomposition().pseudoInverse();
    const Eigen::MatrixXd cov = s2 * scale.asDiagonal() * inverse * scale.asDiagonal();

    fit.parameters.assign(p.data(), p.data() + m);
    fit.errors.resize(static_cast<std::size_t>(m));
    for (int c = 0; c < m; ++c)
        fit.errors[static_cast<std::size_t>(c)] = std::sqrt(std::max(0.0, cov(c, c)));
    fit.names = {"A", "1/tau", "f_d", "phi"};
    if (baseline == DampingBaseline::Constant)
        fit.names.push_back("c");
    if (baseline == DampingBaseline::Linear)
        fit.names.insert(fit.names.end(), {"c", "slope"});
    if (baseline == DampingBaseline::Sine)
        fit.names.insert(fit.names.end(), {"c", "B", "f_b", "psi"});

    // The derived quantities by the delta method on (sigma, f).
    const double sigma = p[kSigma], fd = p[kF];
    const double wd = 2 * kPi * fd, wn = std::sqrt(wd * wd + sigma * sigma);
    const double vss = cov(kSigma, kSigma), vff = cov(kF, kF), vsf = cov(kSigma, kF);
    auto estimate = [&](double value, double dSigma, double dF) {
        const double v = dSigma * dSigma * vss + 2 * dSigma * dF * vsf + dF * dF * vff;
        return Estimate{value, std::sqrt(std::max(0.0, v))};
    };
    fit.fd = Estimate{fd, std::sqrt(std::max(0.0, vff))};
    fit.tau = estimate(1.0 / sigma, -1.0 / (sigma * sigma), 0);
    fit.fn = estimate(wn / (2 * kPi), sigma / (2 * kPi * wn), wd / wn);
    fit.zeta = estimate(sigma / wn, wd * wd / (wn * wn * wn), -2 * kPi * sigma * wd / (wn * wn * wn));
    fit.delta = estimate(sigma / fd, 1.0 / fd, -sigma / (fd * fd));
    fit.q = estimate(wn / (2 * sigma), 1.0 / (2 * wn) - wn / (2 * sigma * sigma), kPi * wd / (sigma * wn));

    fit.fitted.resize(n);
    fit.residuals.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        fit.fitted[i] = x[i] + f[static_cast<Eigen::Index>(i)];
        fit.residuals[i] = -f[static_cast<Eigen::Index>(i)];
    }
    fit.rms = std::sqrt(ssr / static_cast<double>(n));
    fit.evaluations = evaluations;
    return fit;
}

}  // namespace core
