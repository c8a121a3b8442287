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

#include <QStringDecoder>

#include <algorithm>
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

// Elements nest at most this deep; deeper nesting is no spreadsheet part.
constexpr std::size_t kMaxXmlDepth = 256;
// One piece of markup (a tag with its attributes, a comment, a CDATA
// section) is at most this long: the scanner holds it whole.
constexpr std::size_t kMaxMarkupBytes = std::size_t{32} << 20;

namespace xml {

// Bytes held in memory, read as a stream.
struct MemorySource {
    const char* p;
    std::size_t left;
    std::size_t read(char* out, std::size_t n)
    {
        n = n < left ? n : left;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
        return n;
    }
};

// Where the markup starting at p ('<') ends (one past its '>'), or null when
// the bytes up to end do not hold all of it yet.
inline const char* markupEnd(const char* p, const char* end)
{
    auto after = [end](const char* from, const char* what, std::size_t n) -> const char* {
        for (const char* q = from; q + n <= end; ++q) {
            q = static_cast<const char*>(std::memchr(q, what[0], static_cast<std::size_t>(end - q)));
            if (!q || q + n > end)
                return nullptr;
            if (std::memcmp(q, what, n) == 0)
                return q + n;
        }
        return nullptr;
    };
    if (end - p < 2)
        return nullptr;
    if (p[1] == '?')
        return after(p + 2, "?>", 2);
    if (p[1] == '!') {
        static constexpr char kCdata[] = "<![CDATA[";
        const std::size_t have = static_cast<std::size_t>(end - p);
        if (have >= 4 && p[2] == '-' && p[3] == '-')
            return after(p + 4, "-->", 3);
        if (std::memcmp(p, kCdata, have < 9 ? have : 9) == 0)
            return have < 9 ? nullptr : after(p + 9, "]]>", 3);
        if (have < 4 && p[2] == '-')
            return nullptr;
        int depth = 0;  // a document type, maybe with an internal subset
        for (const char* q = p + 2; q < end; ++q) {
            if (*q == '[')
                ++depth;
            else if (*q == ']')
                --depth;
            else if (*q == '>' && depth == 0)
                return q + 1;
        }
        return nullptr;
    }
    for (const char* q = p + 1; q < end; ++q) {
        if (*q == '"' || *q == '\'') {
            q = static_cast<const char*>(std::memchr(q + 1, *q, static_cast<std::size_t>(end - q - 1)));
            if (!q)
                return nullptr;
        } else if (*q == '>') {
            return q + 1;
        }
    }
    return nullptr;
}

// How much of raw character data at the end of the bytes read so far may be
// given now: not a character reference or a CR that the next bytes complete.
inline std::size_t safeTextCut(const char* p, std::size_t n)
{
    const std::size_t look = n < 12 ? n : 12;
    for (std::size_t k = n; k-- > n - look;) {
        if (p[k] == ';')
            break;
        if (p[k] == '&') {
            n = k;
            break;
        }
    }
    if (n > 0 && p[n - 1] == '\r')
        --n;
    return n;
}

}  // namespace xml

namespace xml {

// The first bytes of a source read ahead, then the rest of it.
template <class Source>
struct PrefixedSource {
    Source& source;
    const char* prefix;
    std::size_t left;
    std::size_t read(char* out, std::size_t n)
    {
        if (left == 0)
            return source.read(out, n);
        n = n < left ? n : left;
        std::memcpy(out, prefix, n);
        prefix += n;
        left -= n;
        return n;
    }
};

// A source of UTF-16 text read as UTF-8 (a byte order mark left out, what is
// no UTF-16 given as U+FFFD).
template <class Source>
class Utf16Source {
public:
    Utf16Source(Source& source, bool bigEndian)
        : source_(source), decoder_(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE)
    {
    }

    std::size_t read(char* out, std::size_t n)
    {
        while (pending_.size() == taken_ && !done_) {
            const std::size_t got = source_.read(raw_, sizeof raw_);
            pending_.clear();
            taken_ = 0;
            QString text = held_;
            held_.clear();
            if (got == 0) {
                done_ = true;
                text += QString(decoder_(QByteArrayView()));
            } else {
                text += QString(decoder_(QByteArrayView(raw_, static_cast<qsizetype>(got))));
                // A pair of surrogates may be cut between two reads.
                if (!text.isEmpty() && text.back().isHighSurrogate()) {
                    held_ = text.back();
                    text.chop(1);
                }
            }
            pending_ = text.toStdString();
        }
        n = std::min(n, pending_.size() - taken_);
        std::memcpy(out, pending_.data() + taken_, n);
        taken_ += n;
        return n;
    }

private:
    Source& source_;
    QStringDecoder decoder_;
    char raw_[1 << 16];
    QString held_;  // a high surrogate whose low one is still to come
    std::string pending_;
    std::size_t taken_ = 0;
    bool done_ = false;
};

}  // namespace xml

namespace xml {

// A piece of a document parsed on its own (parseXmlFragment), and what it
// did, so that whoever cut the document can check the piece against the
// state the document is in where the piece begins: a piece cut in the middle
// of markup is found incomplete, and end tags of elements opened before it
// are listed to be matched against those elements.
struct Fragment {
    // In: the piece begins the document (a byte order mark may come first).
    bool atDocumentStart = false;
    // Out: the end tags of elements opened before the piece, in order.
    std::vector<std::string> closedBefore;
    // Out: the elements opened in the piece and still open at its end,
    // outermost first.
    std::vector<std::string> open;
    // Out: the largest number of elements open, counted from the piece's
    // start (those of closedBefore counting -1 each), at which an element
    // opened; less than any count when none did.
    long long deepest = -(1ll << 62);
    // Out: elements started in the piece.
    std::size_t elements = 0;
    // Out: the piece ends where a piece of markup ends, not inside one.
    bool complete = false;
};

}  // namespace xml

template <class Source, class Handler>
void parseXmlUtf8(Source& source, Handler& h, const char* part, xml::Fragment* fragment = nullptr);

// Parses a piece of a UTF-8 document (see xml::Fragment): as parseXml, but
// end tags may close elements opened before the piece, elements may stay
// open at its end, and a piece cut inside markup is no error.
template <class Handler>
void parseXmlFragment(std::string_view bytes, Handler& h, const char* part, xml::Fragment& fragment);

// Parses XML read from source (a member read(char* out, size_t n) giving up
// to n bytes, 0 at the end), in UTF-8 or in UTF-16 (by its byte order mark,
// or by the "<" of its first character). The bytes pass through a window of
// a few MB that grows only for single pieces of markup larger than that;
// character data of any length is given to the handler in pieces.
template <class Source, class Handler>
void parseXml(Source& source, Handler& h, const char* part)
{
    char head[2];
    std::size_t have = 0;
    while (have < sizeof head) {
        const std::size_t n = source.read(head + have, sizeof head - have);
        if (n == 0)
            break;
        have += n;
    }
    xml::PrefixedSource<Source> whole{source, head, have};
    const auto b0 = static_cast<unsigned char>(head[0]);
    const auto b1 = static_cast<unsigned char>(head[1]);
    if (have == 2 && ((b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0))) {
        xml::Utf16Source<xml::PrefixedSource<Source>> utf8(whole, false);
        parseXmlUtf8(utf8, h, part);
    } else if (have == 2 && ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<'))) {
        xml::Utf16Source<xml::PrefixedSource<Source>> utf8(whole, true);
        parseXmlUtf8(utf8, h, part);
    } else {
        parseXmlUtf8(whole, h, part);
    }
}

template <class Source, class Handler>
void parseXmlUtf8(Source& source, Handler& h, const char* part, xml::Fragment* fragment)
{
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::vector<char> buf;
    std::size_t filled = 0;
    bool done = false;
    bool first = !fragment || fragment->atDocumentStart;
    bool cut = false;  // a fragment ended inside markup

    // Keeps buf[from, filled), moved to the front, and reads more after it;
    // false when the source has nothing more.
    auto refill = [&](std::size_t from) -> bool {
        if (from > 0) {
            std::memmove(buf.data(), buf.data() + from, filled - from);
            filled -= from;
        }
        if (done)
            return false;
        if (buf.size() < filled + kChunk)
            buf.resize(std::max(filled + kChunk, buf.size() + buf.size() / 2));
        while (filled < buf.size()) {
            const std::size_t n = source.read(buf.data() + filled, buf.size() - filled);
            if (n == 0) {
                done = true;
                break;
            }
            filled += n;
        }
        return true;
    };

    // The names of the open elements, kept apart from the bytes.
    std::string openNames;
    std::vector<std::size_t> openStarts;
    auto openEmpty = [&] { return openStarts.empty(); };
    std::size_t elements = 0;
    std::string decoded;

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

    // One piece of markup, [p, end), complete.
    auto markup = [&](const char* p, const char* const end) {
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
        ++p;  // the '<'
        if (*p == '?') {
            h.end_declaration();
            return;
        }
        if (*p == '!') {
            if (end - p >= 8 && std::memcmp(p, "![CDATA[", 8) == 0 && !openEmpty())
                h.text(std::string_view(p + 8, static_cast<std::size_t>(end - 3 - (p + 8))));
            return;  // comments and the document type are skipped
        }
        std::string_view ns, local;
        if (*p == '/') {
            ++p;
            const std::string_view name = readName(p, ns, local);
            while (p < end && xml::isSpace(*p))
                ++p;
            if (p >= end || *p != '>')
                xml::malformed(part, "an end tag is not closed");
            if (openEmpty() && fragment) {
                fragment->closedBefore.emplace_back(name);
                h.end(ns, local);
                return;
            }
            if (openEmpty() || !xml::same(std::string_view(openNames).substr(openStarts.back()), name))
                xml::malformed(part, "an element closes that was not open");
            openNames.resize(openStarts.back());
            openStarts.pop_back();
            h.end(ns, local);
            return;
        }
        const std::string_view name = readName(p, ns, local);
        bool empty = false;
        for (;;) {
            while (p < end && xml::isSpace(*p))
                ++p;
            if (p >= end)
                xml::malformed(part, "ends too early");
            if (*p == '>')
                break;
            if (*p == '/') {
                if (p + 1 >= end || p[1] != '>')
                    xml::malformed(part, "a tag is not closed");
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
        if (!empty && fragment)
            fragment->deepest = std::max(fragment->deepest, static_cast<long long>(openStarts.size())
                                                                - static_cast<long long>(fragment->closedBefore.size()));
        if (!empty && openStarts.size() >= kMaxXmlDepth)
            xml::malformed(part, "its elements nest more than 256 levels deep");
        h.start(ns, local);
        if (empty) {
            h.end(ns, local);
        } else {
            openStarts.push_back(openNames.size());
            openNames.append(name);
        }
    };

    std::size_t at = 0;
    refill(0);
    for (;;) {
        if (first && filled - at >= 3) {
            if (std::memcmp(buf.data() + at, "\xEF\xBB\xBF", 3) == 0)
                at += 3;
            first = false;
        }
        if (at == filled) {
            if (!refill(at))
                break;
            at = 0;
            if (filled == 0)
                break;
            continue;
        }
        const char* const p = buf.data() + at;
        const char* const end = buf.data() + filled;
        if (*p != '<') {
            const char* lt = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
            if (lt) {
                deliverText(std::string_view(p, static_cast<std::size_t>(lt - p)));
                at = static_cast<std::size_t>(lt - buf.data());
                continue;
            }
            const std::size_t n = done ? static_cast<std::size_t>(end - p) : xml::safeTextCut(p, static_cast<std::size_t>(end - p));
            deliverText(std::string_view(p, n));
            at += n;
            if (!refill(at))
                break;
            at = 0;
            continue;
        }
        const char* const close = xml::markupEnd(p, end);
        if (static_cast<std::size_t>((close ? close : end) - p) > kMaxMarkupBytes)
            xml::malformed(part, "a tag is longer than 32 MB");
        if (!close) {
            if (!refill(at)) {
                if (!fragment)
                    xml::malformed(part, "ends too early");
                cut = true;
                break;
            }
            at = 0;
            continue;
        }
        markup(p, close);
        at = static_cast<std::size_t>(close - buf.data());
    }
    if (fragment) {
        fragment->elements = elements;
        fragment->complete = !cut;
        fragment->open.clear();
        for (std::size_t k = 0; k < openStarts.size(); ++k)
            fragment->open.emplace_back(std::string_view(openNames).substr(
                openStarts[k], (k + 1 < openStarts.size() ? openStarts[k + 1] : openNames.size()) - openStarts[k]));
        return;
    }
    if (!openEmpty() || elements == 0)
        xml::malformed(part, "ends too early");
}

template <class Handler>
void parseXmlFragment(std::string_view bytes, Handler& h, const char* part, xml::Fragment& fragment)
{
    xml::MemorySource source{bytes.data(), bytes.size()};
    parseXmlUtf8(source, h, part, &fragment);
}

// Parses XML held whole in memory.
template <class Handler>
void parseXml(const std::vector<unsigned char>& bytes, Handler& h, const char* part)
{
    xml::MemorySource source{reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    parseXml(source, h, part);
}

}  // namespace io::wb
