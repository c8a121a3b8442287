// The pieces the workbook readers share: the table being filled, a pool of
// strings, text conversions, and the readers of each file kind. ImportWorkbook
// (workbook_import.cpp) picks the reader by the file's content.
#pragma once

#include "io/datatable.h"
#include "io/workbook/workbook_cells.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace io::wb {

// What is wrong with a workbook's content; ImportWorkbook adds the file name.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Receives the cells of the worksheet being read and keeps the rectangle from
// A1 to the last used cell: the largest row and the largest column that hold a
// non-empty text (formatting alone and empty strings do not count).
class SheetBuilder {
public:
    // The largest sheet any of the formats holds.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    // Puts text at (row, col), both from 0. Empty texts and cells outside the
    // largest sheet are left out.
    void set(int row, int col, std::string_view text);
    // The sheet says it spans this many rows (a hint: room is made in each
    // column for them, up to a limit).
    void expectRows(int rows);
    // Forgets every cell.
    void clear();
    // The table: the rectangle, at least one cell, with two empty rows below.
    DataTable take();

private:
    DataTable table_;
    int lastRow_ = -1;
    int lastCol_ = -1;
    std::size_t slots_ = 0;  // cell references the table holds
    int expectedRows_ = 0;
    std::size_t reserved_ = 0;  // cell references made room for
};

// Strings stored back to back and found by index (shared string tables).
class StringPool {
public:
    std::size_t size() const { return ends_.size(); }
    void add(std::string_view text)
    {
        bytes_.append(text);
        ends_.push_back(bytes_.size());
    }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }
    void reserve(std::size_t count) { ends_.reserve(count); }

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

// Appends UTF-16 code units as UTF-8 (a lone surrogate becomes U+FFFD).
void appendUtf16(const char16_t* units, std::size_t count, std::string& out);
// Appends UTF-16LE bytes (count code units) as UTF-8.
void appendUtf16le(const unsigned char* bytes, std::size_t count, std::string& out);
// Appends 8-bit Latin-1 characters as UTF-8.
void appendLatin1(const unsigned char* bytes, std::size_t count, std::string& out);
// Appends UTF-8 text as UTF-16 code units (a byte that starts no valid
// sequence becomes U+FFFD).
void appendUtf8AsUtf16(std::string_view utf8, std::u16string& out);

// The readers. Each fills sheet (when not null) with the first worksheet, in
// the workbook's order of sheets (chart sheets are no worksheets), and returns
// the names of all worksheets in that order. They raise FormatError.
std::vector<std::string> readXls(std::string_view fileBytes, SheetBuilder* sheet,
                                 const CellFormatter& format);
std::vector<std::string> readXlsx(const std::string& path, SheetBuilder* sheet,
                                  const CellFormatter& format);
std::vector<std::string> readOds(const std::string& path, SheetBuilder* sheet,
                                 const CellFormatter& format);

// The names of a workbook's worksheets in order, whatever its kind (for
// checks and listings); raises io::IoError naming the file.
std::vector<std::string> workbookSheetNames(const QString& fileName);

}  // namespace io::wb
