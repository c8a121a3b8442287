// The texts a number gives back: a cell kept as its number and a form must be
// shown exactly as written, and the forms programs write numbers in must be
// found, so that a numeric column needs no texts.
#include "io/numbertext.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

namespace nt = io::numbertext;

std::string written(double v, nt::Form form, char mark)
{
    char text[nt::kMaxText];
    return std::string(text, nt::writeText(v, form, mark, text));
}

// What programs print: printf's fixed, exponent and %g forms, the shortest
// text that reads back, with either decimal mark and either exponent letter.
std::vector<std::string> printings(double v)
{
    std::vector<std::string> out;
    char b[400];
    auto add = [&](char* end) { out.emplace_back(b, end); };
    for (int p : {1, 3, 6, 9, 12, 15, 16, 17})
        add(std::to_chars(b, b + sizeof b, v, std::chars_format::general, p).ptr);
    for (int d : {0, 2, 6, 10, 17, 20})
        if (std::fabs(v) < 1e15)
            add(std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, d).ptr);
    for (int d : {0, 3, 8, 16})
        add(std::to_chars(b, b + sizeof b, v, std::chars_format::scientific, d).ptr);
    add(std::to_chars(b, b + sizeof b, v).ptr);
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::string upper = out[i];
        for (char& c : upper)
            if (c == 'e')
                c = 'E';
        out.push_back(upper);
        // The shortest exponent: "e-7", "e12".
        std::string shortExp = out[i];
        const std::size_t e = shortExp.find('e');
        if (e != std::string::npos) {
            std::string digits = shortExp.substr(e + 1);
            const bool negative = digits[0] == '-';
            if (digits[0] == '+' || digits[0] == '-')
                digits.erase(0, 1);
            while (digits.size() > 1 && digits[0] == '0')
                digits.erase(0, 1);
            out.push_back(shortExp.substr(0, e + 1) + (negative ? "-" : "") + digits);
        }
    }
    return out;
}

// Every text a form is found for is given back exactly by the number and the
// form; a printed text that reads back as the number it was printed from is
// always given back (with either decimal mark), in its own form and, when
// its column prints with %g, in that one.
TEST(NumberText, WhatAFormGivesBackIsTheTextAndPrintedNumbersAreGivenBack)
{
    std::mt19937_64 random(27);
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1e-5, 9.999999999999999e22, 1e21, 123456789.0,
                                  0.30000000000000004, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                  9.5, 0.95, 99.5, 1e-300, 4.35e-7, 1e16, 12345678901234567890.0};
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 3000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    for (int i = 0; i < 300; ++i)
        values.push_back(std::sin(0.001 * i) * (1 + i % 4));
    std::size_t checked = 0;
    for (double v : values)
        for (const std::string& point : printings(v))
            for (char mark : {'.', ','}) {
                std::string text = point;
                if (mark == ',')
                    for (char& c : text)
                        if (c == '.')
                            c = ',';
                std::string dotted = point;
                double back = 0;
                const auto [end, ec] = std::from_chars(dotted.data(), dotted.data() + dotted.size(), back);
                const bool readsBack = ec == std::errc() && end == dotted.data() + dotted.size() &&
                                       std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(v);
                for (nt::Form preferred : {nt::kKept, nt::generalForm(17, false), nt::generalForm(6, true)}) {
                    const nt::Read r = nt::readCell(text, mark, preferred);
                    if (r.form != nt::kKept) {
                        ASSERT_NE(r.form, nt::kEmpty);
                        ASSERT_EQ(written(r.value, r.form, mark), text) << "form " << int(r.form);
                        ++checked;
                    }
                    if (readsBack) {
                        EXPECT_NE(r.form, nt::kKept) << text << " from " << point;
                        EXPECT_EQ(std::bit_cast<std::uint64_t>(r.value), std::bit_cast<std::uint64_t>(v)) << text;
                    }
                }
            }
    EXPECT_GT(checked, std::size_t{300000});

    // Texts made of a number's characters at random: whatever form is found
    // gives the text back.
    const char alphabet[] = "0123456789000.-+eE,";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - 2), length(1, 14), precision(1, 17);
    std::size_t given = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        for (int k = length(random); k > 0; --k)
            text.push_back(alphabet[pick(random)]);
        const char mark = i % 2 ? '.' : ',';
        const nt::Form preferred = i % 3 ? nt::generalForm(precision(random), i % 5 == 0) : nt::kKept;
        const nt::Read r = nt::readCell(text, mark, preferred);
        if (r.form != nt::kKept && r.form != nt::kEmpty) {
            ASSERT_EQ(written(r.value, r.form, mark), text) << "form " << int(r.form);
            ++given;
        }
    }
    EXPECT_GT(given, std::size_t{1000});
}

// Texts no form gives back keep their text; those a form does are found.
TEST(NumberText, CellsThatNoFormGivesBackAreKept)
{
    struct Case {
        const char* text;
        char mark;
        bool given;
    } cases[] = {
        {"+1", '.', false},       {".5", '.', false},         {"5.", '.', false},        {"00.5", '.', false},
        {"309.", '.', false},     {"1.e+05", '.', false},     {"1.50e-05", '.', true},   {"-0", '.', true},
        {"1e05", '.', false},     {"1.5e+5", '.', false},     {"1.5e-00", '.', false},   {" 1.5", '.', false},
        {"1,5", '.', false},      {"1.5", ',', false},        {"0.5e-05", '.', false},   {"1e400", '.', false},
        {"OVL", '.', false},      {"1.0000000000000001", '.', false},                   {"0.10000000000000000", '.', false},
        {"123456789012345678901", '.', false},
        {"1.500", '.', true},     {"-0.0", '.', true},        {"1.5E-07", '.', true},    {"2.5e-7", '.', true},
        {"0.30000000000000004", '.', true},                    {"1,25", ',', true},      {"-3", '.', true},
        {"0.1000000000000000055511151231257827", '.', true},   {"1e+300", '.', true},    {"4.9406564584124654e-324", '.', true},
        {"0.00e+00", '.', true},  {"0e0", '.', true},
    };
    // Whatever form a column prefers.
    for (nt::Form preferred : {nt::kKept, nt::generalForm(17, false), nt::generalForm(3, false), nt::generalForm(6, true)})
        for (const Case& c : cases) {
            const nt::Read r = nt::readCell(c.text, c.mark, preferred);
            EXPECT_EQ(r.form != nt::kKept, c.given) << c.text << " preferring " << int(preferred);
            if (r.form != nt::kKept)
                EXPECT_EQ(written(r.value, r.form, c.mark), c.text) << " preferring " << int(preferred);
        }
    EXPECT_EQ(nt::readCell("", '.').form, nt::kEmpty);
    EXPECT_TRUE(std::isnan(nt::readCell("OVL", '.').value));
    EXPECT_TRUE(std::isnan(nt::readCell(" 1.5", '.').value));  // read by its text
    EXPECT_EQ(nt::readCell("+1", '.').value, 1.0);
    EXPECT_EQ(nt::readCell("1,5", '.').value, 1.5);
}

// A column's usual form: %.17g's texts are all one form, so are %.6f's; the
// shortest texts take the form of each; a column of texts is not given back.
TEST(NumberText, AColumnsUsualFormIsFoundFromItsCells)
{
    std::vector<std::string> g17, f6, shortest, padded;
    char b[64];
    for (int i = 0; i < 500; ++i) {
        const double v = std::sin(0.01 * i) * (1 + i % 3) * (i % 50 == 7 ? 1e-7 : 1.0);
        g17.emplace_back(b, std::to_chars(b, b + 64, v, std::chars_format::general, 17).ptr);
        f6.emplace_back(b, std::to_chars(b, b + 64, v, std::chars_format::fixed, 6).ptr);
        shortest.emplace_back(b, std::to_chars(b, b + 64, v).ptr);
        padded.push_back(" " + f6.back());
    }
    auto usual = [](const std::vector<std::string>& texts) {
        std::vector<std::string_view> cells(texts.begin(), texts.end());
        return nt::usualForm(cells, '.');
    };
    const nt::Usual g = usual(g17);
    EXPECT_EQ(g.form, nt::generalForm(17, false));
    EXPECT_EQ(g.givenBack, 1.0);
    for (const std::string& t : g17)
        EXPECT_EQ(nt::readCell(t, '.', g.form).form, g.form) << t;
    const nt::Usual f = usual(f6);
    EXPECT_EQ(f.givenBack, 1.0);
    for (const std::string& t : f6)
        EXPECT_EQ(nt::readCell(t, '.', f.form).form, f.form) << t;
    EXPECT_EQ(usual(shortest).givenBack, 1.0);
    EXPECT_EQ(usual(padded).givenBack, 0.0);
}

}  // namespace
