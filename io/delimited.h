// Delimited text as instruments, loggers and spreadsheets write it: values
// separated by tabs, semicolons, commas, pipes or runs of blanks, with a block
// of metadata lines above the header and comment lines starting with '#'.
//
// What the reader finds by itself, each of which the caller may override:
// - the encoding: a byte-order mark (UTF-8, UTF-16 LE/BE), else UTF-16 by its
//   zero bytes, else valid UTF-8, else what uchardet finds most likely
//   (Windows-1251, Latin-1, Windows-1252, KOI8-R, ...; Windows-1251 when it
//   cannot tell). Runs of NUL bytes at a line's start or end (a logger's
//   padding) are dropped with a note; a NUL inside a line makes it binary.
// - the layout, as one choice: the delimiter (tab, semicolon, comma, pipe,
//   runs of blanks or none), whether double quotes enclose fields, the header
//   line and the first data line. Each candidate layout is scored by how well
//   it explains the sampled lines: lines with the layout's field count, cells
//   whose type is their column's (a number in a numeric column counts most,
//   an odd cell such as "OVL" or "NaN" in one counts against it but stays
//   data), and a header whose names match the columns. The header is the line
//   whose cells are text where the columns below hold numbers; with text
//   columns it is told from the first data row by that row's types; a last
//   comment line above the data whose fields match the columns is the header
//   ('#' removed); a header with one name more than the columns whose first
//   name ends in ':' ("Data:  y  x") has that label dropped.
// - the decimal mark and a thousands separator: from the numbers of the data
//   rows. With a decimal point, "1,000" and "44,761" are thousands (a ','
//   every three digits), with a decimal comma "1.000,5" is; such cells are
//   stored without the separator. When a file holds only cells like "1,000"
//   and no other decimals, and no comma delimiter tells, they are read with a
//   decimal comma and a warning says the choice could not be made.
// What was decided, and why, is in `decisions`; a choice the runner-up came
// close to is said in `warnings`.
//
// Fields follow RFC 4180 quoting: a field that starts with a double quote
// runs to the matching quote and may hold delimiters, line breaks and doubled
// quotes. Lines end at CR LF, LF or a lone CR; the last may have no end.
// Blank lines are skipped; comment lines ('#' first) and the lines above the
// header are kept as notes. Cells keep their text as written (a thousands
// separator aside). A long text is read on every core, and its numeric
// columns are held as the numbers parsed while splitting (DataTable::
// holdNumbers): each cell's text is written back from its number in the
// form the file wrote it in, or kept where no form gives it back, so the
// table shows the file's texts and the views need not parse them again.
//
// The table's row 0 holds the headers ("Column N", counted from 1, where the
// header is empty or missing); a row with fewer fields leaves empty cells, a
// row with more fields makes more columns.
#pragma once

#include "io/datatable.h"
#include "io/ioerror.h"
#include "io/textlines.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace io {

// The delimiters the reader knows. Blanks: runs of spaces and tabs, leading
// and trailing blanks ignored. None: one field a line.
enum class Delimiter { Tab, Semicolon, Comma, Pipe, Blanks, None };

struct DelimitedOptions {
    std::optional<TextEncoding> encoding;
    std::optional<Delimiter> delimiter;
    // Line numbers from 1, as a text editor counts them. headerLine 0: no header
    // (every column "Column N"); firstDataLine: the first line read as data
    // (a later one when that line is blank or a comment).
    std::optional<int> headerLine;
    std::optional<int> firstDataLine;
    // ',' keeps the comma from being taken as the delimiter; '.' lets it be.
    // The thousands separator follows from it and the data (see above).
    std::optional<char> decimalMark;
    // Reads at most this many data rows (the preview); 0: all of them.
    std::size_t maxRows = 0;
};

struct DelimitedResult {
    DataTable table;
    TextEncoding encoding = TextEncoding::Utf8;
    bool byteOrderMark = false;
    Delimiter delimiter = Delimiter::None;
    char decimalMark = '.';
    char thousandsMark = 0; // ',' or '.', 0: none found
    int headerLine = 0;     // from 1; 0: none
    bool headerIsComment = false;  // the header is a comment line, '#' removed
    int firstDataLine = 0;  // from 1
    int dataRows = 0;       // rows read below the header
    bool truncated = false; // maxRows stopped the reading
    // Metadata lines above the header and comment lines, as written.
    std::vector<std::string> notes;
    // What was read but may not be what was meant ("line 7 has 5 fields,
    // the header 3"), and choices the runner-up came close to.
    std::vector<std::string> warnings;
    // What was decided and why, one line each: encoding, delimiter, header,
    // decimal mark ("delimiter: semicolon, 4 fields on 98 of 100 lines, 3
    // numeric columns").
    std::vector<std::string> decisions;
    // The columns (from 0) whose header the file does not give, named
    // "Column N" in row 0.
    std::vector<int> untitledColumns;
};

// What keeps a delimited text file from being read as a table. what() says it
// in English, naming the file; the kind, the file's name and the line let a
// window say it in its own language.
class DelimitedError : public IoError {
public:
    enum class Kind {
        Empty,                      // no bytes
        OnlyNulBytes,               // count() NUL bytes and nothing else
        Binary,                     // binary data
        NoData,                     // only blank or comment lines
        LongLine,                   // line() longer than 16 MiB
        SingleLine,                 // one line only
        FarSecondLine,              // the second line starts beyond 4 MiB
        NoCommonSplit,              // no delimiter gives the lines one number of fields
        TooManyLines,               // more lines than a table holds
        UnclosedQuote,              // the quote opened on line() is never closed
        TooManyFields,              // line() has more fields than a table has columns
        HeaderPastEnd,              // line() asked for as the header; the file has count() lines
        HeaderBlank,                // line() asked for as the header is blank
        HeaderCommentWithoutNames,  // line() asked for as the header is a comment with no names
    };
    DelimitedError(Kind kind, std::string fileName, std::size_t line, std::size_t count, const std::string& message)
        : IoError(message), kind_(kind), fileName_(std::move(fileName)), line_(line), count_(count)
    {
    }
    Kind kind() const { return kind_; }
    // The file as the message names it.
    const std::string& fileName() const { return fileName_; }
    std::size_t line() const { return line_; }
    std::size_t count() const { return count_; }
    // The most fields a line may have.
    static constexpr int kMaxFields = 65536;

private:
    Kind kind_;
    std::string fileName_;
    std::size_t line_;
    std::size_t count_;
};

// Reads a delimited text file. DelimitedError naming the file and what is wrong:
// empty, not text, a single line, no common split, a quote never closed, a
// line longer than a cell holds. A large file is split on several threads.
DelimitedResult readDelimited(const QString& fileName, const DelimitedOptions& options = {});
// The same from the file's bytes; fileName only names it in errors.
DelimitedResult parseDelimited(std::string bytes, const DelimitedOptions& options = {},
                               const QString& fileName = {});

// Bytes of a block of the parallel reading of a long text (tests use small
// ones); 0 returns to the usual size.
void setDelimitedBlockBytes(std::size_t bytes);

// The loader of the table of file kinds: the table as read with no override.
void LoadDelimitedFile(DataTable& grid, const QString& fileName);

// Words for what was found: "UTF-8", "UTF-16 LE", ...; "tab", "semicolon",
// "comma", "pipe", "blanks", "none".
const char* encodingName(TextEncoding encoding);
const char* delimiterName(Delimiter delimiter);
// The delimiter a command line names: one character (\t or "tab" for a tab,
// a space or "blanks" for runs of blanks) or a word above; nothing otherwise.
std::optional<Delimiter> delimiterFromText(const std::string& text);
// "utf-8", "utf-16" (LE unless a byte-order mark says BE), "cp1251", and the
// names of encodingName or of the converters ("windows-1252", "latin1"); any case.
std::optional<TextEncoding> encodingFromText(const std::string& text);

}  // namespace io
