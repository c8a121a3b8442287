/*
 * Turns the raw bytes of a delimited text into a DataTable. The bytes are decoded once, then a
 * sample of the text is split with the candidate delimiters, and the field counts and numeric
 * lines found there settle the delimiter, header line and decimal mark where the options leave
 * them open. A second pass with a new Scanner reads from the start and stores the cells. Scanner
 * failures are thrown as small structs holding a line number: sampling absorbs them, while the
 * second pass turns them into an IoError naming the file.
 */
#include "io/delimited.h"

#include "core/numbers.h"

#include "io/ioerror.h"
#include "io/loaders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace io {

namespace {

// The candidates in the order a tie between them is settled.
constexpr Delimiter kCandidates[] = {Delimiter::Tab, Delimiter::Semicolon, Delimiter::Comma,
                                     Delimiter::Pipe, Delimiter::Blanks};
// Detection looks at this many records, or at the records within this many bytes.
constexpr std::size_t kSampleRecords = 1000;
// Compared with where a record starts, so the last sampled record may run past it.
constexpr std::size_t kSampleBytes = std::size_t{4} << 20;
// A record of exactly this many fields passes; one more throws TooManyFields.
constexpr int kMaxColumns = 65536;
// Ragged lines past this many are counted and summed up in one closing warning: 8 of them give
// five warnings and "and 3 more".
constexpr std::size_t kMaxWarnings = 5;

// Holds the line of the opening quote, which lies below the record's first line when an earlier
// quoted field contained line breaks.
struct UnclosedQuote {
    std::size_t line;
};
// Holds the line where the record starts, as TooManyFields does.
struct LongLine {
    std::size_t line;
};
struct TooManyFields {
    std::size_t line;
};

enum class Kind { Data, Blank, Comment };

// Blank and Comment records have no fields. The views in fields point into the decoded text or the
// scanner's scratch buffer, so they are good only until the next call of next().
struct Record {
    Kind kind = Kind::Data;
    std::size_t line = 0;  // where it starts, from 1
    std::size_t begin = 0; // its text, line end left out
    std::size_t end = 0;
    std::vector<std::string_view> fields;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Splits decoded text into records one after the other.
class Scanner {
public:
    // quotes false: a double quote is text like any other (detection's
    // second look at a text whose quote is never closed).
    Scanner(std::string_view text, Delimiter delimiter, bool quotes = true)
        : text_(text), blanks_(delimiter == Delimiter::Blanks), quotes_(quotes)
    {
        // Line ends stop an unquoted field whatever the delimiter; with Delimiter::None nothing
        // else does, so each data record is one field.
        stop_.fill(false);
        stop_[static_cast<unsigned char>('\n')] = true;
        stop_[static_cast<unsigned char>('\r')] = true;
        switch (delimiter) {
        case Delimiter::Tab: stop_['\t'] = true; break;
        case Delimiter::Semicolon: stop_[';'] = true; break;
        case Delimiter::Comma: stop_[','] = true; break;
        case Delimiter::Pipe: stop_['|'] = true; break;
        case Delimiter::Blanks: stop_[' '] = stop_['\t'] = true; break;
        case Delimiter::None: break;
        }
    }

    // Between calls this is the offset where the next record starts; sample() checks it against
    // its byte limit.
    std::size_t position() const { return pos_; }

    // The next record; false at the end of the text. Throws UnclosedQuote,
    // LongLine, TooManyFields.
    bool next(Record& r)
    {
        const std::size_t n = text_.size();
        const char* t = text_.data();
        // A line end that closes the text adds no empty record: "a\n" gives one.
        if (pos_ >= n)
            return false;
        r.line = line_;
        r.begin = pos_;
        r.fields.clear();
        std::size_t q = pos_;
        // Tabs are skipped here even when they are the delimiter, so a line of tabs alone counts
        // as blank, not as a row of empty cells.
        while (q < n && isBlank(t[q]))
            ++q;
        if (q >= n || t[q] == '\n' || t[q] == '\r') {
            r.kind = Kind::Blank;
            r.end = q;
            endLine(q);
            return true;
        }
        // Only the first non-blank character of a record can start a comment: "1,#2" is data.
        // Quotes inside a comment mean nothing.
        if (t[q] == '#') {
            r.kind = Kind::Comment;
            const void* lf = std::memchr(t + q, '\n', n - q);
            const void* cr = std::memchr(t + q, '\r', n - q);
            // The nearer of the two line ends closes the comment; with neither, it runs to the end
            // of the text.
            std::size_t e = n;
            if (lf)
                e = static_cast<std::size_t>(static_cast<const char*>(lf) - t);
            if (cr)
                e = std::min(e, static_cast<std::size_t>(static_cast<const char*>(cr) - t));
            r.end = e;
            checkLength(r);
            endLine(e);
            return true;
        }
        r.kind = Kind::Data;
        refs_.clear();
        scratch_.clear();
        // With blanks as delimiter, indentation must not make an empty first field. With the
        // others the field starts at the line's very beginning, so a leading comma does give an
        // empty first field.
        std::size_t i = blanks_ ? q : pos_;
        for (;;) {
            // Spaces before an opening quote are passed over, but k is only a probe: an unquoted
            // field still starts at i and keeps its leading spaces.
            std::size_t k = i;
            while (!blanks_ && k < n && t[k] == ' ')
                ++k;
            if (quotes_ && k < n && t[k] == '"') {
                // Taken before countBreaks moves line_ on.
                const std::size_t opened = line_;
                const std::size_t offset = scratch_.size();
                ++k;
                // Each round copies the text up to the next quote. For "a""b" the first round
                // appends a, sees a doubled quote and appends one; the second appends b and ends
                // the field, leaving a"b in scratch_. Delimiters and line ends inside the quotes
                // are plain text.
                for (;;) {
                    const void* found = std::memchr(t + k, '"', n - k);
                    if (!found)
                        throw UnclosedQuote{opened};
                    const auto close = static_cast<std::size_t>(static_cast<const char*>(found) - t);
                    // Keeps line_ in step with the lines of the file although the record goes on.
                    countBreaks(k, close);
                    scratch_.append(t + k, close - k);
                    if (close + 1 < n && t[close + 1] == '"') {
                        scratch_.push_back('"');
                        k = close + 2;
                        continue;
                    }
                    k = close + 1;
                    break;
                }
                // Text after the closing quote, up to the delimiter, is kept
                // as written (blanks before the delimiter dropped).
                std::size_t e = k;
                while (e < n && !stop_[static_cast<unsigned char>(t[e])])
                    ++e;
                std::size_t last = e;
                while (last > k && t[last - 1] == ' ')
                    --last;
                scratch_.append(t + k, last - k);
                refs_.push_back({offset, scratch_.size() - offset, true});
                i = e;
            } else {
                // Unquoted text is referenced where it stands, without a copy. A quote further
                // inside, as in 5"x, is an ordinary character.
                const std::size_t s = i;
                while (i < n && !stop_[static_cast<unsigned char>(t[i])])
                    ++i;
                refs_.push_back({s, i - s, false});
            }
            // Tested after each field, so a runaway line stops at the limit instead of filling
            // refs_.
            if (refs_.size() > static_cast<std::size_t>(kMaxColumns))
                throw TooManyFields{r.line};
            if (i >= n || t[i] == '\n' || t[i] == '\r')
                break;
            // A run of blanks is one delimiter, and a run before the line end adds no field: "1  2
            // " has two fields.
            if (blanks_) {
                while (i < n && isBlank(t[i]))
                    ++i;
                if (i >= n || t[i] == '\n' || t[i] == '\r')
                    break;
            } else {
                // Stepping over a delimiter always begins another field, so "a,b," has three, the
                // last one empty.
                ++i;
            }
        }
        r.end = i;
        checkLength(r);
        // The views are made only now: appending a later quoted field may reallocate scratch_,
        // which would leave earlier views dangling.
        for (const Ref& ref : refs_) {
            if (ref.length > DataTable::kMaxCellBytes)
                throw LongLine{r.line};
            r.fields.emplace_back(ref.scratch ? scratch_.data() + ref.offset : t + ref.offset, ref.length);
        }
        endLine(i);
        return true;
    }

private:
    // Position of a field as offset and length, in scratch_ when scratch is set and in text_
    // otherwise. Offsets stay right when scratch_ grows.
    struct Ref {
        std::size_t offset;
        std::size_t length;
        bool scratch;
    };

    // Bounds the raw record as a whole, with its quotes, delimiters and inner line breaks, so many
    // short fields can exceed it together.
    void checkLength(const Record& r) const
    {
        if (r.end - r.begin > DataTable::kMaxCellBytes)
            throw LongLine{r.line};
    }
    // Moves past the line end at i (if any) to the next record.
    void endLine(std::size_t i)
    {
        const std::size_t n = text_.size();
        // CR LF is taken as one line end, and so is a CR or LF alone. Leaving the LF behind would
        // produce an extra blank record and shift the line numbers.
        if (i < n && text_[i] == '\r') {
            ++i;
            if (i < n && text_[i] == '\n')
                ++i;
        } else if (i < n && text_[i] == '\n') {
            ++i;
        }
        ++line_;
        pos_ = i;
    }
    // Counts the line breaks in text [from, to) (inside a quoted field).
    void countBreaks(std::size_t from, std::size_t to)
    {
        for (std::size_t k = from; k < to; ++k) {
            const char c = text_[k];
            // A CR followed by LF is left for the LF to count, so the pair adds one line.
            if (c == '\n' || (c == '\r' && (k + 1 >= text_.size() || text_[k + 1] != '\n')))
                ++line_;
        }
    }

    // A view: the text must outlive the scanner and the records read from it.
    std::string_view text_;
    bool blanks_;
    bool quotes_;
    // One flag for each byte value, hence the casts to unsigned char where text bytes index it.
    std::array<bool, 256> stop_{};
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::vector<Ref> refs_;
    // Quoted fields of the current data record, unescaped and back to back; emptied when the next
    // data record begins.
    std::string scratch_;
};

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// What detection keeps of a record.
struct Info {
    std::size_t line;
    int count;
    bool numeric;       // every field a number or empty, one at least a number
    bool commaDecimal;  // a number among them has a decimal comma
};

// Empty fields neither make a record numeric nor prevent it, but a record of empty fields alone is
// not numeric. commaDecimal can be set beside a text field, as in "kg;1,5", so its users test
// numeric as well.
Info infoOf(const Record& r)
{
    Info info{r.line, static_cast<int>(r.fields.size()), false, false};
    bool any = false;
    bool all = true;
    for (std::string_view f : r.fields) {
        f = trimmed(f);
        if (f.empty())
            continue;
        if (core::parseNumber(f)) {
            any = true;
            if (f.find(',') != std::string_view::npos)
                info.commaDecimal = true;
        } else {
            all = false;
        }
    }
    info.numeric = any && all;
    return info;
}

struct Candidate {
    Delimiter delimiter;
    std::vector<Info> records;  // data records of the sample
    bool unclosed = false;
    bool complete = false;     // the sample reached the end of the text
    std::size_t longLine = 0;  // a line too long for a cell stopped the sample
    // Stays 0 when no record had a usable field count.
    int mode = 0;   // the field count most records have
    int score = 0;  // how many have it
    bool valid = false;
};

// Splits the start of the text with one delimiter and rates the result. The second round runs only
// after an unclosed quote, from the beginning and without quotes. Records gathered before an
// overlong line or one with too many fields are kept and rated.
Candidate sample(std::string_view text, Delimiter d)
{
    Candidate c{d, {}};
    // A quote never closed: the split is judged with quotes as plain text,
    // and the reading proper reports the quote.
    for (bool quotes : {true, false}) {
        Scanner scanner(text, d, quotes);
        Record r;
        c.records.clear();
        try {
            // next() runs only while both limits leave room, so more turns false at the real end
            // of the text alone; a sample cut by a limit stays incomplete.
            bool more = true;
            while (c.records.size() < kSampleRecords && scanner.position() < kSampleBytes &&
                   (more = scanner.next(r)))
                if (r.kind == Kind::Data)
                    c.records.push_back(infoOf(r));
            c.complete = !more;
        } catch (const UnclosedQuote&) {
            c.unclosed = true;
            continue;
        } catch (const LongLine& e) {
            c.longLine = e.line;
        } catch (const TooManyFields&) {
        }
        break;
    }
    // A line of one field says nothing for a delimiter, so it is left out unless the candidate is
    // None.
    std::map<int, int> counts;
    for (const Info& i : c.records)
        if (i.count >= 2 || d == Delimiter::None)
            ++counts[i.count];
    // The map runs from small counts to large, and >= lets the later one win a tie: three lines of
    // 2 fields and three of 4 give mode 4.
    for (const auto& [count, times] : counts)
        if (times >= c.score) {
            c.mode = count;
            c.score = times;
        }
    if (d == Delimiter::None) {
        // Undivided lines pass as a one-column table only if at least one of them is numeric.
        c.valid = c.records.size() >= 2 &&
                  std::any_of(c.records.begin(), c.records.end(), [](const Info& i) { return i.numeric; });
        return c;
    }
    // Two lines at least share the count, and from the first of them on they
    // are at least half the lines.
    if (c.score >= 2) {
        // Title lines above the table do not count against the split. With 10 records, the first
        // match at index 4 and a score of 3, 2 * 3 >= 10 - 4 holds. The search ends because mode
        // was taken from these same records.
        std::size_t first = 0;
        while (c.records[first].count != c.mode)
            ++first;
        c.valid = 2 * static_cast<std::size_t>(c.score) >= c.records.size() - first;
    }
    return c;
}

struct Layout {
    int header = -1;  // index into the records, -1: none
    // May equal the number of records when the header is the last one, so check it before
    // indexing.
    int data = 0;
};

// Finds where the numbers begin and looks for the header directly above; a table without such a
// start is taken as text with its first full-width record as header.
Layout layoutOf(const Candidate& c)
{
    const std::vector<Info>& rs = c.records;
    const int n = static_cast<int>(rs.size());
    for (int i = 0; i < n; ++i) {
        // The following record must be numeric too, unless there is none. This keeps a row such as
        // 2020;2021 above a row of names from being taken for data.
        if (!rs[i].numeric || rs[i].count != c.mode || (i + 1 < n && !rs[i + 1].numeric))
            continue;
        Layout l{-1, i};
        // The header may differ in width from the data, but a single field above several columns
        // is a title: with mode 3, a line of 2 fields becomes the header and a line of 1 does not.
        if (i > 0 && !rs[i - 1].numeric && (rs[i - 1].count == c.mode || rs[i - 1].count >= 2 || c.mode == 1))
            l.header = i - 1;
        return l;
    }
    for (int i = 0; i < n; ++i)
        if (rs[i].count == c.mode)
            return Layout{i, i + 1};
    // Reached when no record has mode fields, for example when a delimiter given in the options
    // splits nothing and mode is 0.
    return Layout{-1, 0};
}

// Would the comma split decimal numbers apart? Yes when the lines read with
// another delimiter (or as one field) hold numbers with a decimal comma and
// the comma does not split their header into the columns it makes.
bool commaSplitsNumbers(const Candidate& comma, const std::vector<Candidate>& others)
{
    for (const Candidate& o : others) {
        if (!o.valid)
            continue;
        const Layout l = layoutOf(o);
        bool decimals = false;
        for (std::size_t i = static_cast<std::size_t>(l.data); i < o.records.size(); ++i)
            decimals = decimals || (o.records[i].numeric && o.records[i].commaDecimal);
        if (!decimals)
            continue;
        if (l.header < 0)
            return true;
        // The header is looked up by line number because the two samples can differ in their
        // record indexes: a quote that opens a field for one delimiter may be plain text for
        // another.
        const std::size_t headerLine = o.records[static_cast<std::size_t>(l.header)].line;
        const auto h = std::find_if(comma.records.begin(), comma.records.end(),
                                    [&](const Info& i) { return i.line == headerLine; });
        if (h == comma.records.end() || h->count != comma.mode)
            return true;
    }
    return false;
}

std::string named(const QString& fileName)
{
    return fileName.isEmpty() ? std::string("the text") : displayName(fileName);
}

// Expects decoded text, where the zero bytes of UTF-16 are gone. A zero character anywhere decides
// at once; other control characters are counted in the first 64 KiB and must exceed one percent,
// so 656 of 65536 bytes are enough and 655 are not.
bool looksBinary(std::string_view text)
{
    if (std::memchr(text.data(), '\0', text.size()))
        return true;
    const std::size_t n = std::min<std::size_t>(text.size(), 1 << 16);
    std::size_t controls = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
            ++controls;
    }
    return controls * 100 > n;
}

}  // namespace

const char* encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf16LE: return "UTF-16 LE";
    case TextEncoding::Utf16BE: return "UTF-16 BE";
    case TextEncoding::Cp1251: return "Windows-1251";
    }
    return "";
}

// delimiterFromText compares its input with these words, so changing one changes what it accepts.
const char* delimiterName(Delimiter delimiter)
{
    switch (delimiter) {
    case Delimiter::Tab: return "tab";
    case Delimiter::Semicolon: return "semicolon";
    case Delimiter::Comma: return "comma";
    case Delimiter::Pipe: return "pipe";
    case Delimiter::Blanks: return "blanks";
    case Delimiter::None: return "none";
    }
    return "";
}

std::optional<Delimiter> delimiterFromText(const std::string& text)
{
    // A tab may also be written as a backslash and a t.
    if (text == "\t" || text == "\\t")
        return Delimiter::Tab;
    if (text == ";")
        return Delimiter::Semicolon;
    if (text == ",")
        return Delimiter::Comma;
    if (text == "|")
        return Delimiter::Pipe;
    // A single space selects Blanks, which splits at runs of spaces and tabs alike.
    if (text == " ")
        return Delimiter::Blanks;
    for (Delimiter d : {Delimiter::Tab, Delimiter::Semicolon, Delimiter::Comma, Delimiter::Pipe,
                        Delimiter::Blanks, Delimiter::None})
        if (QString::fromStdString(text).compare(QLatin1String(delimiterName(d)), Qt::CaseInsensitive) == 0)
            return d;
    return std::nullopt;
}

std::optional<TextEncoding> encodingFromText(const std::string& text)
{
    const QString word = QString::fromStdString(text).toLower();
    if (word == QLatin1String("utf-8") || word == QLatin1String("utf8"))
        return TextEncoding::Utf8;
    // Without a stated byte order little endian is assumed; parseDelimited corrects it when the
    // text starts with the other mark.
    if (word == QLatin1String("utf-16") || word == QLatin1String("utf16") || word == QLatin1String("utf-16le"))
        return TextEncoding::Utf16LE;
    if (word == QLatin1String("utf-16be"))
        return TextEncoding::Utf16BE;
    if (word == QLatin1String("cp1251") || word == QLatin1String("windows-1251"))
        return TextEncoding::Cp1251;
    return std::nullopt;
}

DelimitedResult parseDelimited(std::string bytes, const DelimitedOptions& options, const QString& fileName)
{
    const std::string name = named(fileName);
    if (bytes.empty())
        throw IoError(name + " is empty");
    DelimitedResult result;
    // Looked up before the bytes are moved into the decoder.
    result.byteOrderMark = hasByteOrderMark(bytes);
    TextEncoding encoding = options.encoding ? *options.encoding : detectEncoding(bytes);
    // A byte order mark overrules the order that was asked for or detected: FF FE selects little
    // endian, FE FF big endian. It does not turn another encoding into UTF-16.
    if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
            static_cast<unsigned char>(bytes[1]) == 0xFE)
            encoding = TextEncoding::Utf16LE;
        else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                 static_cast<unsigned char>(bytes[1]) == 0xFF)
            encoding = TextEncoding::Utf16BE;
    }
    result.encoding = encoding;
    const std::string text = decodeText(std::move(bytes), encoding);
    // Drops whatever the move left, so the raw bytes do not stay in memory beside the decoded text
    // and the table.
    bytes = std::string();
    if (looksBinary(text))
        throw IoError(name + " is not a text file: it holds binary data");

    // Detection over the first records.
    std::vector<Candidate> candidates;
    // When the caller says numbers use a decimal comma, the comma is not tried as a delimiter; it
    // is sampled later only if the options name it.
    for (Delimiter d : kCandidates)
        if (!(d == Delimiter::Comma && options.decimalMark == ','))
            candidates.push_back(sample(text, d));
    candidates.push_back(sample(text, Delimiter::None));
    // Refers into the vector, so it must not be used after the push_back below, which may move the
    // elements.
    const Candidate& plain = candidates.back();
    if (plain.records.empty())
        throw IoError(name + " holds no data: only blank or comment lines");
    // A sample with an unclosed quote is let through, so that the quote can be reported rather
    // than the number of lines.
    if (plain.records.size() == 1 && !plain.unclosed) {
        // One record in the sample is one line in the file only when the
        // sample got to the end: else the next line is too long to sample.
        if (plain.longLine)
            throw IoError(name + ": line " + std::to_string(plain.longLine) + " is longer than 16 MiB");
        if (plain.complete)
            throw IoError(name + " holds a single line: a table needs at least two");
        throw IoError(name + ": its second line starts more than 4 MiB into the file, too far to tell how "
                             "the table is laid out");
    }

    const Candidate* chosen = nullptr;
    if (options.delimiter) {
        // A delimiter from the options is taken even if its sample is not valid.
        for (const Candidate& c : candidates)
            if (c.delimiter == *options.delimiter)
                chosen = &c;
        if (!chosen) {
            candidates.push_back(sample(text, *options.delimiter));
            chosen = &candidates.back();
        }
    } else {
        std::vector<const Candidate*> order;
        for (const Candidate& c : candidates)
            if (c.valid && c.delimiter != Delimiter::None)
                order.push_back(&c);
        // Most matching lines first. The sort is stable, so equal scores keep the order of
        // kCandidates: tab and comma at 40 lines each leave tab ahead.
        std::stable_sort(order.begin(), order.end(),
                         [](const Candidate* a, const Candidate* b) { return a->score > b->score; });
        for (const Candidate* c : order) {
            if (c->delimiter == Delimiter::Comma) {
                // The undivided candidate is among the others, so a single column of decimals can
                // rule out the comma too.
                std::vector<Candidate> others;
                for (const Candidate& o : candidates)
                    if (o.delimiter != Delimiter::Comma)
                        others.push_back(o);
                if (commaSplitsNumbers(*c, others))
                    continue;
            }
            chosen = c;
            break;
        }
        if (!chosen && plain.valid)
            chosen = &plain;
        if (!chosen) {
            // With no valid split, an unclosed quote is the likelier cause. Choosing such a
            // candidate lets the full read meet the quote and name its line.
            for (const Candidate& c : candidates)
                if (c.unclosed)
                    chosen = &c;
            if (!chosen)
                throw IoError(name + " has no common split: its lines do not have the same number of "
                                     "fields by tab, semicolon, comma, pipe or blanks");
        }
    }
    result.delimiter = chosen->delimiter;
    const Layout layout = layoutOf(*chosen);
    const std::vector<Info>& rs = chosen->records;

    // Header and first data line, as line numbers.
    std::size_t headerLine = 0;
    std::size_t firstData = 0;
    if (options.headerLine) {
        headerLine = static_cast<std::size_t>(std::max(0, *options.headerLine));
        firstData = headerLine + 1;
    } else if (options.firstDataLine) {
        firstData = static_cast<std::size_t>(std::max(1, *options.firstDataLine));
        for (const Info& i : rs)
            if (i.line < firstData)
                headerLine = i.numeric ? 0 : i.line;
    } else {
        if (layout.header >= 0)
            headerLine = rs[static_cast<std::size_t>(layout.header)].line;
        // When the header is the last sampled record, the data index lies past the end and the
        // line after it is used.
        firstData = static_cast<std::size_t>(layout.data) < rs.size()
                        ? rs[static_cast<std::size_t>(layout.data)].line
                        : (rs.empty() ? 1 : rs.back().line + 1);
    }
    if (options.firstDataLine)
        firstData = static_cast<std::size_t>(std::max(1, *options.firstDataLine));

    // The decimal mark the numbers of the data use.
    result.decimalMark = options.decimalMark ? *options.decimalMark : '.';
    // One numeric data line with a decimal comma in the sample is enough. The mark is only
    // reported; the cells keep their text as written.
    if (!options.decimalMark)
        for (const Info& i : rs)
            if (i.line >= firstData && i.numeric && i.commaDecimal)
                result.decimalMark = ',';

    // The whole text with the chosen delimiter.
    DataTable& table = result.table;
    // The usual width, not a limit: longer lines widen the table while it is read. The mode can be
    // 0 for a delimiter given in the options, hence the minimum.
    const int width = std::max(1, chosen->mode);
    // An estimate for reserve: LF covers CR LF files as well, and CR is counted only if there is
    // no LF. The added one is for a last line without a line end.
    std::size_t lineEnds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (lineEnds == 0)
        lineEnds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
    std::size_t expected = lineEnds + 1;
    if (options.maxRows)
        expected = std::min(expected, options.maxRows + 1);
    // With a row limit the text's size says little about what will be stored, so no bytes are
    // reserved. Otherwise 600 bytes over 3 columns give 200 each.
    const std::size_t perColumn = options.maxRows ? 0 : text.size() / static_cast<std::size_t>(width);
    for (int col = 0; col < width; ++col)
        table.reserve(col, expected, perColumn);

    // Owned copies, since the views in r.fields end with the next record and the header is written
    // last, when the number of columns is known.
    std::vector<std::string> header;
    bool headerSeen = false;
    int columns = width;
    // Row 0 is kept for the headers.
    int row = 1;
    std::size_t ragged = 0;
    std::size_t headerCount = 0;
    Scanner scanner(text, chosen->delimiter);
    Record r;
    try {
        while (scanner.next(r)) {
            if (r.kind == Kind::Blank)
                continue;
            // The raw line goes into the notes. Comments are sorted out before the header test, so
            // a comment on the header's line cannot become the header.
            if (r.kind == Kind::Comment || (r.line < firstData && r.line != headerLine)) {
                result.notes.emplace_back(text.data() + r.begin, r.end - r.begin);
                continue;
            }
            if (r.line == headerLine && !headerSeen) {
                headerSeen = true;
                for (std::string_view f : r.fields)
                    header.emplace_back(f);
                headerCount = header.size();
                columns = std::max(columns, static_cast<int>(header.size()));
                continue;
            }
            // Tested only when another data line is at hand, so a file with exactly maxRows lines
            // is not marked as truncated. A limit of 0 means none.
            if (options.maxRows && static_cast<std::size_t>(result.dataRows) >= options.maxRows) {
                result.truncated = true;
                break;
            }
            // Stops before ++row would overflow an int.
            if (row == DataTable::kMaxIndex)
                throw IoError(name + ": too many lines for a table");
            if (result.dataRows == 0)
                result.firstDataLine = static_cast<int>(r.line);
            const int count = static_cast<int>(r.fields.size());
            for (int col = 0; col < count; ++col)
                table.setCell(col, row, r.fields[static_cast<std::size_t>(col)]);
            // A ragged line is stored all the same: its missing cells stay empty, and its extra
            // ones widen the table.
            const std::size_t expectedCount = headerSeen ? headerCount : static_cast<std::size_t>(width);
            if (r.fields.size() != expectedCount) {
                if (ragged < kMaxWarnings)
                    result.warnings.push_back("line " + std::to_string(r.line) + " has " +
                                              std::to_string(count) + " field(s), " +
                                              (headerSeen ? "the header " : "most lines ") +
                                              std::to_string(expectedCount));
                ++ragged;
            }
            columns = std::max(columns, count);
            ++row;
            ++result.dataRows;
        }
    } catch (const UnclosedQuote& e) {
        throw IoError(name + ": the quote opened on line " + std::to_string(e.line) + " is never closed");
    } catch (const LongLine& e) {
        throw IoError(name + ": line " + std::to_string(e.line) + " is longer than 16 MiB");
    } catch (const TooManyFields& e) {
        throw IoError(name + ": line " + std::to_string(e.line) + " has more than " +
                      std::to_string(kMaxColumns) + " fields");
    }
    if (options.headerLine && *options.headerLine > 0 && !headerSeen)
        throw IoError(name + ": line " + std::to_string(*options.headerLine) +
                      " cannot be the header: it is blank, a comment or past the end of the file");
    if (ragged > kMaxWarnings)
        result.warnings.push_back("and " + std::to_string(ragged - kMaxWarnings) +
                                  " more line(s) with another number of fields");
    // Without any data, the line where it was expected to start is reported.
    if (!result.dataRows)
        result.firstDataLine = static_cast<int>(firstData);
    result.headerLine = headerSeen ? static_cast<int>(headerLine) : 0;
    table.setColCount(columns);
    // row is one past the last filled row and so already the count with the header row: three data
    // lines leave it at 4.
    table.setRowCount(row);
    for (int col = 0; col < columns; ++col) {
        const std::string_view h =
            static_cast<std::size_t>(col) < header.size() ? std::string_view(header[static_cast<std::size_t>(col)])
                                                          : std::string_view();
        // Blank or missing names are numbered from 1, so column index 2 becomes "Column 3".
        // Trimming serves the test only; other names keep their spaces.
        table.setCell(col, 0, trimmed(h).empty() ? "Column " + std::to_string(col + 1) : std::string(h));
    }
    table.squeeze();
    return result;
}

DelimitedResult readDelimited(const QString& fileName, const DelimitedOptions& options)
{
    return parseDelimited(readFileBytes(fileName), options, fileName);
}

void LoadDelimitedFile(DataTable& grid, const QString& fileName)
{
    // The table is built apart and moved in at the end, so a failed read leaves grid as it was.
    // Notes and warnings are dropped here.
    DelimitedResult r = readDelimited(fileName);
    grid = std::move(r.table);
}

}  // namespace io
