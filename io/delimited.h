// Delimited text as instruments, loggers and spreadsheets write it: values
// separated by tabs, semicolons, commas, pipes or runs of blanks, with a block
// of metadata lines above the header and comment lines starting with '#'.
//
// What the reader finds by itself, each of which the caller may override:
// - the encoding: a byte-order mark (UTF-8, UTF-16 LE/BE), else valid UTF-8,
//   else Windows-1251, as every text reader of the toolset decides;
// - the delimiter: among tab, semicolon, comma, pipe and runs of blanks, the
//   one that gives the same number of fields (two or more) on the most lines;
//   a comma is not taken when the lines read another way hold numbers with a
//   decimal comma that it would split apart;
// - the header line: the last line above the first run of numeric rows, as
//   long as it is not itself numeric; the lines above it are notes;
// - the decimal mark: ',' when the numbers hold a decimal comma, else '.'.
//
// Fields follow RFC 4180 quoting: a field that starts with a double quote
// runs to the matching quote and may hold delimiters, line breaks and doubled
// quotes. Lines end at CR LF, LF or a lone CR; the last may have no end.
// Blank lines are skipped; comment lines ('#' first) and the lines above the
// header are kept as notes. Cells keep their text as written: the table holds
// texts and the column reading turns them into numbers.
//
// The table's row 0 holds the headers ("Column N", counted from 1, where the
// header is empty or missing); a row with fewer fields leaves empty cells, a
// row with more fields makes more columns.
#pragma once

#include "io/datatable.h"
#include "io/textlines.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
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
    int headerLine = 0;     // from 1; 0: none
    int firstDataLine = 0;  // from 1
    int dataRows = 0;       // rows read below the header
    bool truncated = false; // maxRows stopped the reading
    // Metadata lines above the header and comment lines, as written.
    std::vector<std::string> notes;
    // What was read but may not be what was meant ("line 7 has 5 fields,
    // the header 3").
    std::vector<std::string> warnings;
};

// Reads a delimited text file. IoError naming the file and what is wrong:
// empty, not text, a single line, no common split, a quote never closed, a
// line longer than a cell holds.
DelimitedResult readDelimited(const QString& fileName, const DelimitedOptions& options = {});
// The same from the file's bytes; fileName only names it in errors.
DelimitedResult parseDelimited(std::string bytes, const DelimitedOptions& options = {},
                               const QString& fileName = {});

// The loader of the table of file kinds: the table as read with no override.
void LoadDelimitedFile(DataTable& grid, const QString& fileName);

// Words for what was found: "UTF-8", "UTF-16 LE", ...; "tab", "semicolon",
// "comma", "pipe", "blanks", "none".
const char* encodingName(TextEncoding encoding);
const char* delimiterName(Delimiter delimiter);
// The delimiter a command line names: one character (\t or "tab" for a tab,
// a space or "blanks" for runs of blanks) or a word above; nothing otherwise.
std::optional<Delimiter> delimiterFromText(const std::string& text);
// "utf-8", "utf-16" (LE unless a byte-order mark says BE), "cp1251"; any case.
std::optional<TextEncoding> encodingFromText(const std::string& text);

}  // namespace io
