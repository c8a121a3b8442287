// Appending Unicode text to UTF-8 strings, for the readers that decode
// other encodings (UTF-16, Windows-1251, Latin-1, XML character references).
#pragma once

#include <cstddef>
#include <string>

namespace io::utf8 {

// Appends code point c (at most U+10FFFF) as UTF-8.
inline void appendCodePoint(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Appends count UTF-16 code units, unitAt(i) giving unit i: surrogate pairs
// join, a lone surrogate becomes U+FFFD.
template <class UnitAt>
void appendUtf16(std::size_t count, std::string& out, UnitAt unitAt)
{
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t u = unitAt(i);
        if (u < 0xD800 || u > 0xDFFF) {
            appendCodePoint(u, out);
            continue;
        }
        if (u <= 0xDBFF && i + 1 < count) {
            const char16_t v = unitAt(i + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                appendCodePoint(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(v) - 0xDC00), out);
                ++i;
                continue;
            }
        }
        appendCodePoint(0xFFFD, out);
    }
}

}  // namespace io::utf8
