/*
 * Scales numbers in an array and tidies numbers written as text. The scans look at the first n
 * values, cut to the array's size, and their results serve as the divisors or bounds of the
 * scaling functions, which return 0 where they would divide by zero. Each text function has a form
 * that fills a caller's buffer, to be reused across calls, and one that returns a new string.
 */
#include "qvx/qvx.h"

#include <algorithm>
#include <cmath>

namespace {
std::size_t clampCount(const TArray& a, std::size_t n) { return std::min(n, a.size()); }
}  // namespace

double Maxa(const TArray& a, std::size_t n)
{
    double m = 0.0;
    const std::size_t count = clampCount(a, n);
    // For -5 and 3 the result is 5; a NaN is passed over, as it compares false.
    for (std::size_t k = 0; k < count; ++k)
        m = std::max(m, std::fabs(a[k]));
    return m;
}

double Normir(const TArray& a, std::size_t i, double M)
{
    if (i >= a.size() || M == 0.0)
        return 0.0;
    // The sign of the value survives: -5 with M = -10 gives -0.5.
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
    // Maps Min to -1 and Max to 1: 5 between 0 and 20 gives -0.5.
    return 2.0 * (a[i] - Min) / (Max - Min) - 1.0;
}

void ProbelDel(std::string_view s, std::string& out)
{
    // Writing to out would destroy the input. The nested call works on a fresh string, so it does
    // not recurse again.
    if (!s.empty() && s.data() >= out.data() && s.data() < out.data() + out.size()) {
        std::string copy;  // s views out itself
        ProbelDel(s, copy);
        out.swap(copy);
        return;
    }
    // Most cells hold no space at all: copy them whole.
    const std::size_t n = s.size();
    std::size_t k = 0;
    // C2 and E2 may also begin other characters, such as the euro sign; the loop below then copies
    // them unchanged.
    while (k < n && s[k] != ' ' && s[k] != '\t' && s[k] != '\xC2' && s[k] != '\xE2')
        ++k;
    out.assign(s.substr(0, k));
    for (; k < n; ++k) {
        const char c = s[k];
        if (c == ' ' || c == '\t')
            continue;
        // U+00A0 is C2 A0 and U+202F is E2 80 AF in UTF-8.
        if (c == '\xC2' && k + 1 < n && s[k + 1] == '\xA0') {
            ++k;
            continue;
        }
        if (c == '\xE2' && k + 2 < n && s[k + 1] == '\x80' && s[k + 2] == '\xAF') {
            k += 2;
            continue;
        }
        out.push_back(c);
    }
}

std::string ProbelDel(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    ProbelDel(s, out);
    return out;
}

void TchkVZpt(std::string_view s, std::string& out)
{
    out.assign(s);
    for (char& c : out)
        if (c == '.')
            c = ',';
}

std::string TchkVZpt(std::string_view s)
{
    std::string out;
    TchkVZpt(s, out);
    return out;
}
