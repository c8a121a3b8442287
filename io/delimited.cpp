#include "io/delimited.h"

#include "core/numbers.h"

#include "core/parallel.h"

#include "io/ioerror.h"
#include "io/loaders.h"
#include "io/numbertext.h"

#include <QFile>

#include <uchardet/uchardet.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace io {

namespace {

// The candidates in the order a tie between them is settled.
constexpr Delimiter kCandidates[] = {Delimiter::Tab,  Delimiter::Semicolon, Delimiter::Comma,
                                     Delimiter::Pipe, Delimiter::Blanks,    Delimiter::None};
// Detection looks at this many records, or at the records within this many bytes.
constexpr std::size_t kSampleRecords = 1000;
constexpr std::size_t kSampleBytes = std::size_t{4} << 20;
constexpr int kMaxColumns = DelimitedError::kMaxFields;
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

    std::size_t position() const { return pos_; }
    // The line the next record starts on, from 1.
    std::size_t line() const { return line_; }
    // Goes on from byte pos, which starts line `line`.
    void seek(std::size_t pos, std::size_t line)
    {
        pos_ = pos;
        line_ = line;
    }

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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ---------------------------------------------------------------------------
// The type of a cell, as detection sees it.

enum class Cls : std::uint8_t {
    Empty,
    Plain,      // a number with no separator: 12, -3e5
    DecDot,     // a number with a decimal point: 1.5
    DecComma,   // a number with a decimal comma: 1,5
    AmbComma,   // 1,000: a decimal comma or a thousands comma
    AmbDot,     // 1.000: a decimal point or a thousands point
    ThouComma,  // 1,234,567 or 1,234.5: a number only with a thousands comma
    ThouDot,    // 1.234.567 or 1.234,5: a number only with a thousands point
    Text,
};

bool isNum(Cls c) { return c != Cls::Empty && c != Cls::Text; }

// sign, 1 to 3 digits (not starting with 0), one or more groups of sep and
// three digits, then optionally `other` and digits.
bool groupingForm(std::string_view f, char sep, char other)
{
    std::size_t i = 0;
    const std::size_t n = f.size();
    if (i < n && (f[i] == '+' || f[i] == '-'))
        ++i;
    const std::size_t lead = i;
    while (i < n && isDigit(f[i]))
        ++i;
    if (i - lead < 1 || i - lead > 3 || f[lead] == '0')
        return false;
    int groups = 0;
    while (i < n && f[i] == sep) {
        if (i + 4 > n || !isDigit(f[i + 1]) || !isDigit(f[i + 2]) || !isDigit(f[i + 3]))
            return false;
        i += 4;
        ++groups;
    }
    if (groups == 0 || (i < n && isDigit(f[i])))
        return false;
    if (i < n && f[i] == other) {
        const std::size_t digits = ++i;
        while (i < n && isDigit(f[i]))
            ++i;
        if (i == digits)
            return false;
    }
    return i == n;
}

Cls classify(std::string_view f)
{
    f = trimmed(f);
    if (f.empty())
        return Cls::Empty;
    const char c = f.front();
    if (!isDigit(c) && c != '+' && c != '-' && c != '.' && c != ',')
        return Cls::Text;
    if (core::isNumber(f)) {
        if (f.find(',') != std::string_view::npos)
            return groupingForm(f, ',', '.') ? Cls::AmbComma : Cls::DecComma;
        if (f.find('.') != std::string_view::npos)
            return groupingForm(f, '.', ',') ? Cls::AmbDot : Cls::DecDot;
        return Cls::Plain;
    }
    if (groupingForm(f, ',', '.'))
        return Cls::ThouComma;
    if (groupingForm(f, '.', ','))
        return Cls::ThouDot;
    return Cls::Text;
}

// The cell without its thousands separator when it is written with one
// (keeping the blanks around it), else the cell itself.
std::string_view withoutThousands(std::string_view cell, char thousands, std::string& buffer)
{
    if (!thousands || std::memchr(cell.data(), thousands, cell.size()) == nullptr)
        return cell;
    const std::string_view t = trimmed(cell);
    if (!groupingForm(t, thousands, thousands == ',' ? '.' : ','))
        return cell;
    buffer.clear();
    buffer.append(cell.data(), static_cast<std::size_t>(t.data() - cell.data()));
    for (char ch : t)
        if (ch != thousands)
            buffer.push_back(ch);
    buffer.append(t.data() + t.size(), static_cast<std::size_t>(cell.data() + cell.size() - (t.data() + t.size())));
    return buffer;
}

// What instruments and spreadsheets write where a value is missing or odd:
// such a cell in a numeric column does not make its row a header.
bool oddValue(std::string_view cell)
{
    cell = trimmed(cell);
    if (cell.empty() || cell.size() > 9)
        return false;
    if (cell.find_first_not_of("-*?#/.") == std::string_view::npos)
        return true;
    std::string lower;
    for (char c : cell)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    static const char* const words[] = {"nan", "-nan", "na", "n/a", "#n/a", "null", "none", "nil", "inf", "-inf", "+inf",
                                        "infinity", "ovl", "-ovl", "ovf", "over", "overload", "overflow", "under",
                                        "err", "error", "#value!", "#div/0!", "#ref!", "#num!", "invalid", "x"};
    for (const char* w : words)
        if (lower == w)
            return true;
    return false;
}

// A unit as a line of units under the names writes it: in brackets or
// parentheses ("[s]", "(mV)"), or a unit's usual symbol.
bool unitLike(std::string_view cell)
{
    cell = trimmed(cell);
    if (cell.size() >= 3 && ((cell.front() == '[' && cell.back() == ']') || (cell.front() == '(' && cell.back() == ')') ||
                             (cell.front() == '{' && cell.back() == '}')))
        return true;
    static const char* const units[] = {
        "s", "ms", "us", "\xC2\xB5s", "ns", "min", "h", "V", "mV", "uV", "\xC2\xB5V", "kV", "A", "mA", "uA", "\xC2\xB5" "A", "nA",
        "pA", "W", "mW", "kW", "Hz", "kHz", "MHz", "\xC2\xB0" "C", "degC", "K", "%", "Pa", "kPa", "MPa", "hPa", "bar", "mbar",
        "m", "mm", "cm", "km", "um", "nm", "g", "mg", "kg", "N", "J", "Ohm", "\xCE\xA9", "dB", "dBm", "m/s", "m/s2", "rpm", "ppm",
        "lux", "lx", "mol", "mM", "M", "C", "F", "uF", "nF", "pF", "Wh", "kWh", "mAh", "Ah", "deg", "rad", "-"};
    for (const char* u : units)
        if (cell == u)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Samples: the first records of the text split by one delimiter.

struct SampleRow {
    std::size_t line = 0;
    bool comment = false;
    int count = 0;           // fields (of a comment: of its text after '#')
    std::uint32_t first = 0;  // its cells' types in Sample::cls
    std::string label;        // its first field when it ends in ':', trimmed
    bool stamp = false;       // a field of it is a date or a clock time
};

struct Sample {
    Delimiter delimiter = Delimiter::None;
    bool quotes = true;
    std::size_t unclosedLine = 0;  // a quote never closed with quotes on: line
    std::size_t longLine = 0;      // a line too long for a cell stopped the sample
    std::size_t tooManyFields = 0;  // a line of more fields than columns stopped it
    bool complete = false;         // the sample reached the end of the text
    std::vector<SampleRow> rows;   // data and comment records, blank lines left out
    std::vector<Cls> cls;
    std::vector<bool> odd;  // per cell: a text that marks a missing or odd value
    std::vector<bool> unit; // per cell: a unit ("[s]", "(V)", "mA")
    std::vector<int> data;  // indexes of the data rows in rows
};

// A comment's text without its '#' marks and the blanks around them.
std::string_view commentText(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    while (i < line.size() && line[i] == '#')
        ++i;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    return line.substr(i);
}

// The fields of a comment's text split by the delimiter; false when they
// cannot be (a quote never closed).
bool splitComment(std::string_view text, Delimiter d, bool quotes, std::vector<std::string>* fields,
                  std::vector<Cls>* types)
{
    if (trimmed(text).empty())
        return false;
    Scanner scanner(text, d, quotes);
    Record r;
    try {
        if (!scanner.next(r) || r.kind != Kind::Data)
            return false;
    } catch (const UnclosedQuote&) {
        return false;
    } catch (const LongLine&) {
        return false;
    } catch (const TooManyFields&) {
        return false;
    }
    for (std::string_view f : r.fields) {
        if (fields)
            fields->emplace_back(f);
        if (types)
            types->push_back(classify(f));
    }
    return true;
}

// A date or a clock time as loggers write them in their metadata
// ("2020-01-01", "01.02.2020", "12:00:00"): digits and separators only, with
// a colon or two separators. Numbers ("-1.5") are told apart before this.
bool stampLike(std::string_view cell)
{
    const std::string_view t = trimmed(cell);
    int digits = 0, separators = 0, colons = 0;
    for (char c : t) {
        if (isDigit(c))
            ++digits;
        else if (c == ':')
            ++colons;
        else if (c == '-' || c == '/' || c == '.')
            ++separators;
        else
            return false;
    }
    return digits >= 2 && (colons > 0 || separators >= 2);
}

std::string labelOf(std::string_view first)
{
    const std::string_view t = trimmed(first);
    return t.size() >= 2 && t.back() == ':' ? std::string(t) : std::string();
}

Sample sample(std::string_view text, Delimiter d)
{
    Sample s;
    s.delimiter = d;
    for (bool quotes : {true, false}) {
        s.quotes = quotes;
        s.rows.clear();
        s.cls.clear();
        s.odd.clear();
        s.unit.clear();
        Scanner scanner(text, d, quotes);
        Record r;
        try {
            bool more = true;
            while (s.rows.size() < kSampleRecords && scanner.position() < kSampleBytes && (more = scanner.next(r))) {
                if (r.kind == Kind::Blank)
                    continue;
                SampleRow row;
                row.line = r.line;
                row.first = static_cast<std::uint32_t>(s.cls.size());
                if (r.kind == Kind::Comment) {
                    row.comment = true;
                    const std::size_t before = s.cls.size();
                    std::vector<std::string> fields;
                    if (splitComment(commentText(text.substr(r.begin, r.end - r.begin)), d, quotes, &fields, &s.cls)) {
                        row.count = static_cast<int>(s.cls.size() - before);
                        row.label = labelOf(fields.front());
                        for (std::size_t j = 0; j < fields.size(); ++j)
                            row.stamp = row.stamp || (s.cls[before + j] == Cls::Text && stampLike(fields[j]));
                    }
                    s.odd.resize(s.cls.size(), false);
                    s.unit.resize(s.cls.size(), false);
                } else {
                    row.count = static_cast<int>(r.fields.size());
                    for (std::string_view f : r.fields) {
                        s.cls.push_back(classify(f));
                        s.odd.push_back(s.cls.back() == Cls::Text && oddValue(f));
                        s.unit.push_back(s.cls.back() == Cls::Text && unitLike(f));
                        row.stamp = row.stamp || (s.cls.back() == Cls::Text && stampLike(f));
                    }
                    if (!r.fields.empty())
                        row.label = labelOf(r.fields.front());
                    s.data.push_back(static_cast<int>(s.rows.size()));
                }
                s.rows.push_back(std::move(row));
            }
            s.complete = !more;
        } catch (const UnclosedQuote& e) {
            // Judged again with quotes as plain text; this layout is refused
            // with the quote's line if it is the one chosen.
            s.unclosedLine = e.line;
            s.data.clear();
            continue;
        } catch (const LongLine& e) {
            s.longLine = e.line;
        } catch (const TooManyFields& e) {
            s.tooManyFields = e.line;
        }
        break;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Layouts: a delimiter, a field count, a header and a first data row, scored
// by how well they explain the sample.

struct Layout {
    Delimiter delimiter = Delimiter::None;
    bool quotes = true;
    bool valid = false;
    int width = 1;          // the field count of the data rows
    int header = -1;        // index into the sample's rows, -1: none
    bool headerComment = false;
    int firstData = 0;      // index into the sample's data rows
    double score = 0;
    int fitting = 0;        // data rows with the layout's field count
    int dataRows = 0;       // data rows of the sample from firstData on
    int numericColumns = 0;
    bool allText = false;   // no numeric column: the header taken by convention
    std::size_t unitsLine = 0;  // a line of units below the header, a note
    int decimalCommaRows = 0;  // data rows holding a number with a comma in it
    std::string headerWhy;
};

struct ColumnTypes {
    std::vector<bool> numeric;
    int numericCount = 0;
};

ColumnTypes typesOf(const Sample& s, std::size_t from)
{
    std::vector<int> nums, texts;
    for (std::size_t k = from; k < s.data.size(); ++k) {
        const SampleRow& row = s.rows[static_cast<std::size_t>(s.data[k])];
        if (static_cast<std::size_t>(row.count) > nums.size()) {
            nums.resize(static_cast<std::size_t>(row.count));
            texts.resize(static_cast<std::size_t>(row.count));
        }
        for (int j = 0; j < row.count; ++j) {
            const Cls c = s.cls[row.first + static_cast<std::uint32_t>(j)];
            if (isNum(c))
                ++nums[static_cast<std::size_t>(j)];
            else if (c == Cls::Text)
                ++texts[static_cast<std::size_t>(j)];
        }
    }
    ColumnTypes t;
    t.numeric.resize(nums.size());
    for (std::size_t j = 0; j < nums.size(); ++j) {
        t.numeric[j] = nums[j] > 0 && nums[j] >= texts[j];
        t.numericCount += t.numeric[j];
    }
    return t;
}

// How a row's cells meet the column types: texts and numbers in numeric columns.
struct HeaderLook {
    int textInNumeric = 0;
    int oddInNumeric = 0;  // of those texts, marks of a missing or odd value
    int numberInNumeric = 0;
    int texts = 0;
    int numbers = 0;
};


HeaderLook lookOf(const Sample& s, const SampleRow& row, const ColumnTypes& t, int skip = 0)
{
    HeaderLook h;
    for (int j = skip; j < row.count; ++j) {
        const Cls c = s.cls[row.first + static_cast<std::uint32_t>(j)];
        const std::size_t col = static_cast<std::size_t>(j - skip);
        const bool numeric = col < t.numeric.size() && t.numeric[col];
        if (c == Cls::Text) {
            ++h.texts;
            h.textInNumeric += numeric;
            h.oddInNumeric += numeric && s.odd[row.first + static_cast<std::uint32_t>(j)];
        } else if (isNum(c)) {
            ++h.numbers;
            h.numberInNumeric += numeric;
        }
    }
    return h;
}

// A header of the layout's field count: a name above a numeric column (a
// text that is no mark of a missing or odd value: "Time,1,2,3" names its
// channels by numbers, "0,OVL" is data), or, with no numeric column, any row
// of texts.
bool headerLike(const HeaderLook& h, const ColumnTypes& t)
{
    if (t.numericCount == 0)
        return h.texts > 0 && h.numbers == 0;
    return h.textInNumeric - h.oddInNumeric > 0;
}

// A header line of another field count than the data: no number above a
// numeric column at all, and at least half as many names as columns.
bool headerLikeOtherCount(const HeaderLook& h, const ColumnTypes& t, int count, int width)
{
    if (count < 2 && width > 1)
        return false;
    if (2 * count < width)
        return false;
    if (t.numericCount == 0)
        return h.texts > 0 && h.numbers == 0;
    return h.textInNumeric > 0 && h.numberInNumeric == 0;
}

double cellScore(Cls c, bool numeric)
{
    if (c == Cls::Empty)
        return 0;
    if (numeric)
        return isNum(c) ? 2.0 : -1.0;
    return c == Cls::Text ? 0.25 : 0.0;
}

// Scores data rows [from, end) of the sample against the layout's width and
// column types; counts what the decisions tell.
void scoreRows(const Sample& s, std::size_t from, const ColumnTypes& t, Layout& l)
{
    l.score = 0;
    l.fitting = 0;
    l.dataRows = 0;
    l.decimalCommaRows = 0;
    for (std::size_t k = from; k < s.data.size(); ++k) {
        const SampleRow& row = s.rows[static_cast<std::size_t>(s.data[k])];
        ++l.dataRows;
        bool comma = false;
        for (int j = 0; j < row.count; ++j) {
            const Cls c = s.cls[row.first + static_cast<std::uint32_t>(j)];
            comma = comma || c == Cls::DecComma || c == Cls::AmbComma;
        }
        l.decimalCommaRows += comma;
        if (row.count != l.width) {
            l.score -= 1.0;
            continue;
        }
        ++l.fitting;
        for (int j = 0; j < row.count; ++j)
            l.score += cellScore(s.cls[row.first + static_cast<std::uint32_t>(j)],
                                 static_cast<std::size_t>(j) < t.numeric.size() && t.numeric[static_cast<std::size_t>(j)]);
    }
}

// A line of units: w cells, every one it has a unit (at least one).
bool unitsRow(const Sample& s, const SampleRow& row, int w)
{
    if (row.comment || row.count != w)
        return false;
    int units = 0;
    for (int j = 0; j < row.count; ++j) {
        const std::uint32_t k = row.first + static_cast<std::uint32_t>(j);
        if (s.cls[k] == Cls::Empty)
            continue;
        if (!s.unit[k])
            return false;
        ++units;
    }
    return units > 0;
}

// A line of metadata rather than names: a date or a clock time in it, or a
// "key: value" line whose label would name the first column ("Date:
// 2020-01-01" above two columns); skip is 1 where the label stands before
// the names ("Data:   y   x").
bool metadataRow(const SampleRow& row, int skip)
{
    return row.stamp || (skip == 0 && !row.label.empty());
}

// The layout of width w whose data starts at the sample's data row `start`:
// is that row the header, or the line above it, or none?
Layout layoutAt(const Sample& s, int w, std::size_t start)
{
    Layout l;
    l.delimiter = s.delimiter;
    l.quotes = s.quotes;
    l.width = w;
    const SampleRow& first = s.rows[static_cast<std::size_t>(s.data[start])];
    const ColumnTypes below = typesOf(s, start + 1 < s.data.size() ? start + 1 : start);
    if (first.count == w && start + 1 < s.data.size() && !metadataRow(first, 0) &&
        headerLike(lookOf(s, first, below), below)) {
        l.header = s.data[start];
        std::size_t from = start + 1;
        l.headerWhy = below.numericCount ? "its cells are text where the columns below hold numbers"
                                         : "every column holds text, and the first line is taken as the names";
        // A line of units right below the names is a note, not data.
        if (below.numericCount > 0 && from + 1 < s.data.size() &&
            unitsRow(s, s.rows[static_cast<std::size_t>(s.data[from])], w)) {
            l.unitsLine = s.rows[static_cast<std::size_t>(s.data[from])].line;
            l.headerWhy += "; the line below it holds the units";
            ++from;
        }
        l.firstData = static_cast<int>(from);
        l.allText = below.numericCount == 0;
        scoreRows(s, from, below, l);
        l.score += lookOf(s, first, below).texts;
        l.numericColumns = below.numericCount;
    } else {
        const ColumnTypes t = typesOf(s, start);
        l.firstData = static_cast<int>(start);
        l.numericColumns = t.numericCount;
        scoreRows(s, start, t, l);
        const int above = s.data[start] - 1;
        if (above >= 0) {
            const SampleRow& row = s.rows[static_cast<std::size_t>(above)];
            // A label such as "Data:" before the names is not a name.
            const int skip = row.count == w + 1 && !row.label.empty() ? 1 : 0;
            const HeaderLook h = lookOf(s, row, t, skip);
            if (metadataRow(row, skip)) {
                // A note above the data, not its names.
            } else if (row.comment) {
                if (row.count - skip == w && headerLike(h, t) && h.numberInNumeric == 0) {
                    l.header = above;
                    l.headerComment = true;
                    l.headerWhy = "the last comment line above the data has a name for every column";
                    l.score += h.texts;
                }
            } else if (row.count - skip == w && headerLike(h, t)) {
                l.header = above;
                l.headerWhy = "its cells are text where the columns below hold numbers";
                l.score += h.texts;
            } else if (t.numericCount > 0 && headerLikeOtherCount(h, t, row.count - skip, w)) {
                l.header = above;
                l.headerWhy = "its cells are text where the columns below hold numbers";
            }
        }
        if (l.header < 0 && t.numericCount > 0)
            l.headerWhy = "the first data line holds numbers where the lines below do";
    }
    // Names above a line of units: the names are the header, the units a note.
    if (l.header > 0 && !l.headerComment && l.unitsLine == 0 &&
        unitsRow(s, s.rows[static_cast<std::size_t>(l.header)], w)) {
        const SampleRow& units = s.rows[static_cast<std::size_t>(l.header)];
        const SampleRow& names = s.rows[static_cast<std::size_t>(l.header - 1)];
        const ColumnTypes t = typesOf(s, static_cast<std::size_t>(l.firstData));
        const HeaderLook h = lookOf(s, names, t);
        if (!names.comment && names.count == w && h.numbers == 0 && headerLike(h, t)) {
            l.header -= 1;
            l.unitsLine = units.line;
            l.headerWhy += "; the line below it holds the units";
        }
    }
    const bool enoughColumns = w >= 2 || s.delimiter == Delimiter::None;
    const bool numeric = s.delimiter != Delimiter::None || l.numericColumns > 0;
    // One data row is a table only below its header with nothing else around.
    const bool rows = l.dataRows >= 2 || (l.dataRows == 1 && l.header >= 0 && (s.complete || s.longLine));
    l.valid = enoughColumns && numeric && rows && 2 * l.fitting >= l.dataRows;
    return l;
}

// The best layout of one sample, over the field counts its data rows have
// and the rows where runs of each count begin.
Layout bestLayout(const Sample& s)
{
    Layout best;
    if (s.data.empty())
        return best;
    std::map<int, int> often;
    for (int k : s.data)
        ++often[s.rows[static_cast<std::size_t>(k)].count];
    std::vector<std::pair<int, int>> counts(often.begin(), often.end());
    std::stable_sort(counts.begin(), counts.end(), [](auto a, auto b) { return a.second > b.second; });
    if (counts.size() > 12)
        counts.resize(12);
    const std::size_t n = s.data.size();
    auto countAt = [&](std::size_t k) { return s.rows[static_cast<std::size_t>(s.data[k])].count; };
    auto numericRow = [&](std::size_t k) {
        const SampleRow& row = s.rows[static_cast<std::size_t>(s.data[k])];
        bool any = false;
        for (int j = 0; j < row.count; ++j) {
            const Cls c = s.cls[row.first + static_cast<std::uint32_t>(j)];
            if (c == Cls::Text)
                return false;
            any = any || isNum(c);
        }
        return any;
    };
    for (const auto& [w, times] : counts) {
        if (w < 1 || (w < 2 && s.delimiter != Delimiter::None))
            continue;
        std::set<std::size_t> starts;
        std::size_t runStart = 0, runLength = 0, bestStart = 0, bestLength = 0;
        bool firstSeen = false, numericSeen = false;
        for (std::size_t k = 0; k < n; ++k) {
            if (countAt(k) != w) {
                runLength = 0;
                continue;
            }
            if (!firstSeen) {
                starts.insert(k);
                firstSeen = true;
            }
            if (runLength == 0)
                runStart = k;
            ++runLength;
            if (runLength > bestLength) {
                bestLength = runLength;
                bestStart = runStart;
            }
            if (!numericSeen && numericRow(k) && (k + 1 == n || (countAt(k + 1) == w && numericRow(k + 1)))) {
                numericSeen = true;
                starts.insert(k);
                if (k > 0 && countAt(k - 1) == w)
                    starts.insert(k - 1);
            }
        }
        starts.insert(bestStart);
        for (std::size_t start : starts) {
            const Layout l = layoutAt(s, w, start);
            if (l.valid && (!best.valid || l.score > best.score))
                best = l;
        }
    }
    return best;
}

// The layout a caller's header line or first data line asks for, with the
// sample's width for the data from there on.
Layout fixedLayout(const Sample& s, const DelimitedOptions& options)
{
    Layout l;
    l.delimiter = s.delimiter;
    l.quotes = s.quotes;
    std::size_t firstData = 0;
    if (options.headerLine)
        firstData = static_cast<std::size_t>(std::max(0, *options.headerLine)) + 1;
    if (options.firstDataLine)
        firstData = static_cast<std::size_t>(std::max(1, *options.firstDataLine));
    std::size_t from = 0;
    while (from < s.data.size() && s.rows[static_cast<std::size_t>(s.data[from])].line < firstData)
        ++from;
    std::map<int, int> often;
    for (std::size_t k = from; k < s.data.size(); ++k)
        ++often[s.rows[static_cast<std::size_t>(s.data[k])].count];
    int times = 0;
    for (const auto& [count, t] : often)
        if (t >= times) {
            l.width = count;
            times = t;
        }
    l.width = std::max(1, l.width);
    const ColumnTypes t = typesOf(s, from);
    l.firstData = static_cast<int>(from);
    l.numericColumns = t.numericCount;
    scoreRows(s, from, t, l);
    if (options.headerLine)
        for (std::size_t k = 0; k < s.rows.size(); ++k)
            if (s.rows[k].line == static_cast<std::size_t>(*options.headerLine)) {
                l.header = static_cast<int>(k);
                l.headerComment = s.rows[k].comment;
            }
    l.valid = l.dataRows > 0 || s.complete;
    return l;
}

// ---------------------------------------------------------------------------
// The decimal mark and the thousands separator, from the numbers of the data.

struct Marks {
    char decimal = '.';
    char thousands = 0;
    bool undecided = false;  // only cells like "1,000": read with a decimal comma
    std::size_t dot = 0, comma = 0, ambComma = 0, ambDot = 0, thouComma = 0, thouDot = 0;
};

Marks marksOf(const Sample& s, std::size_t from, const std::optional<char>& given)
{
    Marks m;
    for (std::size_t k = from; k < s.data.size(); ++k) {
        const SampleRow& row = s.rows[static_cast<std::size_t>(s.data[k])];
        for (int j = 0; j < row.count; ++j)
            switch (s.cls[row.first + static_cast<std::uint32_t>(j)]) {
            case Cls::DecDot: ++m.dot; break;
            case Cls::DecComma: ++m.comma; break;
            case Cls::AmbComma: ++m.ambComma; break;
            case Cls::AmbDot: ++m.ambDot; break;
            case Cls::ThouComma: ++m.thouComma; break;
            case Cls::ThouDot: ++m.thouDot; break;
            default: break;
            }
    }
    const std::size_t dotEvidence = m.dot + m.thouComma;
    const std::size_t commaEvidence = m.comma + m.thouDot;
    if (given) {
        m.decimal = *given;
    } else if (commaEvidence > dotEvidence) {
        m.decimal = ',';
    } else if (dotEvidence > commaEvidence) {
        m.decimal = '.';
    } else if (m.ambComma > 0 && s.delimiter != Delimiter::Comma) {
        // "1,000" and no other decimal: a decimal comma as the toolset reads
        // it, said as a choice that could not be made.
        m.decimal = ',';
        m.undecided = true;
    }
    if (m.decimal == '.' && m.thouComma + m.ambComma > 0)
        m.thousands = ',';
    else if (m.decimal == ',' && m.thouDot + m.ambDot > 0)
        m.thousands = '.';
    return m;
}

std::string named(const QString& fileName)
{
    return fileName.isEmpty() ? std::string("the text") : displayName(fileName);
}

// ---------------------------------------------------------------------------
// Encodings.

bool startsWith(const std::string& s, std::string_view prefix)
{
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// UTF-16 without a byte-order mark: most pairs of the first bytes hold one
// zero byte, on the same side.
std::optional<TextEncoding> utf16ByZeros(const std::string& bytes)
{
    const std::size_t n = std::min<std::size_t>(bytes.size(), 4096) & ~std::size_t{1};
    std::size_t low = 0, high = 0, pairs = 0;
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const bool a = bytes[i] == 0, b = bytes[i + 1] == 0;
        if (a && b)
            continue;
        ++pairs;
        low += b && !a;
        high += a && !b;
    }
    if (pairs < 4)
        return std::nullopt;
    if (low * 10 >= pairs * 7)
        return TextEncoding::Utf16LE;
    if (high * 10 >= pairs * 7)
        return TextEncoding::Utf16BE;
    return std::nullopt;
}

struct CharsetName {
    const char* name;
    TextEncoding encoding;
};
constexpr CharsetName kCharsets[] = {
    {"WINDOWS-1251", TextEncoding::Cp1251}, {"WINDOWS-1252", TextEncoding::Cp1252},
    {"ISO-8859-1", TextEncoding::Latin1},   {"ISO-8859-15", TextEncoding::Latin9},
    {"WINDOWS-1250", TextEncoding::Cp1250}, {"ISO-8859-2", TextEncoding::Latin2},
    {"WINDOWS-1253", TextEncoding::Cp1253}, {"ISO-8859-7", TextEncoding::Cp1253},
    {"WINDOWS-1254", TextEncoding::Cp1254}, {"ISO-8859-9", TextEncoding::Cp1254},
    {"WINDOWS-1257", TextEncoding::Cp1257}, {"ISO-8859-13", TextEncoding::Cp1257},
    {"KOI8-R", TextEncoding::Koi8R},        {"KOI8-U", TextEncoding::Koi8U},
    {"IBM866", TextEncoding::Cp866},        {"CP866", TextEncoding::Cp866},
    {"ISO-8859-5", TextEncoding::Iso8859_5}, {"MAC-CYRILLIC", TextEncoding::Cp1251},
    {"SHIFT_JIS", TextEncoding::ShiftJis},  {"EUC-JP", TextEncoding::EucJp},
    {"GB18030", TextEncoding::Gb18030},     {"BIG5", TextEncoding::Big5},
    {"EUC-KR", TextEncoding::EucKr},        {"UHC", TextEncoding::EucKr},
    {"EUC-TW", TextEncoding::Big5},         {"MACINTOSH", TextEncoding::MacRoman},
};

// The likeliest 8-bit or multi-byte encoding of bytes that are not UTF-8, by
// uchardet; why says how it was found.
TextEncoding guessCharset(const std::string& bytes, std::string& why)
{
    std::string found;
    if (uchardet_t detector = uchardet_new()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), std::size_t{1} << 20);
        if (uchardet_handle_data(detector, bytes.data(), n) == 0) {
            uchardet_data_end(detector);
            if (const char* name = uchardet_get_charset(detector))
                found = name;
        }
        uchardet_delete(detector);
    }
    for (char& c : found)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const CharsetName& c : kCharsets)
        if (found == c.name) {
            TextEncoding e = c.encoding;
            // Latin-1 has no characters at 0x80-0x9F; text with such bytes
            // is Windows-1252, which puts the euro sign and quotes there.
            if (e == TextEncoding::Latin1 &&
                std::any_of(bytes.begin(), bytes.end(),
                            [](char ch) { return static_cast<unsigned char>(ch) >= 0x80 && static_cast<unsigned char>(ch) < 0xA0; }))
                e = TextEncoding::Cp1252;
            why = "not UTF-8; uchardet finds " + found + " likeliest";
            return e;
        }
    why = found.empty() ? "not UTF-8, and uchardet cannot tell: Windows-1251, the toolset's 8-bit encoding"
                        : "not UTF-8; uchardet finds " + found + ", which is not read here: Windows-1251, the "
                          "toolset's 8-bit encoding";
    return TextEncoding::Cp1251;
}

// Drops runs of NUL bytes that start a line or end one (a logger's padding
// after its last row or after a power loss); returns how many. NULs inside a
// line are kept (the text is then binary).
std::size_t dropNulPadding(std::string& text, std::size_t& firstLine)
{
    const char* data = text.data();
    const void* found = std::memchr(data, '\0', text.size());
    if (!found)
        return 0;
    std::size_t out = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    std::size_t i = out;
    std::size_t dropped = 0;
    firstLine = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] != '\0') {
            text[out++] = text[i++];
            continue;
        }
        std::size_t e = i;
        while (e < n && text[e] == '\0')
            ++e;
        const bool atStart = out == 0 || text[out - 1] == '\n' || text[out - 1] == '\r';
        const bool atEnd = e == n || text[e] == '\n' || text[e] == '\r';
        if (atStart || atEnd) {
            if (!firstLine)
                firstLine = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(out), '\n'));
            dropped += e - i;
        } else {
            for (std::size_t k = i; k < e; ++k)
                text[out++] = '\0';
        }
        i = e;
    }
    text.resize(out);
    return dropped;
}

// The share of control characters in the first bytes: binary data.
bool controlHeavy(std::string_view text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), 1 << 16);
    std::size_t controls = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
            ++controls;
    }
    return controls * 100 > n;
}

std::string quoted(std::string_view s)
{
    std::string out = "\"";
    std::size_t cut = std::min<std::size_t>(s.size(), 40);
    // Cut at a character's start, so that the note stays UTF-8.
    while (cut < s.size() && cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    out.append(s.substr(0, cut));
    if (cut < s.size())
        out += "...";
    return out + "\"";
}

// ---------------------------------------------------------------------------
// Reading the whole text with the chosen layout.

std::size_t blockBytesSet = 0;
// A block: half a megabyte. Each reading thread holds one of a file's at a
// time, so the blocks in flight are a small part of the table's memory.
constexpr std::size_t kBlockBytes = std::size_t{1} << 19;
// Files from this size on are read from their mapping.
constexpr std::size_t kMappedBytes = std::size_t{1} << 20;
// Bytes of a mapped file checked before detection (up to a line's end): what
// it samples. A longer line past them would be refused as long in any encoding.
constexpr std::size_t kCheckedFirst = kSampleBytes;

struct Fill {
    Delimiter delimiter = Delimiter::None;
    bool quotes = true;
    std::size_t headerLine = 0;
    std::size_t firstData = 1;
    int width = 1;
    char thousands = 0;
    std::size_t maxRows = 0;
    std::vector<bool> numeric;  // the columns whose numbers are kept as read
    char decimal = '.';
};

// A mapped file that turns out not to be plain UTF-8 text (a NUL byte, bytes
// that are no UTF-8) is read again through its bytes.
struct NotPlainUtf8 {};

// One block of data rows read on its own thread: first its sizes, then its cells.
struct Block {
    std::size_t begin = 0, end = 0;  // bytes of the text
    std::size_t lines = 0;           // lines it spans
    std::size_t rows = 0;
    std::vector<std::size_t> bytes;  // per column
    std::vector<std::string> notes;  // comment lines
    std::vector<std::pair<std::size_t, int>> ragged;          // line (in the block, from 1), fields
    std::size_t raggedCount = 0;
    int error = 0;  // 1 long line, 2 too many fields, 3 quote never closed
    std::size_t errorLine = 0;
    bool quote = false;     // holds a double quote
    bool counted = false;   // its lines only counted in the first reading
    bool wider = false;     // it has a line of more fields than the table's columns
    bool notUtf8 = false;   // holds a NUL byte or bytes that are no UTF-8
    // Per held column: the form of every row when they share one, and the
    // texts kept (row in the block, text).
    std::vector<std::uint8_t> sameForm;
    std::vector<bool> wroteForms;  // per held column: it wrote each row's form
    std::vector<std::vector<std::pair<std::size_t, std::string>>> kept;
    // Where its cells go.
    std::size_t firstRow = 0;
    std::size_t firstLine = 0;
    std::vector<std::size_t> at;
};

// The first reading of a block of LF lines without quotes: its lines, and
// its rows (lines that are neither blank nor a comment).
void countLines(std::string_view part, Block& b)
{
    const std::size_t n = part.size();
    std::size_t p = 0;
    while (p < n) {
        std::size_t q = p;
        while (q < n && isBlank(part[q]))
            ++q;
        std::size_t e = part.find('\n', q);
        if (e == std::string_view::npos)
            e = n;
        ++b.lines;
        b.rows += q < e && part[q] != '#';
        p = e + 1;
    }
}

// Where the text comes from.
struct Source {
    bool mapped = false;        // a file's mapping (see readText)
    int file = -1;              // the file, open for reading its blocks
    std::size_t offset = 0;     // where the text starts in it (after a byte-order mark)
    bool checkUtf8 = false;     // its bytes are still to be checked as UTF-8
    std::size_t validated = 0;  // bytes already checked (no NUL, UTF-8)
};

// Reads bytes [at, at + size) of the file; false when it cannot.
bool readAt(int file, char* to, std::size_t size, std::size_t at)
{
    while (size > 0) {
        const ssize_t got = ::pread(file, to, size, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        at += static_cast<std::size_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void readText(std::string_view text, const DelimitedOptions& options, const std::string& name, Source& source,
              DelimitedResult& result);

}  // namespace

void setDelimitedBlockBytes(std::size_t bytes) { blockBytesSet = bytes; }

const char* encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf16LE: return "UTF-16 LE";
    case TextEncoding::Utf16BE: return "UTF-16 BE";
    case TextEncoding::Cp1251: return "Windows-1251";
    case TextEncoding::Cp1252: return "Windows-1252";
    case TextEncoding::Latin1: return "Latin-1";
    case TextEncoding::Latin9: return "Latin-9";
    case TextEncoding::Cp1250: return "Windows-1250";
    case TextEncoding::Latin2: return "Latin-2";
    case TextEncoding::Cp1253: return "Windows-1253";
    case TextEncoding::Cp1254: return "Windows-1254";
    case TextEncoding::Cp1257: return "Windows-1257";
    case TextEncoding::Koi8R: return "KOI8-R";
    case TextEncoding::Koi8U: return "KOI8-U";
    case TextEncoding::Cp866: return "CP866";
    case TextEncoding::Iso8859_5: return "ISO-8859-5";
    case TextEncoding::MacRoman: return "Mac Roman";
    case TextEncoding::ShiftJis: return "Shift JIS";
    case TextEncoding::EucJp: return "EUC-JP";
    case TextEncoding::Gb18030: return "GB18030";
    case TextEncoding::Big5: return "Big5";
    case TextEncoding::EucKr: return "EUC-KR";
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
    if (word == QLatin1String("utf-16") || word == QLatin1String("utf16") || word == QLatin1String("utf-16le"))
        return TextEncoding::Utf16LE;
    if (word == QLatin1String("utf-16be"))
        return TextEncoding::Utf16BE;
    if (word == QLatin1String("cp1251") || word == QLatin1String("windows-1251"))
        return TextEncoding::Cp1251;
    if (word == QLatin1String("cp1252"))
        return TextEncoding::Cp1252;
    if (word == QLatin1String("latin1") || word == QLatin1String("iso-8859-1"))
        return TextEncoding::Latin1;
    for (TextEncoding e : allTextEncodings())
        if (word == QString::fromUtf8(encodingName(e)).toLower() || word == QString::fromUtf8(converterName(e)).toLower())
            return e;
    return std::nullopt;
}

DelimitedResult parseDelimited(std::string bytes, const DelimitedOptions& options, const QString& fileName)
{
    const std::string name = named(fileName);
    if (bytes.empty())
        throw DelimitedError(DelimitedError::Kind::Empty, name, 0, 0, name + " is empty");
    DelimitedResult result;
    result.byteOrderMark = hasByteOrderMark(bytes);

    // The encoding, and the bytes as UTF-8 text.
    std::string why;
    TextEncoding encoding = TextEncoding::Utf8;
    if (options.encoding) {
        encoding = *options.encoding;
        why = "as asked";
    } else if (startsWith(bytes, "\xEF\xBB\xBF")) {
        why = "its byte-order mark";
    } else if (startsWith(bytes, "\xFF\xFE")) {
        encoding = TextEncoding::Utf16LE;
        why = "its byte-order mark";
    } else if (startsWith(bytes, "\xFE\xFF")) {
        encoding = TextEncoding::Utf16BE;
        why = "its byte-order mark";
    } else if (const std::optional<TextEncoding> utf16 = utf16ByZeros(bytes)) {
        encoding = *utf16;
        why = "every other byte is zero";
    }
    if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        if (startsWith(bytes, "\xFF\xFE"))
            encoding = TextEncoding::Utf16LE;
        else if (startsWith(bytes, "\xFE\xFF"))
            encoding = TextEncoding::Utf16BE;
    }
    const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
    std::size_t padding = 0, paddingLine = 0;
    // NUL padding goes before the encoding is told; in UTF-16 a NUL is a
    // character of its own, dropped after decoding.
    if (!utf16)
        padding = dropNulPadding(bytes, paddingLine);
    if (!utf16 && std::memchr(bytes.data(), '\0', bytes.size()))
        throw DelimitedError(DelimitedError::Kind::Binary, name, 0, 0, name + " is not a text file: it holds binary data");
    if (!utf16 && controlHeavy(bytes))
        throw DelimitedError(DelimitedError::Kind::Binary, name, 0, 0, name + " is not a text file: it holds binary data");
    if (!options.encoding && !utf16) {
        const std::string_view body = std::string_view(bytes).substr(result.byteOrderMark ? 3 : 0);
        if (result.byteOrderMark || isUtf8(body)) {
            if (why.empty())
                why = "valid UTF-8";
        } else {
            encoding = guessCharset(bytes, why);
        }
    }
    result.encoding = encoding;
    std::string text = decodeText(std::move(bytes), encoding);
    bytes = std::string();
    if (utf16) {
        padding = dropNulPadding(text, paddingLine);
        if (std::memchr(text.data(), '\0', text.size()))
            throw DelimitedError(DelimitedError::Kind::Binary, name, 0, 0,
                                 name + " is not a text file: it holds binary data");
        if (controlHeavy(text))
            throw DelimitedError(DelimitedError::Kind::Binary, name, 0, 0,
                                 name + " is not a text file: it holds binary data");
    }
    if (text.empty())
        throw DelimitedError(DelimitedError::Kind::OnlyNulBytes, name, 0, padding,
                             name + " is empty: it holds only " + std::to_string(padding) + " NUL bytes");
    result.decisions.push_back(std::string("encoding: ") + encodingName(encoding) + ", " + why);
    if (padding)
        result.notes.push_back(std::to_string(padding) + " NUL byte(s) of padding from line " +
                               std::to_string(paddingLine) + " on ignored");

    Source source;
    readText(text, options, name, source, result);
    return result;
}

namespace {

// Reads the decoded text into result: the layout, then the table. From a
// file's mapping (source.mapped), what is read in one go (detection, the
// lines above the data) comes from the mapping, whose pages then go back to
// the system, and the blocks read on several threads are read from the file
// into each thread's buffer, so that the text and the table are not held
// whole at once however the system caches the file; the bytes past
// source.validated are checked as they are read (NotPlainUtf8).
void readText(std::string_view text, const DelimitedOptions& options, const std::string& name, Source& source,
              DelimitedResult& result)
{
    // Detection over the first records: a sample for every delimiter, each
    // on a thread of its own when the text is long enough to fill them.
    std::vector<Delimiter> sampled;
    for (Delimiter d : kCandidates)
        if (!(d == Delimiter::Comma && options.decimalMark == ',') || options.delimiter == Delimiter::Comma)
            sampled.push_back(d);
    std::vector<Sample> samples(sampled.size());
    core::forEachPiece(
        sampled.size(), [&](std::size_t k) { samples[k] = sample(text, sampled[k]); },
        text.size() >= kMappedBytes ? core::kEveryCore : 1);
    const Sample* plain = &samples.back();
    if (plain->data.empty()) {
        if (plain->longLine)
            throw DelimitedError(DelimitedError::Kind::LongLine, name, plain->longLine, 0,
                                 name + ": line " + std::to_string(plain->longLine) + " is longer than 16 MiB");
        throw DelimitedError(DelimitedError::Kind::NoData, name, 0, 0,
                             name + " holds no data: only blank or comment lines");
    }
    if (plain->data.size() == 1) {
        // One record in the sample is one line in the file only when the
        // sample got to the end: else the next line is too long to sample.
        if (plain->longLine)
            throw DelimitedError(DelimitedError::Kind::LongLine, name, plain->longLine, 0,
                                 name + ": line " + std::to_string(plain->longLine) + " is longer than 16 MiB");
        if (plain->complete)
            throw DelimitedError(DelimitedError::Kind::SingleLine, name, 0, 0,
                                 name + " holds a single line: a table needs at least two");
        throw DelimitedError(DelimitedError::Kind::FarSecondLine, name, 0, 0,
                             name + ": its second line starts more than 4 MiB into the file, too far to tell how "
                                    "the table is laid out");
    }

    // The delimiter is chosen by the best layout of each; a header line or
    // first data line the caller gives then replaces that layout's own.
    const bool fixed = options.headerLine || options.firstDataLine;
    const std::size_t longLine = plain->longLine;
    std::vector<Layout> layouts;
    layouts.reserve(samples.size() + 2);
    for (const Sample& s : samples)
        layouts.push_back(bestLayout(s));
    auto sampleOf = [&](const Layout& l) -> const Sample& {
        for (const Sample& s : samples)
            if (s.delimiter == l.delimiter)
                return s;
        return samples.back();
    };

    const Layout* chosen = nullptr;
    const Layout* runnerUp = nullptr;
    if (options.delimiter) {
        for (const Layout& l : layouts)
            if (l.delimiter == *options.delimiter)
                chosen = &l;
        if (!chosen) {
            samples.push_back(sample(text, *options.delimiter));
            layouts.push_back(bestLayout(samples.back()));
            chosen = &layouts.back();
        }
        if (!chosen->valid && !fixed) {
            // What the caller asked for, read as it splits: the data from
            // the first line of the commonest field count, below its header.
            const Sample& cs = sampleOf(*chosen);
            Layout l = fixedLayout(cs, options);
            std::size_t start = 0;
            while (start < cs.data.size() && cs.rows[static_cast<std::size_t>(cs.data[start])].count != l.width)
                ++start;
            if (start < cs.data.size())
                l = layoutAt(cs, l.width, start);
            l.valid = true;
            layouts.push_back(l);
            chosen = &layouts.back();
        }
    } else {
        // Without a layout of its own that explains the text, a header line
        // or first data line the caller gives chooses among the splits.
        if (fixed && std::none_of(layouts.begin(), layouts.end(), [](const Layout& l) { return l.valid; }))
            for (Layout& l : layouts)
                l = fixedLayout(sampleOf(l), options);
        std::vector<const Layout*> order;
        for (const Layout& l : layouts)
            if (l.valid)
                order.push_back(&l);
        std::stable_sort(order.begin(), order.end(), [](const Layout* a, const Layout* b) { return a->score > b->score; });
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Layout* l = order[i];
            if (l->delimiter == Delimiter::Comma) {
                // The comma splits decimal numbers apart when another
                // reading finds a decimal comma on (nearly) every data row
                // and the comma split has no header of its width.
                bool splits = false;
                for (const Layout* o : order)
                    if (o != l && o->delimiter != Delimiter::Comma && o->dataRows > 0 &&
                        10 * o->decimalCommaRows >= 9 * o->dataRows &&
                        !(l->header >= 0 && !l->headerComment &&
                          sampleOf(*l).rows[static_cast<std::size_t>(l->header)].count == l->width))
                        splits = true;
                if (splits)
                    continue;
            }
            chosen = l;
            for (std::size_t k = i + 1; k < order.size() && !runnerUp; ++k)
                if (order[k]->delimiter != l->delimiter)
                    runnerUp = order[k];
            break;
        }
        if (!chosen) {
            if (longLine)
                throw DelimitedError(DelimitedError::Kind::LongLine, name, longLine, 0,
                                     name + ": line " + std::to_string(longLine) + " is longer than 16 MiB");
            for (const Layout& l : layouts)
                if (sampleOf(l).unclosedLine && !sampleOf(l).quotes)
                    throw DelimitedError(DelimitedError::Kind::UnclosedQuote, name, sampleOf(l).unclosedLine, 0,
                                         name + ": the quote opened on line " +
                                             std::to_string(sampleOf(l).unclosedLine) + " is never closed");
            // A split that stopped at a line of more fields than a table has
            // columns: that line is the reason, not the lack of a split.
            const Sample* wide = nullptr;
            for (const Sample& sample : samples)
                if (sample.tooManyFields && (!wide || sample.tooManyFields < wide->tooManyFields))
                    wide = &sample;
            if (wide)
                throw DelimitedError(DelimitedError::Kind::TooManyFields, name, wide->tooManyFields, 0,
                                     name + ": line " + std::to_string(wide->tooManyFields) + " has more than " +
                                         std::to_string(kMaxColumns) + " fields split by " +
                                         delimiterName(wide->delimiter) + ", more columns than a table may have");
            throw DelimitedError(DelimitedError::Kind::NoCommonSplit, name, 0, 0,
                                 name + " has no common split: its lines do not have the same number of fields by "
                                        "tab, semicolon, comma, pipe or blanks");
        }
    }
    if (fixed) {
        layouts.push_back(fixedLayout(sampleOf(*chosen), options));
        chosen = &layouts.back();
    }
    const Sample& s = sampleOf(*chosen);
    if (s.unclosedLine)
        throw DelimitedError(DelimitedError::Kind::UnclosedQuote, name, s.unclosedLine, 0,
                             name + ": the quote opened on line " + std::to_string(s.unclosedLine) + " is never closed");
    result.delimiter = chosen->delimiter;

    // Header and first data line, as line numbers.
    Fill fill;
    fill.delimiter = chosen->delimiter;
    fill.quotes = chosen->quotes;
    fill.width = std::max(1, chosen->width);
    fill.maxRows = options.maxRows;
    const std::size_t firstIndex = static_cast<std::size_t>(chosen->firstData);
    if (options.headerLine) {
        fill.headerLine = static_cast<std::size_t>(std::max(0, *options.headerLine));
        fill.firstData = fill.headerLine + 1;
    } else if (options.firstDataLine) {
        fill.firstData = static_cast<std::size_t>(std::max(1, *options.firstDataLine));
        // The last data line above is the header unless it is all numbers.
        for (const SampleRow& row : s.rows) {
            if (row.line >= fill.firstData || row.comment)
                continue;
            bool numeric = row.count > 0;
            for (int j = 0; j < row.count; ++j)
                numeric = numeric && s.cls[row.first + static_cast<std::uint32_t>(j)] != Cls::Text;
            fill.headerLine = numeric ? 0 : row.line;
        }
    } else {
        if (chosen->header >= 0)
            fill.headerLine = s.rows[static_cast<std::size_t>(chosen->header)].line;
        fill.firstData = firstIndex < s.data.size() ? s.rows[static_cast<std::size_t>(s.data[firstIndex])].line
                                                    : (s.rows.empty() ? 1 : s.rows.back().line + 1);
    }
    if (options.firstDataLine)
        fill.firstData = static_cast<std::size_t>(std::max(1, *options.firstDataLine));

    // The decimal mark and thousands separator the numbers of the data use.
    std::size_t markFrom = 0;
    while (markFrom < s.data.size() && s.rows[static_cast<std::size_t>(s.data[markFrom])].line < fill.firstData)
        ++markFrom;
    const Marks marks = marksOf(s, markFrom, options.decimalMark);
    result.decimalMark = marks.decimal;
    result.thousandsMark = marks.thousands;
    fill.thousands = marks.thousands;
    fill.numeric = typesOf(s, markFrom).numeric;
    fill.decimal = marks.decimal;

    // What was decided, and why.
    {
        std::string d = std::string("delimiter: ") + delimiterName(chosen->delimiter);
        if (options.delimiter)
            d += ", as asked";
        d += ", " + std::to_string(chosen->width) + " field(s) on " + std::to_string(chosen->fitting) + " of " +
             std::to_string(chosen->dataRows) + " sampled data lines, " + std::to_string(chosen->numericColumns) +
             " numeric column(s)";
        if (!chosen->quotes)
            d += "; double quotes read as text";
        result.decisions.push_back(d);
        std::string h = "header: ";
        if (fixed)
            h += fill.headerLine ? "line " + std::to_string(fill.headerLine) + ", as asked" : std::string("none, as asked");
        else if (fill.headerLine)
            h += "line " + std::to_string(fill.headerLine) + ", " + chosen->headerWhy;
        else
            h += "none, " + (chosen->headerWhy.empty() ? std::string("no line above the data names the columns")
                                                       : chosen->headerWhy);
        result.decisions.push_back(h);
        std::string m = std::string("decimal mark \"") + marks.decimal + "\"";
        if (options.decimalMark)
            m += ", as asked";
        else
            m += ": " + std::to_string(marks.dot) + " sampled number(s) with a decimal point, " +
                 std::to_string(marks.comma) + " with a decimal comma";
        if (marks.thousands)
            m += std::string("; thousands separator \"") + marks.thousands + "\" in " +
                 std::to_string(marks.thousands == ',' ? marks.ambComma + marks.thouComma : marks.ambDot + marks.thouDot) +
                 " sampled cell(s) such as 1" + marks.thousands + "000, read without it";
        result.decisions.push_back(m);
        if (marks.undecided)
            result.warnings.push_back("cells such as \"1,000\" may hold a thousands separator or a decimal comma, "
                                      "and no other number tells: read with a decimal comma (choose the decimal "
                                      "mark \".\" to read them as thousands)");
        // A runner-up of the same score and width splits the sample the
        // same way (a tab-separated file without blanks in its fields).
        auto sameSplit = [&](const Layout& a, const Layout& b) {
            const Sample& sa = sampleOf(a);
            const Sample& sb = sampleOf(b);
            if (a.width != b.width || a.firstData != b.firstData || sa.data.size() != sb.data.size())
                return false;
            for (std::size_t k = 0; k < sa.data.size(); ++k) {
                const SampleRow& ra = sa.rows[static_cast<std::size_t>(sa.data[k])];
                const SampleRow& rb = sb.rows[static_cast<std::size_t>(sb.data[k])];
                if (ra.line != rb.line || ra.count != rb.count ||
                    !std::equal(sa.cls.begin() + ra.first, sa.cls.begin() + ra.first + ra.count, sb.cls.begin() + rb.first))
                    return false;
            }
            return true;
        };
        const bool same = runnerUp && sameSplit(*chosen, *runnerUp);
        if (runnerUp && !same && chosen->score > 0 && runnerUp->score >= 0.9 * chosen->score)
            result.warnings.push_back(std::string("a close choice: the ") + delimiterName(runnerUp->delimiter) +
                                      " split explains the lines " +
                                      (runnerUp->score >= chosen->score ? "as well as" : "nearly as well as") + " the " +
                                      delimiterName(chosen->delimiter) + " split (" +
                                      std::to_string(static_cast<long>(std::lround(runnerUp->score))) + " against " +
                                      std::to_string(static_cast<long>(std::lround(chosen->score))) +
                                      "); choose the delimiter if the columns look wrong");
    }

    // The whole text with the chosen layout.
    DataTable& table = result.table;
    std::vector<std::string> header;
    bool headerSeen = false;
    int columns = fill.width;
    std::size_t ragged = 0;
    std::size_t headerCount = 0;
    std::size_t expectedCount = static_cast<std::size_t>(fill.width);
    bool labelDecided = false;
    auto raggedWarning = [&](std::size_t line, std::size_t count) {
        if (ragged < kMaxWarnings)
            result.warnings.push_back("line " + std::to_string(line) + " has " + std::to_string(count) +
                                      " field(s), " + (headerSeen ? "the header " : "most lines ") +
                                      std::to_string(expectedCount));
        ++ragged;
    };
    // The header's first name is a label ("Data:") when the header has one
    // name more than the first data row.
    auto decideLabel = [&](std::size_t count) {
        if (labelDecided)
            return;
        labelDecided = true;
        if (headerSeen && header.size() == count + 1 && !labelOf(header.front()).empty()) {
            result.notes.push_back("header label " + quoted(trimmed(header.front())) + " left out");
            header.erase(header.begin());
            headerCount = header.size();
            expectedCount = headerCount;
        }
    };
    auto rethrow = [&](int error, std::size_t line) {
        if (error == 1)
            throw DelimitedError(DelimitedError::Kind::LongLine, name, line, 0,
                                 name + ": line " + std::to_string(line) + " is longer than 16 MiB");
        if (error == 2)
            throw DelimitedError(DelimitedError::Kind::TooManyFields, name, line, 0,
                                 name + ": line " + std::to_string(line) + " has more than " +
                                     std::to_string(kMaxColumns) + " fields");
        throw DelimitedError(DelimitedError::Kind::UnclosedQuote, name, line, 0,
                             name + ": the quote opened on line " + std::to_string(line) + " is never closed");
    };

    // Row 0: the header's names without the blanks around them, "Column N"
    // where there is none.
    auto headerText = [&](std::size_t col) {
        const std::string_view h = col < header.size() ? std::string_view(header[col]) : std::string_view();
        return trimmed(h).empty() ? "Column " + std::to_string(col + 1) : std::string(trimmed(h));
    };

    std::string normalized;
    Scanner scanner(text, fill.delimiter, fill.quotes);
    Record r;
    std::size_t dataBegin = std::string::npos;  // where the parallel reading starts
    std::size_t dataLine = 0;
    int row = 1;
    const std::size_t blockBytes = blockBytesSet ? blockBytesSet : kBlockBytes;
    bool parallelTried = false;
    // The lines from the scanner's place on, one after another, up to where
    // the parallel reading may start.
    auto readLines = [&] {
        try {
            while (scanner.next(r)) {
                if (r.kind == Kind::Blank)
                    continue;
                if (r.line == fill.headerLine && !headerSeen) {
                    if (r.kind == Kind::Comment) {
                        std::vector<std::string> fields;
                        splitComment(commentText(std::string_view(text).substr(r.begin, r.end - r.begin)),
                                     fill.delimiter, fill.quotes, &fields, nullptr);
                        if (fields.empty())
                            throw DelimitedError(DelimitedError::Kind::HeaderCommentWithoutNames, name,
                                                 fill.headerLine, 0,
                                                 name + ": line " + std::to_string(fill.headerLine) +
                                                     " cannot be the header: it is a comment with no names");
                        header = std::move(fields);
                        result.headerIsComment = true;
                    } else {
                        for (std::string_view f : r.fields)
                            header.emplace_back(f);
                    }
                    headerSeen = true;
                    headerCount = header.size();
                    expectedCount = headerCount;
                    continue;
                }
                if (r.kind == Kind::Comment || (r.line < fill.firstData && r.line != fill.headerLine)) {
                    result.notes.emplace_back(text.data() + r.begin, r.end - r.begin);
                    continue;
                }
                decideLabel(r.fields.size());
                // A long text of data rows below its header: read on several
                // threads, each over a block of whole lines (unless a double
                // quote may carry a field over a block's edge).
                if (!parallelTried && !fill.maxRows && fill.headerLine < r.line &&
                    text.size() - r.begin > 2 * blockBytes) {
                    dataBegin = r.begin;
                    dataLine = r.line;
                    return;
                }
                if (options.maxRows && static_cast<std::size_t>(result.dataRows) >= options.maxRows) {
                    result.truncated = true;
                    return;
                }
                if (row == DataTable::kMaxIndex)
                    throw DelimitedError(DelimitedError::Kind::TooManyLines, name, r.line, 0,
                                         name + ": too many lines for a table");
                if (result.dataRows == 0)
                    result.firstDataLine = static_cast<int>(r.line);
                const int count = static_cast<int>(r.fields.size());
                for (int col = 0; col < count; ++col)
                    table.setCell(col, row,
                                  withoutThousands(r.fields[static_cast<std::size_t>(col)], fill.thousands, normalized));
                if (r.fields.size() != expectedCount)
                    raggedWarning(r.line, r.fields.size());
                columns = std::max(columns, count);
                ++row;
                ++result.dataRows;
            }
        } catch (const UnclosedQuote& e) {
            rethrow(3, e.line);
        } catch (const LongLine& e) {
            rethrow(1, e.line);
        } catch (const TooManyFields& e) {
            rethrow(2, e.line);
        }
    };
    // The pages of the mapping read go back to the system (read again from
    // the page cache when touched again). All of them: the system may have
    // mapped more around those touched.
    auto release = [&] {
        if (!source.mapped)
            return;
        static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(text.data()) & ~(page - 1);
        const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(text.data() + text.size()) + page - 1) & ~(page - 1);
        ::madvise(reinterpret_cast<void*>(a), e - a, MADV_DONTNEED);
    };
    // The bytes of a block: in place, or read from the file into buffer.
    auto bytesOf = [&](std::size_t begin, std::size_t end, std::string& buffer) -> std::string_view {
        if (source.file < 0)
            return text.substr(begin, end - begin);
        buffer.resize(end - begin);
        if (!readAt(source.file, buffer.data(), end - begin, source.offset + begin))
            throw IoError("cannot read " + name + ": " + std::strerror(errno));
        return buffer;
    };
    // A mapped file's bytes from `validated` on are checked as they are read.
    auto checkPlain = [&](std::size_t to) {
        if (!source.mapped || to <= source.validated)
            return;
        const std::string_view part = text.substr(source.validated, to - source.validated);
        if (std::memchr(part.data(), '\0', part.size()) || (source.checkUtf8 && !isUtf8(part)))
            throw NotPlainUtf8{};
        source.validated = to;
    };

    readLines();
    // Whether the blocks were read; false when one holds a double quote
    // that may carry a field over a block's edge: then they are read in one go.
    // 0 when the blocks were read; 1 when one holds a double quote that
    // may carry a field over a block's edge (then they are read in one go);
    // 2 when they are to be read again, each split twice.
    auto readBlocks = [&](bool allowCounting) -> int {
        checkPlain(dataBegin);
        release();
        // The buffers a file's blocks are read into: one for each thread at
        // work, taken and given back block by block, kept for both readings.
        std::vector<std::string> buffers;
        std::mutex buffersLock;
        auto takeBuffer = [&] {
            const std::lock_guard<std::mutex> lock(buffersLock);
            if (buffers.empty())
                return std::string();
            std::string b = std::move(buffers.back());
            buffers.pop_back();
            return b;
        };
        auto giveBack = [&](std::string&& b) {
            const std::lock_guard<std::mutex> lock(buffersLock);
            buffers.push_back(std::move(b));
        };
        // Blocks of whole lines: each cut after a line end.
        std::vector<Block> blocks;
        const std::size_t n = text.size();
        std::string window;
        for (std::size_t at = dataBegin; at < n;) {
            std::size_t cut = n;
            if (n - at > blockBytes) {
                // The first line end from `from` on: an LF, a lone CR or CR LF.
                std::size_t e = n;
                for (std::size_t from = at + blockBytes; from < n && e == n;) {
                    const std::string_view w = bytesOf(from, std::min(n, from + (std::size_t{1} << 12)), window);
                    const std::size_t k = w.find_first_of("\r\n");
                    if (k != std::string_view::npos)
                        e = from + k;
                    from += w.size();
                }
                cut = e < n ? e + 1 : n;
                if (cut < n && bytesOf(e, cut + 1, window) == "\r\n")
                    ++cut;
            }
            Block b;
            b.begin = at;
            b.end = cut;
            blocks.push_back(std::move(b));
            at = cut;
        }
        // The numeric columns most of whose cells a number and its form give
        // back (io/numbertext.h) are held as numbers; the other numeric
        // columns keep their texts and get their numbers beside them.
        const std::size_t known = std::max(static_cast<std::size_t>(columns), header.size());
        std::vector<bool> numeric(known, false), held(known, false);
        std::vector<numbertext::Form> usual(known, numbertext::kKept);
        {
            std::vector<std::vector<std::string>> cells(known);
            Scanner sc(text.substr(dataBegin, std::min(n - dataBegin, kSampleBytes)), fill.delimiter, fill.quotes);
            Record rec;
            std::string buffer;
            std::size_t sampled = 0;
            try {
                while (sampled < kSampleRecords && sc.next(rec))
                    if (rec.kind == Kind::Data) {
                        ++sampled;
                        for (std::size_t j = 0; j < rec.fields.size() && j < known; ++j)
                            cells[j].emplace_back(withoutThousands(rec.fields[j], fill.thousands, buffer));
                    }
            } catch (...) {
                // a line cut short by the sample's end
            }
            for (std::size_t c = 0; c < known && c < fill.numeric.size(); ++c) {
                if (!fill.numeric[c])
                    continue;
                numeric[c] = true;
                const std::vector<std::string_view> views(cells[c].begin(), cells[c].end());
                const numbertext::Usual u = numbertext::usualForm(views, fill.decimal);
                held[c] = !views.empty() && u.givenBack >= 0.9;
                usual[c] = u.form;
            }
        }
        // Every column held, one character between fields: a block without
        // a CR needs only its lines counted first (its notes and lines of
        // another field count are found in the second reading); one that has
        // a line of more fields than that makes the reading start again
        // with every block split twice.
        const bool countOnly = allowCounting && known > 0 &&
                               std::all_of(held.begin(), held.end(), [](bool h) { return h; }) &&
                               fill.delimiter != Delimiter::Blanks && fill.delimiter != Delimiter::None;
        // First reading: rows, bytes per column, notes and ragged lines; a
        // mapped file's bytes checked.
        std::atomic<bool> stop{false};
        core::forEachPiece(blocks.size(), [&](std::size_t k) {
            Block& b = blocks[k];
            if (stop)
                return;
            std::string buffer = takeBuffer();
            struct Back {
                std::string& buffer;
                decltype(giveBack)& to;
                ~Back() { to(std::move(buffer)); }
            } back{buffer, giveBack};
            const std::string_view part = bytesOf(b.begin, b.end, buffer);
            if (source.mapped &&
                (std::memchr(part.data(), '\0', part.size()) || (source.checkUtf8 && !isUtf8(part)))) {
                b.notUtf8 = true;
                stop = true;
                return;
            }
            if (fill.quotes && std::memchr(part.data(), '"', part.size())) {
                b.quote = true;
                stop = true;
                return;
            }
            if (countOnly && !std::memchr(part.data(), '\r', part.size())) {
                b.counted = true;
                countLines(part, b);
                return;
            }
            Scanner sc(part, fill.delimiter, fill.quotes);
            Record rec;
            std::string normal;
            try {
                while (sc.next(rec)) {
                    if (rec.kind == Kind::Blank)
                        continue;
                    if (rec.kind == Kind::Comment) {
                        b.notes.emplace_back(part.substr(rec.begin, rec.end - rec.begin));
                        continue;
                    }
                    ++b.rows;
                    if (rec.fields.size() > b.bytes.size())
                        b.bytes.resize(rec.fields.size());
                    for (std::size_t j = 0; j < rec.fields.size(); ++j)
                        b.bytes[j] += withoutThousands(rec.fields[j], fill.thousands, normal).size();
                    if (rec.fields.size() != expectedCount) {
                        if (b.ragged.size() < kMaxWarnings)
                            b.ragged.emplace_back(rec.line, static_cast<int>(rec.fields.size()));
                        ++b.raggedCount;
                    }
                }
            } catch (const UnclosedQuote& e) {
                b.error = 3;
                b.errorLine = e.line;
            } catch (const LongLine& e) {
                b.error = 1;
                b.errorLine = e.line;
            } catch (const TooManyFields& e) {
                b.error = 2;
                b.errorLine = e.line;
            }
            b.lines = sc.line() - 1;
        }, core::kEveryCore);
        for (const Block& b : blocks)
            if (b.notUtf8)
                throw NotPlainUtf8{};
        for (const Block& b : blocks)
            if (b.quote)
                return 1;
        source.validated = n;
        // Every block's place: its first row and line, and its bytes in each column.
        std::size_t rows = 1, line = dataLine;
        std::size_t width = static_cast<std::size_t>(columns);
        for (Block& b : blocks) {
            if (b.error)
                rethrow(b.error, line + b.errorLine - 1);
            b.firstRow = rows;
            b.firstLine = line;
            rows += b.rows;
            line += b.lines;
            width = std::max(width, b.bytes.size());
            if (rows > static_cast<std::size_t>(DataTable::kMaxIndex))
                throw DelimitedError(DelimitedError::Kind::TooManyLines, name, line, 0,
                                     name + ": too many lines for a table");
        }
        width = std::max(width, header.size());
        numeric.resize(width, false);
        held.resize(width, false);
        usual.resize(width, numbertext::kKept);
        std::vector<std::size_t> columnBytes(width, 0);
        for (std::size_t c = 0; c < width; ++c)
            columnBytes[c] = held[c] ? 0 : headerText(c).size();
        for (Block& b : blocks) {
            b.at.resize(width);
            for (std::size_t c = 0; c < width; ++c) {
                b.at[c] = columnBytes[c];
                if (c < b.bytes.size() && !held[c])
                    columnBytes[c] += b.bytes[c];
            }
            b.sameForm.assign(width, numbertext::kEmpty);
            b.wroteForms.assign(width, false);
            b.kept.resize(width);
        }
        // A held column gets room for one form a row only when its rows do
        // not all have the same one: the first block to find a second form
        // asks for it.
        std::vector<std::atomic<std::uint8_t*>> forms(width);
        std::mutex formsLock;
        auto formsOf = [&](std::size_t c) {
            std::uint8_t* room = forms[c].load(std::memory_order_acquire);
            if (room)
                return room;
            const std::lock_guard<std::mutex> lock(formsLock);
            room = forms[c].load(std::memory_order_acquire);
            if (!room) {
                room = table.sizeForms(static_cast<int>(c));
                forms[c].store(room, std::memory_order_release);
            }
            return room;
        };
        for (std::size_t c = 0; c < width; ++c) {
            const int col = static_cast<int>(c);
            if (held[c]) {
                table.holdNumbers(col, rows, fill.decimal);
                table.fillNumber(col, 0, std::nan(""));
                continue;
            }
            table.sizeColumn(col, rows, columnBytes[c]);
            // The other numeric columns get their numbers as they are split.
            if (numeric[c]) {
                table.sizeNumbers(col, rows);
                table.fillNumber(col, 0, std::nan(""));
            }
        }
        // Second reading: the cells in place.
        core::forEachPiece(blocks.size(), [&](std::size_t k) {
            Block& b = blocks[k];
            std::string bytes = takeBuffer();
            struct Back {
                std::string& buffer;
                decltype(giveBack)& to;
                ~Back() { to(std::move(buffer)); }
            } back{bytes, giveBack};
            const std::string_view part = bytesOf(b.begin, b.end, bytes);
            Scanner sc(part, fill.delimiter, fill.quotes);
            Record rec;
            std::string buffer;
            std::size_t rowAt = b.firstRow;
            std::vector<std::size_t> at = b.at;
            // Per held column: the block's rows so far have the form
            // b.sameForm[j] alone, or room[j] holds each row's.
            std::vector<std::uint8_t*> room(width, nullptr);
            std::vector<bool> first(width, true);
            auto setForm = [&](std::size_t j, std::uint8_t form) {
                if (room[j]) {
                    room[j][rowAt] = form;
                } else if (first[j]) {
                    b.sameForm[j] = form;
                    first[j] = false;
                } else if (form != b.sameForm[j]) {
                    room[j] = formsOf(j);
                    std::memset(room[j] + b.firstRow, b.sameForm[j], rowAt - b.firstRow);
                    room[j][rowAt] = form;
                }
            };
            try {
            while (sc.next(rec)) {
                if (rec.kind != Kind::Data) {
                    if (b.counted && rec.kind == Kind::Comment)
                        b.notes.emplace_back(part.substr(rec.begin, rec.end - rec.begin));
                    continue;
                }
                const std::size_t count = rec.fields.size();
                if (b.counted) {
                    // Its columns are the held ones; one more holds texts
                    // whose room this block did not count.
                    if (count > known) {
                        b.wider = true;
                        break;
                    }
                    if (count != expectedCount) {
                        if (b.ragged.size() < kMaxWarnings)
                            b.ragged.emplace_back(rec.line, static_cast<int>(count));
                        ++b.raggedCount;
                    }
                }
                const int r = static_cast<int>(rowAt);
                for (std::size_t j = 0; j < width; ++j) {
                    const int col = static_cast<int>(j);
                    if (j >= count) {
                        if (held[j]) {
                            table.fillNumber(col, r, std::nan(""));
                            setForm(j, numbertext::kEmpty);
                            continue;
                        }
                        table.fillCell(col, r, 0, {});
                        if (numeric[j])
                            table.fillNumber(col, r, std::nan(""));
                        continue;
                    }
                    const std::string_view cell = withoutThousands(rec.fields[j], fill.thousands, buffer);
                    if (held[j]) {
                        const numbertext::Read read = numbertext::readCell(cell, fill.decimal, usual[j]);
                        table.fillNumber(col, r, read.value);
                        setForm(j, read.form);
                        if (read.form == numbertext::kKept)
                            b.kept[j].emplace_back(rowAt, std::string(cell));
                        continue;
                    }
                    table.fillCell(col, r, at[j], cell);
                    if (numeric[j])
                        table.fillNumber(col, r, numbertext::readCell(cell, fill.decimal).value);
                    at[j] += cell.size();
                }
                ++rowAt;
            }
            } catch (const UnclosedQuote& e) {
                b.error = 3;
                b.errorLine = e.line;
            } catch (const LongLine& e) {
                b.error = 1;
                b.errorLine = e.line;
            } catch (const TooManyFields& e) {
                b.error = 2;
                b.errorLine = e.line;
            }
            for (std::size_t j = 0; j < width; ++j)
                b.wroteForms[j] = room[j] != nullptr;
        }, core::kEveryCore);
        // What only the second reading of a counted block finds.
        for (const Block& b : blocks)
            if (b.wider)
                return 2;
        for (const Block& b : blocks)
            if (b.error)
                rethrow(b.error, b.firstLine + b.errorLine - 1);
        // A held column whose rows all have one form keeps that form alone.
        for (std::size_t c = 0; c < width; ++c) {
            if (!held[c])
                continue;
            const int col = static_cast<int>(c);
            bool mixed = forms[c].load() != nullptr, seen = false;
            numbertext::Form one = numbertext::kEmpty;
            for (const Block& b : blocks)
                if (b.rows) {
                    mixed = mixed || (seen && b.sameForm[c] != one);
                    one = b.sameForm[c];
                    seen = true;
                }
            if (!mixed) {
                table.setForms(col, one);
            } else {
                // The blocks of one form each fill their rows with it.
                std::uint8_t* all = formsOf(c);
                all[0] = numbertext::kKept;
                for (const Block& b : blocks)
                    if (b.rows && !b.wroteForms[c])
                        std::memset(all + b.firstRow, b.sameForm[c], b.rows);
            }
            table.keepText(col, 0, headerText(c));
            for (Block& b : blocks) {
                for (const auto& [at, kept] : b.kept[c])
                    table.keepText(col, static_cast<int>(at), kept);
                std::vector<std::pair<std::size_t, std::string>>().swap(b.kept[c]);
            }
        }
        for (Block& b : blocks) {
            for (std::string& note : b.notes)
                result.notes.push_back(std::move(note));
            for (const auto& [l, count] : b.ragged)
                raggedWarning(b.firstLine + l - 1, static_cast<std::size_t>(count));
            ragged += b.raggedCount - b.ragged.size();
        }
        result.firstDataLine = static_cast<int>(dataLine);
        result.dataRows = static_cast<int>(rows - 1);
        row = static_cast<int>(rows);
        columns = static_cast<int>(width);
        return 0;
    };
    int blocksRead = dataBegin == std::string::npos ? 0 : readBlocks(true);
    if (blocksRead == 2)
        blocksRead = readBlocks(false);
    if (blocksRead == 1) {
        // Read in one go from the first data line on.
        parallelTried = true;
        scanner.seek(dataBegin, dataLine);
        dataBegin = std::string::npos;
        readLines();
    }
    if (dataBegin == std::string::npos)
        checkPlain(text.size());
    release();

    if (options.headerLine && *options.headerLine > 0 && !headerSeen) {
        const std::size_t lines = scanner.line() - 1;
        const auto asked = static_cast<std::size_t>(*options.headerLine);
        if (asked > lines)
            throw DelimitedError(DelimitedError::Kind::HeaderPastEnd, name, asked, lines,
                                 name + ": line " + std::to_string(*options.headerLine) +
                                     " cannot be the header: the file has " + std::to_string(lines) + " line(s)");
        throw DelimitedError(DelimitedError::Kind::HeaderBlank, name, asked, 0,
                             name + ": line " + std::to_string(*options.headerLine) +
                                 " cannot be the header: it is blank");
    }
    if (ragged > kMaxWarnings)
        result.warnings.push_back("and " + std::to_string(ragged - kMaxWarnings) +
                                  " more line(s) with another number of fields");
    if (!result.dataRows)
        result.firstDataLine = static_cast<int>(fill.firstData);
    result.headerLine = headerSeen ? static_cast<int>(fill.headerLine) : 0;
    columns = std::max(columns, static_cast<int>(header.size()));
    table.setColCount(columns);
    table.setRowCount(row);
    for (int col = 0; col < columns; ++col) {
        const std::string name0 = headerText(static_cast<std::size_t>(col));
        if (col >= static_cast<int>(header.size()) || trimmed(header[static_cast<std::size_t>(col)]).empty())
            result.untitledColumns.push_back(col);
        if (dataBegin == std::string::npos)
            table.setCell(col, 0, name0);
        else if (!table.holdsNumbers(col))
            table.fillCell(col, 0, 0, name0);
    }
    if (dataBegin == std::string::npos)
        table.squeeze();
}

// A file mapped read-only into memory, and kept open.
struct Mapping {
    void* data = MAP_FAILED;
    std::size_t size = 0;
    int fd = -1;
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping()
    {
        if (data != MAP_FAILED)
            ::munmap(data, size);
        if (fd >= 0)
            ::close(fd);
    }
    bool open(const QString& fileName)
    {
        fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            size = static_cast<std::size_t>(st.st_size);
            data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        }
        return data != MAP_FAILED;
    }
};

}  // namespace

DelimitedResult readDelimited(const QString& fileName, const DelimitedOptions& options)
{
    // A large UTF-8 file is read from its mapping, not copied into memory
    // first; anything else (another encoding, NUL bytes to drop, a pipe)
    // goes through parseDelimited.
    Mapping map;
    if (map.open(fileName) && map.size >= kMappedBytes) {
        const std::string_view bytes(static_cast<const char*>(map.data), map.size);
        const bool mark = bytes.substr(0, 3) == "\xEF\xBB\xBF";
        const std::string_view body = bytes.substr(mark ? 3 : 0);
        const bool utf8 = !options.encoding || *options.encoding == TextEncoding::Utf8;
        Source source;
        source.mapped = true;
        source.file = map.fd;
        source.offset = mark ? 3 : 0;
        source.checkUtf8 = !mark && !options.encoding;
        // What detection looks at is checked first; the rest as it is read
        // (a NUL byte or bytes that are no UTF-8 anywhere: read again below).
        std::size_t head = body.size();
        if (head > kCheckedFirst) {
            const void* lf = std::memchr(body.data() + kCheckedFirst, '\n', head - kCheckedFirst);
            head = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - body.data()) + 1 : head;
        }
        const std::string_view first = body.substr(0, head);
        if (utf8 && !startsWith(std::string(bytes.substr(0, 2)), "\xFF\xFE") &&
            !startsWith(std::string(bytes.substr(0, 2)), "\xFE\xFF") &&
            !utf16ByZeros(std::string(bytes.substr(0, 4096))) && !std::memchr(first.data(), '\0', first.size()) &&
            !controlHeavy(bytes) && (!source.checkUtf8 || isUtf8(first))) {
            source.validated = head;
            DelimitedResult result;
            result.byteOrderMark = mark;
            result.decisions.push_back(std::string("encoding: UTF-8, ") +
                                       (options.encoding ? "as asked" : mark ? "its byte-order mark" : "valid UTF-8"));
            try {
                readText(body, options, named(fileName), source, result);
                return result;
            } catch (const NotPlainUtf8&) {
            }
        }
    }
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
