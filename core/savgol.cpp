#include "core/abscissa.h"
#include "core/arrays.h"
#include "core/parallel.h"
#include "core/scaling.h"
#include "core/smoothers.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

// The least-squares polynomial over a window of W = 2h + 1 samples is a fixed
// linear combination of them: with the window's abscissa taken as
// u = (k - h) / h on [-1, 1] (so the Vandermonde matrix V stays well
// conditioned for every W), the polynomial's coefficients are pinv(V) * y,
// pinv(V) = R^-1 Q^T from a Householder QR of V. Its value at the centre is
// coefficient 0 and its slope per unit of index coefficient 1 / h, so the
// inner samples are two convolutions with rows 0 and 1 of pinv(V) (symmetric
// and antisymmetric about the centre, which halves the work). The first and
// last h samples evaluate the polynomial of the first and last window at
// their own abscissa.
//
// The filter works on the column around its mean, r_k = y_k - mean, and adds
// the mean back to the values (the weights of a value sum to 1, those of a
// slope to 0, so this changes nothing but the rounding): on a column far from
// zero with a small variation, sums of the large values would round away the
// variation, and the edge polynomials' slopes with it (1e15 + sin(2 pi k / 500),
// W 51, P 6 gave 0.4475 at index 0 for the filter's exact 0.0198). A column
// beyond 2^900 or below 2^-900 is first taken in units of a power of two near
// its largest magnitude (see scaling.h), so the mean cannot overflow.

namespace core {

namespace {

struct Weights {
    int half = 0;
    Eigen::MatrixXd pinv;  // (order + 1) x W
};

Weights makeWeights(int window, int order)
{
    Weights w;
    w.half = window / 2;
    const double h = w.half;
    Eigen::MatrixXd v(window, order + 1);
    for (int k = 0; k < window; ++k) {
        const double u = (k - w.half) / h;
        double p = 1.0;
        for (int j = 0; j <= order; ++j) {
            v(k, j) = p;
            p *= u;
        }
    }
    const Eigen::HouseholderQR<Eigen::MatrixXd> qr(v);
    const Eigen::MatrixXd thinQ = qr.householderQ() * Eigen::MatrixXd::Identity(window, order + 1);
    const auto r = qr.matrixQR().topLeftCorner(order + 1, order + 1).triangularView<Eigen::Upper>();
    w.pinv = r.solve(thinQ.transpose());
    return w;
}

// The mean of y_k * inverse, summed in four lanes.
double scaledMean(const TArray& y, double inverse)
{
    double lane[4] = {0.0, 0.0, 0.0, 0.0};
    const std::size_t n = y.size();
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4)
        for (int l = 0; l < 4; ++l)
            lane[l] += y[k + l] * inverse;
    for (; k < n; ++k)
        lane[0] += y[k] * inverse;
    return ((lane[0] + lane[1]) + (lane[2] + lane[3])) / static_cast<double>(n);
}

// The polynomial of the window starting at `first`, at samples from .. to-1;
// r holds the working values (scaled and centred); mean is added back.
void edge(const double* r, std::size_t first, std::size_t from, std::size_t to, const Weights& w,
          double mean, const ColumnScale& unit, double* values, double* derivs)
{
    const int window = static_cast<int>(w.pinv.cols());
    const int order = static_cast<int>(w.pinv.rows()) - 1;
    const Eigen::Map<const Eigen::VectorXd> ys(r + first, window);
    const Eigen::VectorXd c = w.pinv * ys;
    const double h = w.half;
    for (std::size_t i = from; i < to; ++i) {
        const double u = (static_cast<double>(i - first) - h) / h;
        // Horner for the value and the slope together.
        double v = c[order], d = 0.0;
        for (int j = order - 1; j >= 0; --j) {
            d = d * u + v;
            v = v * u + c[j];
        }
        values[i] = scaledBack(v + mean, unit.scale);
        derivs[i] = scaledBack(d / h, unit.scale);
    }
}

void checkParameters(std::size_t n, int window, int order)
{
    if (window < 3 || window % 2 == 0)
        throw BadSmoothingParameter("the Savitzky-Golay window must be an odd number of samples, at least 3, not " +
                                    std::to_string(window));
    if (static_cast<std::size_t>(window) > n)
        throw BadSmoothingParameter("the Savitzky-Golay window of " + std::to_string(window) +
                                    " samples is longer than the column (" + std::to_string(n) + " values)");
    if (order < 0 || order > kSavgolMaxOrder)
        throw BadSmoothingParameter("the Savitzky-Golay order must be from 0 to " + std::to_string(kSavgolMaxOrder) +
                                    ", not " + std::to_string(order));
    if (order >= window)
        throw BadSmoothingParameter("the Savitzky-Golay order (" + std::to_string(order) +
                                    ") must be less than the window (" + std::to_string(window) + ")");
}

}  // namespace

void savgol(const TArray& y, int window, int order, LsmResult& r)
{
    const std::size_t n = y.size();
    checkParameters(n, window, order);
    const Weights w = makeWeights(window, order);
    const ColumnScale unit = columnScale(y);
    const double inverse = unit.inverse;
    const std::size_t half = static_cast<std::size_t>(w.half);

    resizeForOverwrite(r.values, n);
    resizeForOverwrite(r.derivs, n);
    double* __restrict values = r.values.data();
    double* __restrict derivs = r.derivs.data();

    // Centre weights: value (symmetric) and slope per unit of index (antisymmetric).
    std::vector<double> wv(half + 1), wd(half + 1);
    for (std::size_t j = 0; j <= half; ++j) {
        wv[j] = w.pinv(0, static_cast<Eigen::Index>(half + j));
        wd[j] = order >= 1 ? w.pinv(1, static_cast<Eigen::Index>(half + j)) / w.half : 0.0;
    }

    // The working values: scaled when the column needs it, around the mean.
    const double mean = scaledMean(y, inverse);
    TArray working;
    resizeForOverwrite(working, n);
    for (std::size_t k = 0; k < n; ++k)
        working[k] = y[k] * inverse - mean;
    const double* raw = working.data();

    // Inner samples half .. n-half-1, in blocks that stay in the first-level cache.
    constexpr std::size_t kBlock = 512;
    const std::size_t innerEnd = n - half;
    for (std::size_t start = half; start < innerEnd; start += kBlock) {
        const std::size_t len = std::min(kBlock, innerEnd - start);
        alignas(64) double v[kBlock], d[kBlock];
        const double* __restrict centre = raw + start;
        for (std::size_t k = 0; k < len; ++k) {
            v[k] = wv[0] * centre[k];
            d[k] = 0.0;
        }
        for (std::size_t j = 1; j <= half; ++j) {
            const double a = wv[j], b = wd[j];
            const double* __restrict right = centre + j;
            const double* __restrict left = centre - j;
            for (std::size_t k = 0; k < len; ++k) {
                v[k] += a * (right[k] + left[k]);
                d[k] += b * (right[k] - left[k]);
            }
        }
        if (!unit.scaled()) {
            for (std::size_t k = 0; k < len; ++k)
                values[start + k] = v[k] + mean;
            std::copy(d, d + len, derivs + start);
        } else {
            for (std::size_t k = 0; k < len; ++k) {
                values[start + k] = scaledBack(v[k] + mean, unit.scale);
                derivs[start + k] = scaledBack(d[k], unit.scale);
            }
        }
    }
    edge(raw, 0, 0, half, w, mean, unit, values, derivs);
    edge(raw, n - static_cast<std::size_t>(window), n - half, n, w, mean, unit, values, derivs);
    r.valuesMax = Maxa(r.values, n);
    r.derivsMax = Maxa(r.derivs, n);
}

// ---- samples at any abscissa ---------------------------------------------------
//
// With uneven samples the weights differ from window to window. The
// reference way fits each window on its own: the window's abscissa
// u = (x - m_i) / H_i with m_i and H_i the middle and half the span of
// x_{i-h} .. x_{i+h} (so the window spans [-1, 1] wherever its centre lies),
// the basis Legendre's polynomials of u (whose sums of products stay well
// conditioned where powers of u would not, up to order 6), the normal
// equations accumulated for a block of centres at a time, offset by offset,
// and solved by Cholesky's factorisation. The value is sum c_j P_j(u_i) and
// the slope sum c_j P_j'(u_i) / H_i. Cost O(n window order^2). A window
// whose equations are poorly conditioned (samples bunched at its ends with
// little between: the equations square a conditioning that is large
// already) is fitted again by an orthogonal factorisation in a basis
// orthonormal on its own samples (unevenEdge), as are the edges; the
// sliding sums below do the same.
//
// savgol() on an abscissa gets the same fits from sums that slide: the
// window of centre i + 1 is that of centre i less its first sample and plus
// one more, so in a common coordinate its sums are those of centre i less
// one term and plus another, O(order^2) per centre whatever the window (see
// "sliding sums" below). The polynomials of degree <= order are the same set
// in any coordinate, so the fit is the same to within the rounding, which
// the coordinates are chosen to keep near that of the window's own. The
// edges evaluate the first and last window's fit at their own u.

namespace {

constexpr int kMaxTerms = kSavgolMaxOrder + 1;
constexpr int kSavgolPairs = kMaxTerms * (kMaxTerms + 1) / 2;
// Centres fitted together, one lane each.
constexpr std::size_t kLanes = 64;

// Legendre's P_j(u) for j = 0 .. order (q[j]) at len points.
inline void legendreAt(const double* u, std::size_t len, int order, double (*q)[kLanes])
{
    for (std::size_t k = 0; k < len; ++k)
        q[0][k] = 1.0;
    if (order >= 1)
        for (std::size_t k = 0; k < len; ++k)
            q[1][k] = u[k];
    for (int j = 1; j < order; ++j) {
        const double a = (2.0 * j + 1.0) / (j + 1.0), b = static_cast<double>(j) / (j + 1.0);
        for (std::size_t k = 0; k < len; ++k)
            q[j + 1][k] = a * u[k] * q[j][k] - b * q[j - 1][k];
    }
}

// sum_j c_j P_j(u) and its derivative in u.
struct Evaluated {
    double value, slope;
};
inline Evaluated evaluateLegendre(const double* c, int order, double u)
{
    double p0 = 1.0, p1 = u, d0 = 0.0, d1 = 1.0;
    double v = c[0] + (order >= 1 ? c[1] * u : 0.0), d = order >= 1 ? c[1] : 0.0;
    for (int j = 1; j < order; ++j) {
        const double p2 = ((2.0 * j + 1.0) * u * p1 - j * p0) / (j + 1.0);
        const double d2 = ((2.0 * j + 1.0) * (p1 + u * d1) - j * d0) / (j + 1.0);
        v += c[j + 1] * p2;
        d += c[j + 1] * d2;
        p0 = p1;
        p1 = p2;
        d0 = d1;
        d1 = d2;
    }
    return {v, d};
}

// The index of pair (j, m), j <= m, in the packed upper triangle.
constexpr int pairIndex(int j, int m, int terms)
{
    return j * terms - j * (j - 1) / 2 + (m - j);
}

// Solves G c = b for len systems at once, G packed by pairs (pairIndex) and
// b in rhs; the factor L (L(m, j) at pair (j, m)) overwrites G and c
// overwrites rhs. A singular G (it cannot be: the samples are distinct and
// more than the order) gives zeros. conditioning gets each lane's
// determinant of G scaled to a unit diagonal (see kPoorest).
void solveLanes(double (*gram)[kLanes], double (*rhs)[kLanes], int terms, std::size_t len, double* conditioning)
{
    alignas(64) double inverse[kMaxTerms][kLanes];
    std::fill(conditioning, conditioning + len, 1.0);
    for (int j = 0; j < terms; ++j) {
        double* __restrict diagonal = gram[pairIndex(j, j, terms)];
        alignas(64) double before[kLanes];
        std::copy(diagonal, diagonal + len, before);
        for (int p = 0; p < j; ++p) {
            const double* __restrict l = gram[pairIndex(p, j, terms)];
            for (std::size_t k = 0; k < len; ++k)
                diagonal[k] -= l[k] * l[k];
        }
        double* __restrict inv = inverse[j];
        for (std::size_t k = 0; k < len; ++k) {
            // Written without branches so that the lanes go together.
            const double root = std::sqrt(std::max(diagonal[k], 0.0));
            conditioning[k] *= before[k] > 0 ? std::max(diagonal[k], 0.0) / before[k] : 0.0;
            diagonal[k] = root;
            inv[k] = 1.0 / (root > 0 ? root : std::numeric_limits<double>::infinity());
        }
        for (int i = j + 1; i < terms; ++i) {
            double* __restrict lij = gram[pairIndex(j, i, terms)];
            for (int p = 0; p < j; ++p) {
                const double* __restrict lip = gram[pairIndex(p, i, terms)];
                const double* __restrict ljp = gram[pairIndex(p, j, terms)];
                for (std::size_t k = 0; k < len; ++k)
                    lij[k] -= lip[k] * ljp[k];
            }
            for (std::size_t k = 0; k < len; ++k)
                lij[k] *= inv[k];
        }
    }
    for (int i = 0; i < terms; ++i) {
        double* __restrict z = rhs[i];
        for (int p = 0; p < i; ++p) {
            const double* __restrict l = gram[pairIndex(p, i, terms)];
            const double* __restrict zp = rhs[p];
            for (std::size_t k = 0; k < len; ++k)
                z[k] -= l[k] * zp[k];
        }
        for (std::size_t k = 0; k < len; ++k)
            z[k] *= inverse[i][k];
    }
    for (int i = terms; i-- > 0;) {
        double* __restrict c = rhs[i];
        for (int p = i + 1; p < terms; ++p) {
            const double* __restrict l = gram[pairIndex(i, p, terms)];
            const double* __restrict cp = rhs[p];
            for (std::size_t k = 0; k < len; ++k)
                c[k] -= l[k] * cp[k];
        }
        for (std::size_t k = 0; k < len; ++k)
            c[k] *= inverse[i][k];
    }
}

// sum_j c_j P_j(u) into value and its derivative in u into slope, lane by lane.
void evaluateLanes(const double (*c)[kLanes], int order, const double* u, std::size_t len, double* value, double* slope)
{
    alignas(64) double p0[kLanes], p1[kLanes], d0[kLanes], d1[kLanes];
    for (std::size_t k = 0; k < len; ++k) {
        p0[k] = 1.0;
        p1[k] = u[k];
        d0[k] = 0.0;
        d1[k] = 1.0;
        value[k] = c[0][k] + (order >= 1 ? c[1][k] * u[k] : 0.0);
        slope[k] = order >= 1 ? c[1][k] : 0.0;
    }
    for (int j = 1; j < order; ++j) {
        const double a = (2.0 * j + 1.0) / (j + 1.0), b = static_cast<double>(j) / (j + 1.0);
        const double* __restrict cj = c[j + 1];
        for (std::size_t k = 0; k < len; ++k) {
            const double p2 = a * u[k] * p1[k] - b * p0[k];
            const double q2 = a * (p1[k] + u[k] * d1[k]) - b * d0[k];
            value[k] += cj[k] * p2;
            slope[k] += cj[k] * q2;
            p0[k] = p1[k];
            p1[k] = p2;
            d0[k] = d1[k];
            d1[k] = q2;
        }
    }
}

// The fit of the window first .. first+window-1 of the working values r
// (scaled and centred), evaluated at samples from .. to-1; mean is added back.
// It never goes through the normal equations (their conditioning is the
// square of the window's matrix's) nor through a fixed basis: the basis is
// orthonormal on the window's own samples, built by Arnoldi's process on
// u = the centred, scaled abscissa (q_0 constant, q_{k+1} the part of u q_k
// orthogonal to q_0 .. q_k, Gram-Schmidt twice), so the matrix factored is
// Q R of the window's Vandermonde matrix with Q orthonormal to the rounding
// however the samples bunch. The coefficients are the values' projections
// on Q; the polynomials at any u (and their slopes) come from the same
// recurrence. It serves the edges and every window whose normal equations
// are poorly conditioned (kPoorest), such as one holding a bunch of samples
// at each end and little between them, where a fixed basis loses as many
// digits as the bunches are narrow to the power of the order.
void unevenEdge(const double* r, const double* x, std::size_t first, std::size_t from, std::size_t to, int window,
                int order, double mean, const ColumnScale& unit, double* values, double* derivs)
{
    const double last = x[first + static_cast<std::size_t>(window) - 1];
    const double xc = x[first] + (last - x[first]) * 0.5;
    const double invH = 2.0 / (last - x[first]);
    const int terms = order + 1;
    const std::size_t m = static_cast<std::size_t>(window);
    std::vector<double> q(m * static_cast<std::size_t>(terms)), u(m), rest(r + first, r + first + m);
    double h[kMaxTerms][kMaxTerms] = {};  // h[j][k]: q_j's part of u q_k
    double c[kMaxTerms] = {};
    for (std::size_t t = 0; t < m; ++t) {
        u[t] = (x[first + t] - xc) * invH;
        q[t] = 1.0 / std::sqrt(static_cast<double>(m));
    }
    for (int k = 1; k < terms; ++k) {
        double* next = q.data() + static_cast<std::size_t>(k) * m;
        const double* previous = next - m;
        for (std::size_t t = 0; t < m; ++t)
            next[t] = u[t] * previous[t];
        for (int pass = 0; pass < 2; ++pass)
            for (int j = 0; j < k; ++j) {
                const double* qj = q.data() + static_cast<std::size_t>(j) * m;
                double dot = 0.0;
                for (std::size_t t = 0; t < m; ++t)
                    dot += qj[t] * next[t];
                for (std::size_t t = 0; t < m; ++t)
                    next[t] -= dot * qj[t];
                h[j][k - 1] += dot;
            }
        double norm = 0.0;
        for (std::size_t t = 0; t < m; ++t)
            norm += next[t] * next[t];
        norm = std::sqrt(norm);
        h[k][k - 1] = norm;
        for (std::size_t t = 0; t < m; ++t)
            next[t] = norm > 0 ? next[t] / norm : 0.0;
    }
    // Coefficients by projecting what is left after the terms before.
    for (int j = 0; j < terms; ++j) {
        const double* qj = q.data() + static_cast<std::size_t>(j) * m;
        double dot = 0.0;
        for (std::size_t t = 0; t < m; ++t)
            dot += qj[t] * rest[t];
        for (std::size_t t = 0; t < m; ++t)
            rest[t] -= dot * qj[t];
        c[j] = dot;
    }
    for (std::size_t i = from; i < to; ++i) {
        const double ui = (x[i] - xc) * invH;
        double p[kMaxTerms], d[kMaxTerms];
        p[0] = 1.0 / std::sqrt(static_cast<double>(m));
        d[0] = 0.0;
        double value = c[0] * p[0], slope = 0.0;
        for (int k = 1; k < terms; ++k) {
            double pk = ui * p[k - 1], dk = p[k - 1] + ui * d[k - 1];
            for (int j = 0; j < k; ++j) {
                pk -= h[j][k - 1] * p[j];
                dk -= h[j][k - 1] * d[j];
            }
            const double norm = h[k][k - 1];
            p[k] = norm > 0 ? pk / norm : 0.0;
            d[k] = norm > 0 ? dk / norm : 0.0;
            value += c[k] * p[k];
            slope += c[k] * d[k];
        }
        values[i] = scaledBack(value + mean, unit.scale);
        derivs[i] = scaledBack(slope * invH, unit.scale);
    }
}

// A window whose normal equations, scaled to a unit diagonal, have a
// determinant below kPoorest is fitted again by QR (unevenEdge). That
// determinant is the product of the factorisation's pivots over the
// diagonal it started from; while it is above d, the scaled matrix's
// conditioning is at most terms^terms / d, so the equations of the windows
// that keep them lose at most about 11 digits of 16 for 7 terms, 6 for 4,
// and far fewer in practice (a window of evenly spread samples is at 0.05
// or more in either basis).
constexpr double kPoorest = 1e-3;

// Lanes of centres start .. start+len-1 whose conditioning is poor are
// fitted again each in its own window by QR.
void refitPoor(const double* raw, const double* xs, std::size_t start, std::size_t len, std::size_t half, int order,
               const double* conditioning, double mean, const ColumnScale& unit, double* values, double* derivs)
{
    for (std::size_t k = 0; k < len; ++k)
        if (!(conditioning[k] >= kPoorest)) {
            const std::size_t i = start + k;
            unevenEdge(raw, xs, i - half, i, i + 1, static_cast<int>(2 * half + 1), order, mean, unit, values, derivs);
        }
}

// Centres start .. start+len-1 (len <= kLanes), each window fitted on its
// own: the normal equations accumulated offset by offset for the block of
// centres at once and solved lane by lane.
void windowByWindow(const double* raw, const double* xs, std::size_t start, std::size_t len, std::size_t half,
                    int order, double mean, const ColumnScale& unit, double* values, double* derivs)
{
    const int terms = order + 1;
    const int pairs = terms * (terms + 1) / 2;
    const std::size_t window = 2 * half + 1;
    alignas(64) double invH[kLanes], mid[kLanes], u[kLanes], yk[kLanes];
    alignas(64) double q[kMaxTerms][kLanes];
    alignas(64) double gram[kSavgolPairs][kLanes];
    alignas(64) double rhs[kMaxTerms][kLanes];
    for (std::size_t k = 0; k < len; ++k) {
        const std::size_t i = start + k;
        invH[k] = 2.0 / (xs[i + half] - xs[i - half]);
        mid[k] = xs[i - half] + (xs[i + half] - xs[i - half]) * 0.5;
    }
    for (int p = 0; p < pairs; ++p)
        std::fill(gram[p], gram[p] + len, 0.0);
    for (int j = 0; j < terms; ++j)
        std::fill(rhs[j], rhs[j] + len, 0.0);
    for (std::size_t o = 0; o < window; ++o) {
        const double* __restrict xo = xs + start + o - half;
        const double* __restrict yo = raw + start + o - half;
        for (std::size_t k = 0; k < len; ++k) {
            u[k] = (xo[k] - mid[k]) * invH[k];
            yk[k] = yo[k];
        }
        legendreAt(u, len, order, q);
        int pair = 0;
        for (int j = 0; j < terms; ++j) {
            double* __restrict b = rhs[j];
            const double* __restrict qj = q[j];
            for (std::size_t k = 0; k < len; ++k)
                b[k] += yk[k] * qj[k];
            for (int m = j; m < terms; ++m, ++pair) {
                double* __restrict g = gram[pair];
                const double* __restrict qm = q[m];
                for (std::size_t k = 0; k < len; ++k)
                    g[k] += qj[k] * qm[k];
            }
        }
    }
    // Cholesky's factor, the two triangular solves and the evaluation at
    // each centre's own u, lane by lane (the factor overwrites the sums).
    alignas(64) double conditioning[kLanes];
    solveLanes(gram, rhs, terms, len, conditioning);
    for (std::size_t k = 0; k < len; ++k)
        u[k] = (xs[start + k] - mid[k]) * invH[k];
    evaluateLanes(rhs, order, u, len, q[0], q[1]);
    for (std::size_t k = 0; k < len; ++k) {
        values[start + k] = scaledBack(q[0][k] + mean, unit.scale);
        derivs[start + k] = scaledBack(q[1][k] * invH[k], unit.scale);
    }
    refitPoor(raw, xs, start, len, half, order, conditioning, mean, unit, values, derivs);
}

// ---- sliding sums ----------------------------------------------------------------
//
// Legendre sums in a block's coordinate (every order): for centres
// start .. start+len-1 the samples they reach, x_{start-h} ..
// x_{start+len-1+h}, are mapped onto v in [-1, 1], and every window of the
// block is fitted in Legendre's polynomials of v, its sums the differences of
// running sums over those samples. Each window covers most of [-1, 1] (a
// block holds a part of a window's centres, kCover below), so its normal
// equations stay nearly as well conditioned as in its own coordinate; the
// running sums start afresh in every block, so rounding never carries
// further than one block (every term is at most 1 in size, and the sums at
// least a part of the window). A block where some window spans less than
// kNarrowest of the block's samples (a gap in the times, or a crowd of
// them) is fitted window by window instead.

// A window covers at least kCover[order] of its block's span where the
// samples are evenly spaced (so a block holds about (window - 1) * (1 /
// kCover - 1) centres), and where some window covers less than kNarrowest of
// it, its block is fitted window by window: the shift and scale from the
// window's coordinate to the block's multiply the conditioning of its normal
// equations by up to about (1 / cover)^(2 order).
constexpr double kCover[kMaxTerms] = {0.5, 0.6, 0.65, 0.7, 0.8, 0.85, 0.85};
constexpr double kNarrowest[kMaxTerms] = {0.25, 0.5, 0.55, 0.6, 0.7, 0.75, 0.8};

// Centres start .. start+len-1 (len <= kLanes) in blocks of `block`: each
// block's sums as differences of running sums over the samples it reaches
// (scratch holds them), all the centres' equations then solved lane by lane.
// A block that fails kNarrowest is fitted window by window apart.
// Legendre's recurrence P_{j+1} = A_j u P_j - B_j P_{j-1}.
constexpr double kLegendreA[kMaxTerms] = {1.0, 3.0 / 2.0, 5.0 / 3.0, 7.0 / 4.0, 9.0 / 5.0, 11.0 / 6.0, 13.0 / 7.0};
constexpr double kLegendreB[kMaxTerms] = {0.0, 1.0 / 2.0, 2.0 / 3.0, 3.0 / 4.0, 4.0 / 5.0, 5.0 / 6.0, 6.0 / 7.0};

template <int Terms>
void slidingLanes(const double* raw, const double* xs, std::size_t start, std::size_t len, std::size_t half,
                  std::size_t block, double mean, const ColumnScale& unit, double* values, double* derivs,
                  std::vector<double>& scratch)
{
    constexpr int kPairs = Terms * (Terms + 1) / 2;
    constexpr int kSums = kPairs + Terms;  // the pairs packed by rows, then the values'
    const std::size_t window = 2 * half + 1;
    alignas(64) double u[kLanes], inverse[kLanes];
    alignas(64) double gram[kPairs][kLanes];
    alignas(64) double rhs[kMaxTerms][kLanes];
    const std::size_t reach = std::min(block, len) + window;
    if (scratch.size() < reach * kSums)
        scratch.resize(reach * kSums);
    double* running = scratch.data();
    bool apart[kLanes] = {};
    for (std::size_t first = start; first < start + len; first += block) {
        const std::size_t count = std::min(block, start + len - first);
        const double low = xs[first - half], high = xs[first + count - 1 + half];
        const double span = high - low;
        double narrowest = span;
        for (std::size_t i = first; i < first + count; ++i)
            narrowest = std::min(narrowest, xs[i + half] - xs[i - half]);
        if (narrowest < kNarrowest[Terms - 1] * span) {
            // Fitted apart below; its lanes get harmless equations meanwhile.
            for (std::size_t k = first - start; k < first - start + count; ++k) {
                apart[k] = true;
                u[k] = 0.0;
                inverse[k] = 0.0;
                for (int p = 0; p < kPairs; ++p)
                    gram[p][k] = 0.0;
                for (int m = 0; m < Terms; ++m) {
                    gram[pairIndex(m, m, Terms)][k] = 1.0;
                    rhs[m][k] = 0.0;
                }
            }
            continue;
        }
        const double centre = low + span * 0.5, scale = 2.0 / span;
        const std::size_t samples = count + window - 1;
        double sums[kSums] = {};
        for (int p = 0; p < kSums; ++p)
            running[p] = 0.0;
        const double* __restrict xt = xs + first - half;
        const double* __restrict yt = raw + first - half;
        for (std::size_t t = 0; t < samples; ++t) {
            const double v = (xt[t] - centre) * scale;
            double q[Terms];
            q[0] = 1.0;
            if constexpr (Terms > 1)
                q[1] = v;
            for (int j = 1; j + 1 < Terms; ++j)
                q[j + 1] = kLegendreA[j] * v * q[j] - kLegendreB[j] * q[j - 1];
            int pair = 0;
            for (int j = 0; j < Terms; ++j)
                for (int m = j; m < Terms; ++m, ++pair)
                    sums[pair] += q[j] * q[m];
            for (int j = 0; j < Terms; ++j)
                sums[kPairs + j] += yt[t] * q[j];
            double* __restrict after = running + (t + 1) * kSums;
            for (int p = 0; p < kSums; ++p)
                after[p] = sums[p];
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t lane = first - start + k;
            const double* __restrict from = running + k * kSums;
            const double* __restrict to = running + (k + window) * kSums;
            for (int p = 0; p < kPairs; ++p)
                gram[p][lane] = to[p] - from[p];
            for (int j = 0; j < Terms; ++j)
                rhs[j][lane] = to[kPairs + j] - from[kPairs + j];
            u[lane] = (xs[first + k] - centre) * scale;
            inverse[lane] = scale;
        }
    }
    alignas(64) double conditioning[kLanes];
    solveLanes(gram, rhs, Terms, len, conditioning);
    alignas(64) double value[kLanes], slope[kLanes];
    evaluateLanes(rhs, Terms - 1, u, len, value, slope);
    for (std::size_t k = 0; k < len; ++k) {
        values[start + k] = scaledBack(value[k] + mean, unit.scale);
        derivs[start + k] = scaledBack(slope[k] * inverse[k], unit.scale);
    }
    refitPoor(raw, xs, start, len, half, Terms - 1, conditioning, mean, unit, values, derivs);
    for (std::size_t first = start; first < start + len; first += block)
        if (apart[first - start])
            windowByWindow(raw, xs, first, std::min(block, start + len - first), half, Terms - 1, mean, unit, values,
                           derivs);
}

// Power sums (orders up to 3, cheaper still): S_p = sum v^p for p <= 2 order
// and R_j = sum y_k v^j, with v = (x_k - o) / H, H half the span of the
// batch's first window and o the middle of the window where the sums last
// restarted (every kRestartHalves * h centres). Moving to window i + 1 takes
// off one sample and adds one; each window's sums are then shifted to its
// own middle c_i by the binomial theorem, sum (v + d)^p = sum_q C(p, q) d^(p-q)
// S_q with d = (o - c_i) / H at most about 1, lane by lane. The normal
// equations in the powers of (x - c_i) / H are S_{j+m}, whose conditioning
// for up to 4 terms is that of Legendre's within a factor of about 30, solved
// without square roots as L D L^T. A
// batch where a window's span is not within a factor kSpanRange of the first
// one's is fitted window by window.
constexpr double kSpanRange = 1.5;
// Power sums serve orders up to 3 and windows of at least 3 samples a term;
// a window nearer to as many samples as terms is nearly an interpolation, and
// its power sums' equations lose digits the Legendre sums keep.
constexpr int kMostPowerSumOrder = 3;
constexpr int kLeastPowerSumWindow = 3;
// The sums restart from the window itself every kRestartHalves * half centres.
constexpr std::size_t kRestartHalves = 1;
constexpr double kBinomial[7][7] = {{1, 0, 0, 0, 0, 0, 0},   {1, 1, 0, 0, 0, 0, 0},    {1, 2, 1, 0, 0, 0, 0},
                                    {1, 3, 3, 1, 0, 0, 0},   {1, 4, 6, 4, 1, 0, 0},    {1, 5, 10, 10, 5, 1, 0},
                                    {1, 6, 15, 20, 15, 6, 1}};

// Solves G c = b lane by lane for a compile-time number of terms by G = L D
// L^T (no square roots; L unit lower triangular, L(i, j) at pair (j, i)),
// G packed by pairs and overwritten by L and D, c over b. A pivot that is
// not positive (it cannot be: the samples are distinct and more than the
// order) gives zeros. conditioning gets each lane's determinant of G
// scaled to a unit diagonal (see kPoorest).
template <int Terms>
void solveLanesLdl(double (*gram)[kLanes], double (*rhs)[kLanes], std::size_t len, double* conditioning)
{
    alignas(64) double inverse[Terms][kLanes];
    std::fill(conditioning, conditioning + len, 1.0);
    for (int j = 0; j < Terms; ++j) {
        // D_j = G_jj - sum_p L_jp^2 D_p; L_ij = (G_ij - sum_p L_ip L_jp D_p) / D_j.
        double* __restrict diagonal = gram[pairIndex(j, j, Terms)];
        alignas(64) double before[kLanes];
        std::copy(diagonal, diagonal + len, before);
        for (int p = 0; p < j; ++p) {
            const double* __restrict l = gram[pairIndex(p, j, Terms)];
            const double* __restrict d = gram[pairIndex(p, p, Terms)];
            for (std::size_t k = 0; k < len; ++k)
                diagonal[k] -= l[k] * l[k] * d[k];
        }
        double* __restrict inv = inverse[j];
        for (std::size_t k = 0; k < len; ++k) {
            inv[k] = diagonal[k] > 0 ? 1.0 / diagonal[k] : 0.0;
            conditioning[k] *= before[k] > 0 ? std::max(diagonal[k], 0.0) / before[k] : 0.0;
        }
        for (int i = j + 1; i < Terms; ++i) {
            double* __restrict lij = gram[pairIndex(j, i, Terms)];
            for (int p = 0; p < j; ++p) {
                const double* __restrict lip = gram[pairIndex(p, i, Terms)];
                const double* __restrict ljp = gram[pairIndex(p, j, Terms)];
                const double* __restrict d = gram[pairIndex(p, p, Terms)];
                for (std::size_t k = 0; k < len; ++k)
                    lij[k] -= lip[k] * ljp[k] * d[k];
            }
            for (std::size_t k = 0; k < len; ++k)
                lij[k] *= inv[k];
        }
    }
    for (int i = 1; i < Terms; ++i) {
        double* __restrict z = rhs[i];
        for (int p = 0; p < i; ++p) {
            const double* __restrict l = gram[pairIndex(p, i, Terms)];
            const double* __restrict zp = rhs[p];
            for (std::size_t k = 0; k < len; ++k)
                z[k] -= l[k] * zp[k];
        }
    }
    for (int i = 0; i < Terms; ++i)
        for (std::size_t k = 0; k < len; ++k)
            rhs[i][k] *= inverse[i][k];
    for (int i = Terms - 1; i-- > 0;) {
        double* __restrict c = rhs[i];
        for (int p = i + 1; p < Terms; ++p) {
            const double* __restrict l = gram[pairIndex(i, p, Terms)];
            const double* __restrict cp = rhs[p];
            for (std::size_t k = 0; k < len; ++k)
                c[k] -= l[k] * cp[k];
        }
    }
}

template <int Terms>
void powerSumLanes(const double* raw, const double* xs, std::size_t start, std::size_t len, std::size_t half,
                   double mean, const ColumnScale& unit, double* values, double* derivs)
{
    constexpr int kMoments = 2 * Terms - 1;
    const std::size_t restart = std::max<std::size_t>(1, half * kRestartHalves);
    const double firstSpan = xs[start + half] - xs[start - half];
    for (std::size_t i = start; i < start + len; ++i) {
        const double span = xs[i + half] - xs[i - half];
        if (!(span <= kSpanRange * firstSpan && span * kSpanRange >= firstSpan)) {
            windowByWindow(raw, xs, start, len, half, Terms - 1, mean, unit, values, derivs);
            return;
        }
    }
    const double scale = 2.0 / firstSpan;
    auto middle = [&](std::size_t i) { return xs[i - half] + (xs[i + half] - xs[i - half]) * 0.5; };
    // Sums about an origin (the middle of the window where they last
    // restarted), lane by lane, with each window's shift to its own middle.
    alignas(64) double sumsAt[kMoments][kLanes], momentsAt[Terms][kLanes], shift[kLanes], u[kLanes];
    double sums[kMoments] = {}, moments[Terms] = {};
    double origin = 0.0;
    for (std::size_t k = 0; k < len; ++k) {
        const std::size_t i = start + k;
        if (k % restart == 0) {
            origin = middle(i);
            for (int p = 0; p < kMoments; ++p)
                sums[p] = 0.0;
            for (int j = 0; j < Terms; ++j)
                moments[j] = 0.0;
            for (std::size_t t = i - half; t <= i + half; ++t) {
                const double v = (xs[t] - origin) * scale;
                double e = 1.0;
                for (int p = 0; p < kMoments; ++p, e *= v) {
                    sums[p] += e;
                    if (p < Terms)
                        moments[p] += raw[t] * e;
                }
            }
        } else {
            const std::size_t in = i + half, out = i - half - 1;
            const double vi = (xs[in] - origin) * scale, vo = (xs[out] - origin) * scale;
            double ei = 1.0, eo = 1.0;
            for (int p = 0; p < kMoments; ++p, ei *= vi, eo *= vo) {
                sums[p] += ei - eo;
                if (p < Terms)
                    moments[p] += raw[in] * ei - raw[out] * eo;
            }
        }
        for (int p = 0; p < kMoments; ++p)
            sumsAt[p][k] = sums[p];
        for (int j = 0; j < Terms; ++j)
            momentsAt[j][k] = moments[j];
        const double c = middle(i);
        shift[k] = (origin - c) * scale;
        u[k] = (xs[i] - c) * scale;
    }
    // sum (v + d)^p = sum_q C(p, q) d^(p-q) sum v^q, for every lane at once.
    alignas(64) double power[kMoments][kLanes], shifted[kMoments][kLanes];
    for (std::size_t k = 0; k < len; ++k)
        power[0][k] = 1.0;
    for (int p = 1; p < kMoments; ++p)
        for (std::size_t k = 0; k < len; ++k)
            power[p][k] = power[p - 1][k] * shift[k];
    alignas(64) double gram[Terms * (Terms + 1) / 2][kLanes];
    alignas(64) double rhs[kMaxTerms][kLanes];
    for (int p = 0; p < kMoments; ++p) {
        for (std::size_t k = 0; k < len; ++k)
            shifted[p][k] = sumsAt[p][k];
        for (int q = 0; q < p; ++q) {
            const double b = kBinomial[p][q];
            for (std::size_t k = 0; k < len; ++k)
                shifted[p][k] += b * power[p - q][k] * sumsAt[q][k];
        }
    }
    for (int j = 0; j < Terms; ++j) {
        for (std::size_t k = 0; k < len; ++k)
            rhs[j][k] = momentsAt[j][k];
        for (int q = 0; q < j; ++q) {
            const double b = kBinomial[j][q];
            for (std::size_t k = 0; k < len; ++k)
                rhs[j][k] += b * power[j - q][k] * momentsAt[q][k];
        }
    }
    int pair = 0;
    for (int j = 0; j < Terms; ++j)
        for (int m = j; m < Terms; ++m, ++pair)
            std::copy(shifted[j + m], shifted[j + m] + len, gram[pair]);
    alignas(64) double conditioning[kLanes];
    solveLanesLdl<Terms>(gram, rhs, len, conditioning);
    for (std::size_t k = 0; k < len; ++k) {
        // Horner for the value and the slope together.
        double v = rhs[Terms - 1][k], d = 0.0;
        for (int j = Terms - 2; j >= 0; --j) {
            d = d * u[k] + v;
            v = v * u[k] + rhs[j][k];
        }
        values[start + k] = scaledBack(v + mean, unit.scale);
        derivs[start + k] = scaledBack(d * scale, unit.scale);
    }
    refitPoor(raw, xs, start, len, half, Terms - 1, conditioning, mean, unit, values, derivs);
}

using SlidingLanes = void (*)(const double*, const double*, std::size_t, std::size_t, std::size_t, std::size_t,
                              double, const ColumnScale&, double*, double*, std::vector<double>&);
constexpr SlidingLanes kSlidingLanes[kMaxTerms] = {slidingLanes<1>, slidingLanes<2>, slidingLanes<3>,
                                                   slidingLanes<4>, slidingLanes<5>, slidingLanes<6>,
                                                   slidingLanes<7>};

// The column in working units around its mean, as the evenly spaced filter
// takes it: a column far from zero keeps its variation and its slope.
struct Working {
    ColumnScale unit;
    double mean = 0.0;
    std::vector<double> values;
};
Working workingValues(const TArray& y)
{
    Working w;
    w.unit = columnScale(y);
    w.mean = scaledMean(y, w.unit.inverse);
    resizeForOverwrite(w.values, y.size());
    for (std::size_t k = 0; k < y.size(); ++k)
        w.values[k] = y[k] * w.unit.inverse - w.mean;
    return w;
}

// Centres from .. to-1 in pieces of whole batches of `batch` centres, the
// pieces on the worker threads (parallel.h). Every batch starts its sums
// afresh from its own samples (the sliding sums restart at least once a
// batch), so a piece's results are those of the batches in one run, to the
// bit, whatever the number of threads.
constexpr std::size_t kPieceCentres = 16384;
template <typename Batches>
void inPieces(std::size_t from, std::size_t to, std::size_t batch, Batches&& batches)
{
    const std::size_t piece = batch * std::max<std::size_t>(1, kPieceCentres / batch);
    const std::size_t pieces = to > from ? (to - from + piece - 1) / piece : 0;
    forEachPiece(pieces, [&](std::size_t p) {
        const std::size_t start = from + p * piece;
        batches(start, std::min(to, start + piece));
    });
}

template <typename Inner>
void unevenSavgol(const TArray& y, std::span<const double> x, int window, int order, LsmResult& r, Inner inner)
{
    const std::size_t n = y.size();
    checkParameters(n, window, order);
    checkAbscissa(x, n);
    const Working w = workingValues(y);
    const std::size_t half = static_cast<std::size_t>(window / 2);
    resizeForOverwrite(r.values, n);
    resizeForOverwrite(r.derivs, n);
    inner(w, half, r.values.data(), r.derivs.data());
    const double* raw = w.values.data();
    unevenEdge(raw, x.data(), 0, 0, half, window, order, w.mean, w.unit, r.values.data(), r.derivs.data());
    unevenEdge(raw, x.data(), n - static_cast<std::size_t>(window), n - half, n, window, order, w.mean, w.unit,
               r.values.data(), r.derivs.data());
    r.valuesMax = Maxa(r.values, n);
    r.derivsMax = Maxa(r.derivs, n);
}

}  // namespace

void savgol(const TArray& y, std::span<const double> x, int window, int order, LsmResult& r)
{
    unevenSavgol(y, x, window, order, r, [&](const Working& w, std::size_t half, double* values, double* derivs) {
        const std::size_t n = y.size();
        const double* raw = w.values.data();
        const double* xs = x.data();
        const std::size_t block = std::clamp<std::size_t>(
            static_cast<std::size_t>((window - 1) * (1.0 / kCover[order] - 1.0)), 1, kLanes);
        const std::size_t innerEnd = n - half;
        if (order <= kMostPowerSumOrder && window >= kLeastPowerSumWindow * (order + 1)) {
            using PowerSumLanes = void (*)(const double*, const double*, std::size_t, std::size_t, std::size_t,
                                           double, const ColumnScale&, double*, double*);
            constexpr PowerSumLanes kPowerSumLanes[4] = {powerSumLanes<1>, powerSumLanes<2>, powerSumLanes<3>,
                                                         powerSumLanes<4>};
            inPieces(half, innerEnd, kLanes, [&](std::size_t from, std::size_t to) {
                for (std::size_t start = from; start < to; start += kLanes)
                    kPowerSumLanes[order](raw, xs, start, std::min(kLanes, to - start), half, w.mean, w.unit, values,
                                          derivs);
            });
            return;
        }
        const SlidingLanes sliding = kSlidingLanes[order];
        // Batches of whole blocks, as many as the lanes hold.
        const std::size_t batch = std::max<std::size_t>(1, kLanes / block) * block;
        inPieces(half, innerEnd, batch, [&](std::size_t from, std::size_t to) {
            std::vector<double> scratch;
            for (std::size_t start = from; start < to; start += batch)
                sliding(raw, xs, start, std::min(batch, to - start), half, std::min(block, batch), w.mean, w.unit,
                        values, derivs, scratch);
        });
    });
}

void savgolWindowByWindow(const TArray& y, std::span<const double> x, int window, int order, LsmResult& r)
{
    unevenSavgol(y, x, window, order, r, [&](const Working& w, std::size_t half, double* values, double* derivs) {
        const std::size_t innerEnd = y.size() - half;
        for (std::size_t start = half; start < innerEnd; start += kLanes)
            windowByWindow(w.values.data(), x.data(), start, std::min(kLanes, innerEnd - start), half, order,
                           w.mean, w.unit, values, derivs);
    });
}

LsmResult savgol(const TArray& y, int window, int order)
{
    LsmResult r;
    savgol(y, window, order, r);
    return r;
}

int savgolProposedWindow(std::size_t n, int order)
{
    if (order < 0 || order > kSavgolMaxOrder)
        return 0;
    // The part of the length per order (see smoothers.h).
    constexpr double kPart[kSavgolMaxOrder + 1] = {1.0 / 28, 1.0 / 28, 1.0 / 25, 1.0 / 17, 1.0 / 14, 1.0 / 11, 1.0 / 11};
    constexpr std::size_t kLongest = 20001;
    const std::size_t shortest = std::max<std::size_t>(3, order % 2 ? order + 2 : order + 1);
    const std::size_t longest = std::min(kLongest, n % 2 ? n : n - 1);
    if (n < shortest)
        return 0;
    std::size_t w = static_cast<std::size_t>(std::llround(kPart[order] * static_cast<double>(n)));
    w |= 1;  // odd
    return static_cast<int>(std::clamp(w, shortest, longest));
}

}  // namespace core
