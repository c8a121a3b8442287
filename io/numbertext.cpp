#include "io/numbertext.h"

#include "core/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace io::numbertext {

namespace {

// Forms: 2 + d for d decimals (0..39); an exponent with d decimals (0..16) in
// one of four styles; %g of a precision (1..17), 'e' or 'E'.
constexpr int kMaxFixed = 39;
constexpr int kMaxScientific = 16;
constexpr Form kFixed = 2;
constexpr Form kScientific = kFixed + kMaxFixed + 1;              // 42
constexpr Form kGeneral = kScientific + 4 * (kMaxScientific + 1); // 110
constexpr Form kEnd = kGeneral + 2 * 17;                          // 144
// Exponent styles: bit 0 'E' for 'e'; bit 1 the shortest exponent ("e-7",
// "e12": a sign only when negative, no leading zero) for printf's ("e-07",
// "e+12": a sign always, at least two digits).
constexpr int kUpper = 1;
constexpr int kShortExponent = 2;

Form fixedForm(int decimals) { return static_cast<Form>(kFixed + decimals); }
Form scientificForm(int decimals, int style) { return static_cast<Form>(kScientific + style * (kMaxScientific + 1) + decimals); }

constexpr std::uint64_t kPow10[] = {1ull,
                                    10ull,
                                    100ull,
                                    1000ull,
                                    10000ull,
                                    100000ull,
                                    1000000ull,
                                    10000000ull,
                                    100000000ull,
                                    1000000000ull,
                                    10000000000ull,
                                    100000000000ull,
                                    1000000000000ull,
                                    10000000000000ull,
                                    100000000000000ull,
                                    1000000000000000ull,
                                    10000000000000000ull,
                                    100000000000000000ull,
                                    1000000000000000000ull,
                                    10000000000000000000ull};

// 5^0 .. 5^27, all below 2^63.
constexpr auto kPow5 = [] {
    std::array<std::uint64_t, 28> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 5;
    return p;
}();

using U128 = unsigned __int128;

// The sign of x * 2^s - y.
int compareShifted(U128 x, int s, U128 y)
{
    if (s >= 0) {
        if (x != 0 && (s >= 128 || x > (~U128{0} >> s)))
            return 1;
        const U128 l = x << s;
        return l < y ? -1 : l > y ? 1 : 0;
    }
    const int t = -s;
    if (y != 0 && (t >= 128 || y > (~U128{0} >> t)))
        return -1;
    const U128 r = y << t;
    return x < r ? -1 : x > r ? 1 : 0;
}

// Whether |v| rounded to a multiple of 10^q is digits * 10^q, a tie going to
// the even one as printing rounds: 1 yes, 0 no, -1 when the arithmetic would
// not fit.
int roundsTo(double v, std::uint64_t digits, int q)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF)
        return 0;
    int e = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    if (m == 0)
        return digits == 0 ? 1 : 0;
    if (digits == 0)
        return 0;
    // (2 digits - 1) 10^q < 2 |v| < (2 digits + 1) 10^q, with |v| = m 2^e.
    const U128 low = 2 * U128{digits} - 1, high = 2 * U128{digits} + 1;
    const bool even = digits % 2 == 0;
    auto within = [even](int fromLow, int fromHigh) {
        return (fromLow > 0 || (fromLow == 0 && even)) && (fromHigh < 0 || (fromHigh == 0 && even)) ? 1 : 0;
    };
    if (q <= 0) {
        const int r = -q;
        if (r > 27)
            return -1;
        const U128 x = U128{m} * kPow5[r];  // < 2^116
        const int s = e + 1 + r;
        return within(compareShifted(x, s, low), compareShifted(x, s, high));
    }
    if (q > 27)
        return -1;
    const U128 five = kPow5[q];
    U128 lowFive, highFive;
    if (__builtin_mul_overflow(low, five, &lowFive) || __builtin_mul_overflow(high, five, &highFive))
        return -1;
    const int s = e + 1 - q;
    return within(compareShifted(U128{m}, s, lowFive), compareShifted(U128{m}, s, highFive));
}

// A cell's shape: sign, digits, decimal mark, exponent.
struct Shape {
    bool negative = false;
    std::uint64_t digits = 0;  // every digit written before the exponent
    bool overflow = false;     // more of them than fit
    int intDigits = 0;
    int fracDigits = 0;
    bool mark = false;
    char markChar = 0;
    int significant = 0;     // digits from the first nonzero one
    int leadingFracZeros = 0;  // zeros right after the mark when the whole part is 0
    bool exponent = false;
    bool upper = false;
    char expSign = 0;        // '+', '-' or none
    int expDigits = 0;
    bool expLeadingZero = false;
    int exp = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ['-'] digits [mark digits] [(e|E) [+|-] digits]; false for anything else.
// One pass: the digits are gathered as they are met.
bool shapeOf(std::string_view s, Shape& sh)
{
    const char* p = s.data();
    const char* const end = p + s.size();
    if (p < end && *p == '-') {
        sh.negative = true;
        ++p;
    }
    std::uint64_t digits = 0;
    int significant = 0;
    auto take = [&](unsigned d) {
        if (significant == 0 && d == 0)
            return false;  // a leading zero
        if (++significant <= 19)
            digits = digits * 10 + d;
        return true;
    };
    const char* const whole = p;
    while (p < end) {
        const unsigned d = static_cast<unsigned>(*p - '0');
        if (d > 9)
            break;
        take(d);
        ++p;
    }
    sh.intDigits = static_cast<int>(p - whole);
    if (sh.intDigits == 0)
        return false;
    if (p < end && (*p == '.' || *p == ',')) {
        sh.mark = true;
        sh.markChar = *p++;
        const char* const frac = p;
        const bool zeroWhole = significant == 0;
        while (p < end) {
            const unsigned d = static_cast<unsigned>(*p - '0');
            if (d > 9)
                break;
            if (!take(d) && zeroWhole)
                ++sh.leadingFracZeros;
            ++p;
        }
        sh.fracDigits = static_cast<int>(p - frac);
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        sh.exponent = true;
        sh.upper = *p == 'E';
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            sh.expSign = *p++;
        const char* const first = p;
        int value = 0;
        while (p < end && isDigit(*p)) {
            if (value < 100000)
                value = value * 10 + (*p - '0');
            ++p;
        }
        sh.expDigits = static_cast<int>(p - first);
        if (sh.expDigits == 0)
            return false;
        sh.expLeadingZero = *first == '0';
        sh.exp = sh.expSign == '-' ? -value : value;
    }
    if (p != end)
        return false;
    sh.significant = significant;
    sh.overflow = significant > 19;
    sh.digits = digits;  // nineteen digits stay below 2^64
    return true;
}

// The value of a cell without blanks, as the column reading gives it; NaN
// for the rest (read by its text).
double valueOf(std::string_view cell)
{
    if (cell.empty())
        return std::nan("");
    std::size_t comma = std::string_view::npos;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c == ' ' || c == '\t' || c == '\xC2' || c == '\xE2')
            return std::nan("");
        if (c == ',')
            comma = comma == std::string_view::npos ? i : cell.size();  // a second comma: no number
    }
    // A decimal comma: the same digits with a point.
    char local[64];
    if (comma != std::string_view::npos && comma < cell.size() && cell.size() <= sizeof local) {
        std::memcpy(local, cell.data(), cell.size());
        local[comma] = '.';
        cell = std::string_view(local, cell.size());
    }
    // Most cells are in the form from_chars reads (a '-', digits, a point,
    // an exponent): both it and the number test round correctly, so they
    // give the same value. A comma, a '+', an out-of-range value and the
    // rest go through the number test itself.
    const char first = cell[cell[0] == '-' && cell.size() > 1 ? 1 : 0];
    if ((first >= '0' && first <= '9') || first == '.') {
        double v = 0;
        const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
        if (ec == std::errc() && end == cell.data() + cell.size())
            return v;
    }
    const std::optional<double> v = core::parseNumber(cell);
    return v ? *v : std::nan("");
}

// Does printing give the cell back? For the arithmetic's out-of-range cases.
bool printsAs(double v, Form form, char mark, std::string_view cell)
{
    char text[kMaxText];
    const std::size_t n = writeText(v, form, mark, text);
    return std::string_view(text, n) == cell;
}

int decide(int exact, double v, Form form, char mark, std::string_view cell)
{
    if (exact >= 0)
        return exact;
    return printsAs(v, form, mark, cell) ? 1 : 0;
}

// The cell's own form: its decimals, with its exponent if it has one.
Form ownForm(const Shape& sh, double v, char mark, std::string_view cell)
{
    if ((sh.mark && sh.fracDigits == 0) || cell.size() >= kMaxText)
        return kKept;
    // More digits than 64 bits hold: told by printing.
    const int exact = sh.overflow ? -1 : 0;
    if (!sh.exponent) {
        // A whole part of one 0 or not starting with 0.
        if (sh.intDigits > 1 && cell[sh.negative ? 1 : 0] == '0')
            return kKept;
        if (sh.fracDigits > kMaxFixed)
            return kKept;
        const Form f = fixedForm(sh.fracDigits);
        // Fifteen digits or fewer always come back from a normal number.
        if (sh.significant <= 15 && std::fabs(v) >= 0x1p-1022)
            return f;
        return decide(exact < 0 ? -1 : roundsTo(v, sh.digits, -sh.fracDigits), v, f, mark, cell) == 1 ? f : kKept;
    }
    if (sh.intDigits != 1 || sh.fracDigits > kMaxScientific)
        return kKept;
    const bool zero = sh.digits == 0;
    // The mantissa starts with a nonzero digit, but for a zero (0.00e+00).
    if ((zero && sh.exp != 0) || (!zero && cell[sh.negative ? 1 : 0] == '0'))
        return kKept;
    int style = sh.upper ? kUpper : 0;
    if (sh.expSign != 0 && sh.expDigits >= 2 && !(sh.expDigits > 2 && sh.expLeadingZero) &&
        !(sh.expSign == '-' && sh.exp == 0)) {
        // printf's exponent
    } else if (sh.expSign != '+' && (!sh.expLeadingZero || sh.expDigits == 1) && !(sh.expSign == '-' && sh.exp == 0)) {
        style |= kShortExponent;
    } else {
        return kKept;
    }
    const Form f = scientificForm(sh.fracDigits, style);
    const int q = sh.exp - sh.fracDigits;
    int ok = exact < 0 ? -1 : roundsTo(v, sh.digits, q);
    // A mantissa of 1.00..0 is printed so only if the number does not round
    // to 9.99..9 with the exponent below.
    if (ok == 1 && !zero && sh.fracDigits < 19 && sh.digits == kPow10[sh.fracDigits])
        ok = roundsTo(v, sh.digits * 10, q - 1);
    return decide(ok, v, f, mark, cell) == 1 ? f : kKept;
}

// Does %g of the precision of form give the cell back?
bool generalFits(const Shape& sh, double v, Form form, char mark, std::string_view cell)
{
    const int precision = (form - kGeneral) % 17 + 1;
    const bool upper = form - kGeneral >= 17;
    if (sh.overflow || (sh.mark && sh.fracDigits == 0))
        return false;
    if (sh.digits == 0)  // %g writes a zero as "0" or "-0"
        return !sh.exponent && !sh.mark && sh.intDigits == 1;
    int x;  // the decimal exponent of the first digit
    if (sh.exponent) {
        if (sh.intDigits != 1 || cell[sh.negative ? 1 : 0] == '0' || sh.upper != upper || sh.expSign == 0 ||
            sh.expDigits < 2 || (sh.expDigits > 2 && sh.expLeadingZero))
            return false;
        if (sh.mark && cell[cell.size() - static_cast<std::size_t>(sh.expDigits) - 3] == '0')
            return false;  // a zero ends the mantissa's decimals
        x = sh.exp;
        if (x >= -4 && x < precision)
            return false;
    } else {
        if (sh.intDigits > 1 && cell[sh.negative ? 1 : 0] == '0')
            return false;
        if (sh.mark && cell.back() == '0')
            return false;
        x = sh.digits >= 1 && sh.intDigits > 0 && cell[sh.negative ? 1 : 0] != '0' ? sh.intDigits - 1
                                                                                  : -(sh.leadingFracZeros + 1);
        if (x < -4 || x >= precision)
            return false;
    }
    if (sh.significant > precision)
        return false;
    const std::uint64_t digits = sh.digits * kPow10[precision - sh.significant];
    const int q = x - precision + 1;
    int ok = roundsTo(v, digits, q);
    if (ok == 1 && digits == kPow10[precision - 1])
        ok = roundsTo(v, digits * 10, q - 1);
    return decide(ok, v, form, mark, cell) == 1;
}

}  // namespace

Form generalForm(int precision, bool upperExponent)
{
    precision = std::clamp(precision, 1, 17);
    return static_cast<Form>(kGeneral + (upperExponent ? 17 : 0) + precision - 1);
}

Read readCell(std::string_view cell, char mark, Form preferred)
{
    if (cell.empty())
        return {std::nan(""), kEmpty};
    Shape sh;
    if (!shapeOf(cell, sh))
        return {valueOf(cell), kKept};
    if (sh.mark && sh.markChar != mark)
        return {valueOf(cell), kKept};
    // The shape is from_chars' own but for a decimal comma.
    double v = 0;
    // Digits and a power of ten both exact in a double: one division or
    // multiplication rounds correctly, as from_chars does.
    static constexpr double kExact10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int q = sh.exponent ? sh.exp - sh.fracDigits : -sh.fracDigits;
    if (!sh.overflow && sh.digits <= (std::uint64_t{1} << 53) && q >= -22 && q <= 22) {
        v = static_cast<double>(sh.digits);
        v = q < 0 ? v / kExact10[-q] : v * kExact10[q];
        if (sh.negative)
            v = -v;
    } else {
        char local[64];
        std::string_view t = cell;
        if (sh.mark && sh.markChar == ',') {
            if (cell.size() > sizeof local)
                return {valueOf(cell), kKept};
            std::memcpy(local, cell.data(), cell.size());
            *static_cast<char*>(std::memchr(local, ',', cell.size())) = '.';
            t = std::string_view(local, cell.size());
        }
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || end != t.data() + t.size())
            return {valueOf(cell), kKept};
    }
    if (preferred >= kGeneral && preferred < kEnd) {
        if (generalFits(sh, v, preferred, mark, cell))
            return {v, preferred};
    }
    return {v, ownForm(sh, v, mark, cell)};
}

std::size_t writeText(double value, Form form, char mark, char* out)
{
    char* end = out;
    char* const limit = out + kMaxText;
    std::to_chars_result r{out, std::errc()};
    if (form >= kFixed && form < kScientific) {
        r = std::to_chars(out, limit, value, std::chars_format::fixed, form - kFixed);
        end = r.ptr;
    } else if (form >= kScientific && form < kGeneral) {
        const int k = form - kScientific;
        const int style = k / (kMaxScientific + 1);
        r = std::to_chars(out, limit, value, std::chars_format::scientific, k % (kMaxScientific + 1));
        end = r.ptr;
        char* e = static_cast<char*>(std::memchr(out, 'e', static_cast<std::size_t>(end - out)));
        if (e) {
            if (style & kUpper)
                *e = 'E';
            if (style & kShortExponent) {
                // "e+07" -> "e7", "e-07" -> "e-7", "e+00" -> "e0"
                char* d = e + 1;
                char* from = e + 1;
                if (*from == '+')
                    ++from;
                else if (*from == '-')
                    *d++ = *from++;
                while (from + 1 < end && *from == '0')
                    ++from;
                while (from < end)
                    *d++ = *from++;
                end = d;
            }
        }
    } else if (form >= kGeneral && form < kEnd) {
        const int k = form - kGeneral;
        r = std::to_chars(out, limit, value, std::chars_format::general, k % 17 + 1);
        end = r.ptr;
        if (k >= 17)
            if (char* e = static_cast<char*>(std::memchr(out, 'e', static_cast<std::size_t>(end - out))))
                *e = 'E';
    } else {
        return 0;
    }
    if (r.ec != std::errc())
        return 0;
    if (mark != '.')
        if (char* p = static_cast<char*>(std::memchr(out, '.', static_cast<std::size_t>(end - out))))
            *p = mark;
    return static_cast<std::size_t>(end - out);
}

Usual usualForm(std::span<const std::string_view> cells, char mark)
{
    Usual u;
    if (cells.empty())
        return u;
    std::map<Form, std::size_t> own;
    int precision = 0;
    bool upper = false;
    std::size_t given = 0;
    for (std::string_view c : cells) {
        const Read r = readCell(c, mark);
        if (r.form != kKept)
            ++given;
        if (r.form != kKept && r.form != kEmpty)
            ++own[r.form];
        Shape sh;
        if (shapeOf(c, sh)) {
            precision = std::max(precision, std::min(sh.significant, 17));
            upper = upper || sh.upper;
        }
    }
    std::size_t best = 0;
    for (const auto& [form, count] : own)
        if (count > best) {
            best = count;
            u.form = form;
        }
    if (precision > 0) {
        const Form general = generalForm(precision, upper);
        std::size_t fits = 0, givenThen = 0;
        for (std::string_view c : cells) {
            const Read r = readCell(c, mark, general);
            fits += r.form == general;
            givenThen += r.form != kKept;
        }
        if (fits > best) {
            u.form = general;
            given = givenThen;
        }
    }
    u.givenBack = static_cast<double>(given) / static_cast<double>(cells.size());
    return u;
}

}  // namespace io::numbertext
