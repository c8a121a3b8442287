// The delimited text reader on any bytes. A table it reads must keep what its
// header says of it: cells are UTF-8 unless a UTF-8 mark (or nothing) let
// invalid bytes through as they are; row 0 holds a header for every column,
// "Column N" where there is none; one row a data record below it. Then:
// - read again with everything it found given as overrides (encoding,
//   delimiter, header line, first data line, decimal mark), the same bytes
//   give the same table and notes;
// - the table written out as tab-separated text, every field quoted, reads
//   back with a tab, the header on line 2 and the decimal mark found into the
//   same cells, without a warning.
// - read in blocks of a few bytes on several threads (where a long text's
//   numeric columns are held as numbers and a form a row), the same bytes
//   give the same table, notes and warnings, and each column reads the same
//   numbers (or the same refusal).
// A refusal is an IoError; a refusal of the second or third reading is a finding.
#include "fuzz_support.h"

#include "core/column.h"
#include "io/delimited.h"
#include "io/ioerror.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

bool sameCells(const io::DataTable& a, const io::DataTable& b)
{
    if (a.colCount() != b.colCount() || a.rowCount() != b.rowCount())
        return false;
    for (int r = 0; r < a.rowCount(); ++r)
        for (int c = 0; c < a.colCount(); ++c)
            if (a.cell(c, r) != b.cell(c, r))
                return false;
    return true;
}

void appendQuoted(std::string& out, std::string_view cell)
{
    out.push_back('"');
    for (char ch : cell) {
        if (ch == '"')
            out.push_back('"');
        out.push_back(ch);
    }
    out.push_back('"');
}

// A column's reading: its numbers, or the refusal's message.
std::string readingOf(const io::DataTable& t, int col)
{
    try {
        const std::vector<double> v = io::readColumnNumbers(t, col, std::string(t.cell(col, 0)));
        return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(double));
    } catch (const core::CellNotANumber& e) {
        return e.what();
    }
}

bool isControl(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v';
}

// The table as tab-separated text. Line 1 is a comment long enough that the
// control characters the cells may hold do not make the text look binary.
std::string asTabSeparated(const io::DataTable& t)
{
    std::string body;
    std::size_t controls = 0;
    for (int r = 0; r < t.rowCount(); ++r) {
        for (int c = 0; c < t.colCount(); ++c) {
            if (c)
                body.push_back('\t');
            const std::string_view cell = t.cell(c, r);
            for (char ch : cell)
                controls += isControl(ch);
            appendQuoted(body, cell);
        }
        body.push_back('\n');
    }
    std::string text = "#";
    text.append(100 * controls + 100, '-');
    text.push_back('\n');
    return text + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    io::DelimitedResult first, blocks;
    std::string refused, refusedInBlocks;
    try {
        first = io::parseDelimited(bytes);
    } catch (const io::IoError& e) {
        refused = e.what();
    }
    io::setDelimitedBlockBytes(64);
    try {
        blocks = io::parseDelimited(bytes);
    } catch (const io::IoError& e) {
        refusedInBlocks = e.what();
    }
    io::setDelimitedBlockBytes(0);
    FUZZ_CHECK(refusedInBlocks == refused);
    if (!refused.empty())
        return 0;
    const io::DataTable& t = first.table;
    FUZZ_CHECK(sameCells(blocks.table, t));
    FUZZ_CHECK(blocks.notes == first.notes);
    FUZZ_CHECK(blocks.warnings == first.warnings);
    FUZZ_CHECK(blocks.dataRows == first.dataRows);
    for (int c = 0; c < t.colCount(); ++c)
        FUZZ_CHECK(readingOf(blocks.table, c) == readingOf(t, c));

    // The shape the header promises.
    FUZZ_CHECK(t.rowCount() == first.dataRows + 1);
    FUZZ_CHECK(t.colCount() >= 1);
    FUZZ_CHECK(first.headerLine == 0 || first.headerLine < first.firstDataLine);
    FUZZ_CHECK(!first.truncated);
    const bool marked = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const bool rawUtf8 = first.encoding == io::TextEncoding::Utf8 &&
                         !fuzz::isUtf8(std::string_view(bytes).substr(marked ? 3 : 0));
    for (int c = 0; c < t.colCount(); ++c) {
        const std::string_view h = t.cell(c, 0);
        if (first.headerLine == 0)
            FUZZ_CHECK(h == "Column " + std::to_string(c + 1));
        FUZZ_CHECK(h.find_first_not_of(" \t") != std::string_view::npos);
        for (int r = 0; r < t.rowCount() && !rawUtf8; ++r)
            FUZZ_CHECK(fuzz::isUtf8(t.cell(c, r)));
    }
    for (const std::string& note : first.notes)
        FUZZ_CHECK(rawUtf8 || fuzz::isUtf8(note));

    // What was found, given back, reads the same.
    io::DelimitedOptions found;
    found.encoding = first.encoding;
    found.delimiter = first.delimiter;
    found.headerLine = first.headerLine;
    found.firstDataLine = first.firstDataLine;
    found.decimalMark = first.decimalMark;
    io::DelimitedResult again;
    try {
        again = io::parseDelimited(bytes, found);
    } catch (const io::IoError& e) {
        std::fprintf(stderr, "read with what was found: %s\n", e.what());
        FUZZ_CHECK(!"the text read with no option is refused with what was found");
    }
    FUZZ_CHECK(again.delimiter == first.delimiter);
    FUZZ_CHECK(again.headerLine == first.headerLine);
    FUZZ_CHECK(again.firstDataLine == first.firstDataLine);
    FUZZ_CHECK(again.decimalMark == first.decimalMark);
    FUZZ_CHECK(again.notes == first.notes);
    FUZZ_CHECK(sameCells(again.table, t));

    // Written out as tab-separated text and read back. A table of headers
    // alone makes a text of one line, which the reader refuses.
    if (t.rowCount() < 2)
        return 0;
    io::DelimitedOptions tsv;
    tsv.encoding = io::TextEncoding::Utf8;
    tsv.delimiter = io::Delimiter::Tab;
    tsv.headerLine = 2;
    // The decimal mark found, given back: cells that only say "1,000" would
    // otherwise be warned about again.
    tsv.decimalMark = first.decimalMark;
    io::DelimitedResult back;
    try {
        back = io::parseDelimited(asTabSeparated(t), tsv);
    } catch (const io::IoError& e) {
        std::fprintf(stderr, "read back: %s\n", e.what());
        FUZZ_CHECK(!"the table written as tab-separated text is refused");
    }
    FUZZ_CHECK(back.dataRows == first.dataRows);
    FUZZ_CHECK(back.warnings.empty());
    FUZZ_CHECK(sameCells(back.table, t));
    return 0;
}
