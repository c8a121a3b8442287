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
    // What a table read from a workbook may hold: cells (8 bytes each, about
    // 25 million: a million rows of 24 columns) and bytes of text. Beyond
    // either the sheet is refused, so that a small file announcing a huge
    // table costs bounded memory.
    static constexpr std::size_t kMaxCells = std::size_t{3} << 23;
    static constexpr std::size_t kMaxTextBytes = std::size_t{512} << 20;
    // Texts this long or longer that several cells hold are kept once (share).
    static constexpr std::size_t kShareFrom = 32;

    // Puts text at (row, col), both from 0. Empty texts and cells outside the
    // largest sheet are left out.
    void set(int row, int col, std::string_view text);
    // Refuses the sheet now when cells more new cells would take it beyond
    // kMaxCells (a reader about to repeat a row knows).
    void expectCells(std::size_t cells) const;
    // Keeps a text once, for the cells that setShared puts it in.
    DataTable::SharedText share(std::string_view text);
    // Puts a text kept by share at (row, col) without copying it.
    void setShared(int row, int col, DataTable::SharedText text);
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
    bool admit(int row, int col, std::size_t textBytes);

    std::size_t slots_ = 0;  // cell references the table holds
    std::size_t textBytes_ = 0;  // text given to the table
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

// Puts the strings of a shared string table into cells: a long string is kept
// once in the table, however many cells refer to it.
class SharedStringCells {
public:
    SharedStringCells(SheetBuilder& sheet, const StringPool& strings)
        : sheet_(sheet), strings_(strings)
    {
    }
    // Puts string index at (row, col); nothing for an index out of the table.
    void put(int row, int col, std::size_t index)
    {
        if (index >= strings_.size())
            return;
        const std::string_view text = strings_[index];
        if (text.size() < SheetBuilder::kShareFrom) {
            sheet_.set(row, col, text);
            return;
        }
        if (ids_.size() <= index)
            ids_.resize(index + 1, kNone);
        if (ids_[index] == kNone)
            ids_[index] = sheet_.share(text);
        sheet_.setShared(row, col, ids_[index]);
    }

private:
    static constexpr DataTable::SharedText kNone = ~DataTable::SharedText{0};
    SheetBuilder& sheet_;
    const StringPool& strings_;
    std::vector<DataTable::SharedText> ids_;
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
// A workbook stream on its own, not in a compound file: the single worksheet
// of the first versions (BIFF2 to BIFF4), or a BIFF5/8 workbook stream.
std::vector<std::string> readBiffStream(std::string_view stream, SheetBuilder* sheet,
                                        const CellFormatter& format);
// True when bytes begin with the header record of a workbook stream.
bool isBiffStream(std::string_view bytes);
std::vector<std::string> readXlsx(const std::string& path, SheetBuilder* sheet,
                                  const CellFormatter& format);
class ZipPackage;
std::vector<std::string> readXlsx(const ZipPackage& zip, SheetBuilder* sheet, const CellFormatter& format);
std::vector<std::string> readOds(const std::string& path, SheetBuilder* sheet,
                                 const CellFormatter& format);

// A big worksheet of an .xlsx, and the content of an .ods, is parsed on
// several threads (core/parallel.h) in pieces of about this many bytes (1 MiB;
// 0 restores it); tests set small pieces to read small workbooks so. The
// cells are the same either way.
void setSheetPieceBytes(std::size_t bytes);
std::size_t sheetPieceBytes();
// How many worksheets were read in pieces so far (not again in one go).
std::size_t sheetsReadInPieces();

// The names of a workbook's worksheets in order, whatever its kind (for
// checks and listings); raises io::IoError naming the file.
std::vector<std::string> workbookSheetNames(const QString& fileName);

}  // namespace io::wb
