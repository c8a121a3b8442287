#include "qvx.h"

#include <algorithm>
#include <cmath>

namespace {
std::size_t clampCount(const TArray& a, std::size_t n) { return std::min(n, a.size()); }
}  // namespace

double Maxa(const TArray& a, std::size_t n)
{
    double m = 0.0;
    const std::size_t count = clampCount(a, n);
    for (std::size_t k = 0; k < count; ++k)
        m = std::max(m, std::fabs(a[k]));
    return m;
}

double Normir(const TArray& a, std::size_t i, double M)
{
    if (i >= a.size() || M == 0.0)
        return 0.0;
    return a[i] / std::fabs(M);
}

double Maxm(const TArray& a, std::size_t n)
{
    const std::size_t count = clampCount(a, n);
    if (count == 0)
        return 0.0;
    return *std::max_element(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count));
}

double Mina(const TArray& a, std::size_t n)
{
    const std::size_t count = clampCount(a, n);
    if (count == 0)
        return 0.0;
    return *std::min_element(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count));
}

double NormirMM(const TArray& a, std::size_t i, double Max, double Min)
{
    if (i >= a.size() || Max == Min)
        return 0.0;
    return 2.0 * (a[i] - Min) / (Max - Min) - 1.0;
}

std::string ProbelDel(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ')
            out.push_back(c);
    return out;
}

std::string TchkVZpt(std::string_view s)
{
    std::string out(s);
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}
