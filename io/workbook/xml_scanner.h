// A small, fast, non-validating XML scanner for the parts of spreadsheet
// packages. It feeds a handler with the members
//   attribute(ns, name, value)  - each attribute of the element about to start
//   start(ns, name)             - after its attributes
//   end(ns, name)               - also right after start for <empty/> elements
//   text(chars)                 - character data, entities decoded
//   end_declaration()           - after <?...?>
// where ns is the name's prefix ("" when none). Comments, processing
// instructions and the document type are skipped; CDATA is text. Line ends
// are normalised as XML says (CR LF and CR become LF; in attribute values
// every white space character becomes a space). The scanner checks that
// elements nest and close and that the document is complete, and raises
// FormatError otherwise.
#pragma once

#include "io/workbook/workbook_reader.h"
#include "io/utf8.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace io::wb {

namespace xml {

[[noreturn]] inline void malformed(const char* part, const char* what)
{
    throw FormatError(std::string("the file is damaged (") + part + ": " + what + ")");
}

inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Names are short: a plain loop beats a call of memcmp.
inline bool same(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}


// Decodes entities and line ends of raw character data; in an attribute
// value (attribute = true) white space becomes spaces.
inline void decode(std::string_view raw, bool attribute, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            out.push_back(attribute ? ' ' : '\n');
        } else if (attribute && (c == '\n' || c == '\t')) {
            out.push_back(' ');
        } else if (c == '&') {
            const std::size_t semi = raw.find(';', i + 1);
            const std::string_view name = semi == std::string_view::npos ? std::string_view()
                                                                         : raw.substr(i + 1, semi - i - 1);
            if (name == "lt")
                out.push_back('<');
            else if (name == "gt")
                out.push_back('>');
            else if (name == "amp")
                out.push_back('&');
            else if (name == "quot")
                out.push_back('"');
            else if (name == "apos")
                out.push_back('\'');
            else if (name.size() > 1 && name[0] == '#') {
                const bool hex = name[1] == 'x' || name[1] == 'X';
                unsigned long code = 0;
                bool ok = name.size() > (hex ? 2u : 1u) && name.size() < 12;
                for (std::size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
                    const char d = name[k];
                    int v = -1;
                    if (d >= '0' && d <= '9')
                        v = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        v = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        v = d - 'A' + 10;
                    ok = v >= 0;
                    code = code * (hex ? 16 : 10) + static_cast<unsigned long>(v);
                }
                if (!ok || code > 0x10FFFF) {
                    out.push_back('&');  // not a character reference: kept as it stands
                    continue;
                }
                utf8::appendCodePoint(static_cast<char32_t>(code), out);
            } else {
                out.push_back('&');
                continue;
            }
            i = semi;
        } else {
            out.push_back(c);
        }
    }
}

inline bool needsDecoding(std::string_view raw, bool attribute)
{
    for (char c : raw)
        if (c == '&' || c == '\r' || (attribute && (c == '\n' || c == '\t')))
            return true;
    return false;
}

}  // namespace xml

struct NoProgress {
    void operator()(std::size_t) const {}
};

// progress(n) is called now and then with the number of bytes parsed; the
// scanner does not look at them again, so the caller may release them.
template <class Handler, class Progress = NoProgress>
void parseXml(const std::vector<unsigned char>& bytes, Handler& h, const char* part, Progress progress = {})
{
    const char* const begin = reinterpret_cast<const char*>(bytes.data());
    const char* p = begin;
    const char* const end = p + bytes.size();
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    constexpr std::size_t kProgressStep = std::size_t{16} << 20;
    std::size_t nextProgress = kProgressStep;

    // The names of the open elements, kept apart from the bytes.
    std::string openNames;
    std::vector<std::size_t> openStarts;
    auto openEmpty = [&] { return openStarts.empty(); };
    std::size_t elements = 0;
    std::string decoded;

    auto skipTo = [&](const char* from, const char* what) -> const char* {
        const std::size_t n = std::strlen(what);
        for (const char* q = from; q + n <= end; ++q) {
            q = static_cast<const char*>(std::memchr(q, what[0], static_cast<std::size_t>(end - q)));
            if (!q || q + n > end)
                break;
            if (std::memcmp(q, what, n) == 0)
                return q + n;
        }
        xml::malformed(part, "ends too early");
    };
    auto deliverText = [&](std::string_view raw) {
        if (openEmpty() || raw.empty())
            return;
        if (xml::needsDecoding(raw, false)) {
            xml::decode(raw, false, decoded);
            h.text(decoded);
        } else {
            h.text(raw);
        }
    };
    auto readName = [&](const char*& q, std::string_view& ns, std::string_view& local) {
        const char* begin = q;
        const char* colon = nullptr;
        while (q < end && !xml::isSpace(*q) && *q != '>' && *q != '/' && *q != '=') {
            if (*q == ':' && !colon)
                colon = q;
            ++q;
        }
        if (q == begin)
            xml::malformed(part, "a name is missing");
        if (q >= end)
            xml::malformed(part, "ends too early");
        if (colon) {
            ns = std::string_view(begin, static_cast<std::size_t>(colon - begin));
            local = std::string_view(colon + 1, static_cast<std::size_t>(q - colon - 1));
        } else {
            ns = std::string_view();
            local = std::string_view(begin, static_cast<std::size_t>(q - begin));
        }
        return std::string_view(begin, static_cast<std::size_t>(q - begin));
    };

    while (p < end) {
        const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (!lt) {
            deliverText(std::string_view(p, static_cast<std::size_t>(end - p)));
            break;
        }
        deliverText(std::string_view(p, static_cast<std::size_t>(lt - p)));
        p = lt + 1;
        if (p >= end)
            xml::malformed(part, "ends too early");

        if (*p == '?') {
            p = skipTo(p + 1, "?>");
            h.end_declaration();
            continue;
        }
        if (*p == '!') {
            if (end - p >= 3 && p[1] == '-' && p[2] == '-') {
                p = skipTo(p + 3, "-->");
            } else if (end - p >= 8 && std::memcmp(p, "![CDATA[", 8) == 0) {
                const char* close = skipTo(p + 8, "]]>");
                if (!openEmpty())
                    h.text(std::string_view(p + 8, static_cast<std::size_t>(close - 3 - (p + 8))));
                p = close;
            } else {
                int depth = 0;  // a document type, maybe with an internal subset
                while (p < end && !(*p == '>' && depth == 0)) {
                    if (*p == '[')
                        ++depth;
                    else if (*p == ']')
                        --depth;
                    ++p;
                }
                if (p >= end)
                    xml::malformed(part, "ends too early");
                ++p;
            }
            continue;
        }

        std::string_view ns, local;
        if (*p == '/') {
            ++p;
            const std::string_view name = readName(p, ns, local);
            while (p < end && xml::isSpace(*p))
                ++p;
            if (p >= end || *p != '>')
                xml::malformed(part, "an end tag is not closed");
            ++p;
            if (openEmpty() || !xml::same(std::string_view(openNames).substr(openStarts.back()), name))
                xml::malformed(part, "an element closes that was not open");
            openNames.resize(openStarts.back());
            openStarts.pop_back();
            h.end(ns, local);
            continue;
        }

        const std::string_view name = readName(p, ns, local);
        bool empty = false;
        for (;;) {
            while (p < end && xml::isSpace(*p))
                ++p;
            if (p >= end)
                xml::malformed(part, "ends too early");
            if (*p == '>') {
                ++p;
                break;
            }
            if (*p == '/') {
                if (p + 1 >= end || p[1] != '>')
                    xml::malformed(part, "a tag is not closed");
                p += 2;
                empty = true;
                break;
            }
            std::string_view attrNs, attrName;
            readName(p, attrNs, attrName);
            while (p < end && xml::isSpace(*p))
                ++p;
            if (p >= end || *p != '=')
                xml::malformed(part, "an attribute has no value");
            ++p;
            while (p < end && xml::isSpace(*p))
                ++p;
            if (p >= end || (*p != '"' && *p != '\''))
                xml::malformed(part, "an attribute value is not quoted");
            const char quote = *p++;
            const char* close = static_cast<const char*>(std::memchr(p, quote, static_cast<std::size_t>(end - p)));
            if (!close)
                xml::malformed(part, "ends too early");
            const std::string_view raw(p, static_cast<std::size_t>(close - p));
            p = close + 1;
            if (xml::needsDecoding(raw, true)) {
                xml::decode(raw, true, decoded);
                h.attribute(attrNs, attrName, decoded);
            } else {
                h.attribute(attrNs, attrName, raw);
            }
        }
        ++elements;
        h.start(ns, local);
        if (empty) {
            h.end(ns, local);
        } else {
            openStarts.push_back(openNames.size());
            openNames.append(name);
        }
        if (static_cast<std::size_t>(p - begin) >= nextProgress) {
            progress(static_cast<std::size_t>(p - begin));
            nextProgress += kProgressStep;
        }
    }
    if (!openEmpty() || elements == 0)
        xml::malformed(part, "ends too early");
}

}  // namespace io::wb
