// The data table: text cells, row 0 the headers, a column and a row count.
//
// Like the grid it stands for, the table keeps the text of cells outside its
// current size: reducing the counts discards nothing, so whoever loads new data
// empties every cell first (clearCells).
//
// Storage is per column: one byte arena with the UTF-8 texts and one packed
// 8-byte reference (offset, length) per stored row, so a million-row table costs
// its text plus 8 bytes per cell, with no heap string per cell. A text that many
// cells hold (a repeated or shared cell of a workbook) can be kept once for the
// whole table (shareText) and referenced by each of those cells.
//
// A numeric column of a long delimited text is held as its numbers instead
// (holdNumbers): 8 bytes a row and a one-byte form that writes the number
// back as the file wrote it (io/numbertext.h), or none when every row has the
// same form; the few cells no form gives back keep their text. cellText writes
// such a cell's text on the spot; cell(), whose view must outlive the call,
// writes out the whole column's texts the first time it is asked for one of
// them (once, whichever thread asks).
#pragma once

#include "io/numbertext.h"

#include <cstddef>
#include <climits>
#include <cstdint>
#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace io {

class DataTable {
public:
    // Longest text one cell holds (16 MiB - 1), and the largest index.
    static constexpr std::size_t kMaxCellBytes = (std::size_t{1} << 24) - 1;
    static constexpr int kMaxIndex = INT_MAX;

    DataTable() = default;

    int colCount() const { return colCount_; }
    int rowCount() const { return rowCount_; }
    // The counts never go below 1, as a grid always keeps one column and one row.
    void setColCount(int n) { colCount_ = n < 1 ? 1 : n; }
    void setRowCount(int n) { rowCount_ = n < 1 ? 1 : n; }

    // The cell's text, empty when nothing is stored there; valid until the
    // next change of that column.
    std::string_view cell(int col, int row) const;
    // The same text, written into buffer where the column is held as numbers
    // (then valid until the buffer is used again or the column changes; such
    // texts are ASCII). Unlike cell(), which writes out a held column's texts
    // the first time it gives one of its numbers' texts, it costs no memory:
    // the data tab, the writers and the column reading use it.
    struct CellBuffer {
        char text[numbertext::kMaxText];
    };
    std::string_view cellText(int col, int row, CellBuffer& buffer) const;
    // Stores text at (col, row), wherever that lies; the text may come from
    // this table itself. Throws std::out_of_range for a negative index and
    // std::length_error for a text longer than kMaxCellBytes.
    void setCell(int col, int row, std::string_view text);

    // A text kept once for the whole table, for cells set by setSharedCell.
    using SharedText = std::uint32_t;
    // Keeps text once and returns its handle, valid until clearCells. Throws
    // std::length_error for a text longer than kMaxCellBytes.
    SharedText shareText(std::string_view text);
    // Stores the shared text at (col, row) at the cost of a reference, not a
    // copy; otherwise as setCell.
    void setSharedCell(int col, int row, SharedText text);
    // The text of a handle from shareText.
    std::string_view sharedText(SharedText text) const { return *shared_.at(text); }
    // Bytes of the texts kept by shareText.
    std::size_t sharedBytes() const { return sharedBytes_; }

    // Empties every stored cell, those outside the current size included.
    void clearCells();

    // Hint that column col will receive about rows cells (speeds up loading).
    void reserve(int col, std::size_t rows, std::size_t bytes = 0);
    // Gives back the room that growing columns keep in reserve (a loader
    // calls it when done; up to a third of the memory of a big table).
    void squeeze();

    // Filling columns whose sizes are known before any cell is read, on
    // several threads at once: sizeColumn makes column col hold exactly rows
    // cells and room for bytes bytes of text, dropping what it held, without
    // touching the memory (each filling thread touches its own part first).
    // Every one of those rows must then be set once by fillCell, which puts
    // text at byte `at` of the column's room (at + size within bytes) and
    // never moves the column: calls for different rows and disjoint bytes
    // may run at the same time. Columns are sized one after another, before
    // any filling.
    void sizeColumn(int col, std::size_t rows, std::size_t bytes);
    void fillCell(int col, int row, std::size_t at, std::string_view text);
    // Numbers of a column as its reader parsed them while splitting (a long
    // delimited text), so that the views need not parse the texts again: one
    // per stored row, NaN where the cell is to be read by its text (row 0,
    // an empty cell, one that is no number, one with blanks). They go when the
    // column changes (setCell, setSharedCell, sizeColumn, clearCells); the
    // texts stay what the table shows. sizeNumbers and fillNumber follow
    // sizeColumn and fillCell: every row then set once, rows on any thread.
    void sizeNumbers(int col, std::size_t rows);
    void fillNumber(int col, int row, double value)
    {
        columns_[static_cast<std::size_t>(col)].numbers[static_cast<std::size_t>(row)] = value;
    }
    // The column's numbers; empty when it has none.
    std::span<const double> numbers(int col) const;

    // Holding column col as its numbers: holdNumbers makes it hold rows rows,
    // each to be set once by fillNumber (rows on any thread), written back
    // with the decimal mark `mark` in each row's form: sizeForms gives room
    // for one form a row, also filled on any thread, and setForms(col, form)
    // gives every row the same form instead (dropping that room). A row of
    // form numbertext::kKept has its text kept by keepText (on one thread,
    // rows in increasing order; with one form for every row, only row 0, the
    // header, may be kept). A change of the column (setCell...) turns it into
    // texts first.
    void holdNumbers(int col, std::size_t rows, char mark);
    std::uint8_t* sizeForms(int col);
    void setForms(int col, std::uint8_t form);
    void keepText(int col, int row, std::string_view text);
    // True when column col is held as numbers.
    bool holdsNumbers(int col) const;

    // True when no cell and no shared text is stored (a new or cleared table).
    bool holdsNothing() const { return columns_.empty() && shared_.empty(); }

    // Number of columns and rows that hold stored cells (may exceed the counts).
    int storedColumns() const { return static_cast<int>(columns_.size()); }
    int storedRows(int col) const;

    // Bytes held by the cell storage (arenas and references).
    std::size_t bytesUsed() const;

private:
    // An allocator whose value-less construction leaves the memory as it is,
    // so that sizing a column neither writes nor first-touches its pages.
    template <typename T>
    struct Uninitialized : std::allocator<T> {
        template <typename U>
        struct rebind {
            using other = Uninitialized<U>;
        };
        Uninitialized() = default;
        template <typename U>
        Uninitialized(const Uninitialized<U>&) noexcept
        {
        }
        template <typename U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <typename U, typename... Args>
        void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    using Bytes = std::vector<char, Uninitialized<char>>;
    using Refs = std::vector<std::uint64_t, Uninitialized<std::uint64_t>>;
    // A held column's texts as cell() shows them, written out on first use.
    struct Shown {
        Bytes bytes;
        Refs refs;
    };
    // A cache of them: a copy of the column starts without it, a move keeps it.
    class ShownTexts {
    public:
        ShownTexts() = default;
        ShownTexts(const ShownTexts&) noexcept {}
        ShownTexts& operator=(const ShownTexts&) noexcept
        {
            reset();
            return *this;
        }
        ShownTexts(ShownTexts&& o) noexcept : texts_(o.texts_.exchange(nullptr)) {}
        ShownTexts& operator=(ShownTexts&& o) noexcept
        {
            reset();
            texts_ = o.texts_.exchange(nullptr);
            return *this;
        }
        ~ShownTexts() { reset(); }
        const Shown* get() const { return texts_.load(std::memory_order_acquire); }
        // Publishes texts unless some were published first; returns those shown.
        const Shown* publish(std::unique_ptr<Shown> texts) const;
        void reset() noexcept { delete texts_.exchange(nullptr); }
        std::unique_ptr<Shown> take() noexcept { return std::unique_ptr<Shown>(texts_.exchange(nullptr)); }

    private:
        mutable std::atomic<Shown*> texts_{nullptr};
    };
    struct Column {
        // Texts back to back. A vector, not a string: a short string would
        // live inside the Column and move when the column list grows, and
        // views of cells must stay valid until their own column changes.
        Bytes bytes;
        // offset << 24 | length, 0 = empty; with kShared set, the offset is
        // the index of a shared text instead
        Refs refs;
        std::size_t garbage = 0;         // bytes no reference points at any more
        // The parsed numbers, when the reader gave them (see sizeNumbers).
        std::vector<double, Uninitialized<double>> numbers;
        // Held as numbers (holdNumbers): refs stays empty; a row's text is
        // its number in its form (forms[row], or form for every row when
        // forms is empty), or, for the rows in keptRows, the text kept in
        // bytes (keptRefs: their references, in the same order).
        bool held = false;
        char mark = '.';
        std::uint8_t form = numbertext::kEmpty;
        std::vector<std::uint8_t, Uninitialized<std::uint8_t>> forms;
        std::vector<std::uint32_t> keptRows;
        std::vector<std::uint64_t> keptRefs;
        ShownTexts shown;
        void compact();
        // The text of a held row; buffer holds what is written.
        std::string_view heldText(std::size_t row, char* buffer) const;
        // Every row's text as cell() shows it.
        std::unique_ptr<Shown> writeTexts() const;
        // Turns a held column into texts (its numbers stay until changed).
        void release();
    };
    std::vector<Column> columns_;
    // Never changed once kept, so copies of the table share them.
    std::vector<std::shared_ptr<const std::string>> shared_;
    std::size_t sharedBytes_ = 0;
    int colCount_ = 1;
    int rowCount_ = 1;
};

// Rows 1, 2, ... of column col as numbers, by the rule of core::readColumn
// (the column ends at its first empty cell; a cell that is no number throws
// core::CellNotANumber naming header and row), taken from the numbers the
// reader gave where there are some and from the cells' texts elsewhere.
std::vector<double> readColumnNumbers(const DataTable& table, int col, std::string_view header);

}  // namespace io
