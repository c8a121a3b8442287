#include "io/datatable.h"

#include "io/hugepages.h"

#include "core/column.h"
#include "core/parallel.h"

#include <cmath>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace io {

namespace {
// The low 24 bits hold the length and the 39 bits above them the offset: offset 5 with length 3 is
// 5 * 2^24 + 3 = 0x5000003.
constexpr int kLengthBits = 24;
constexpr std::uint64_t kMaxLength = (std::uint64_t{1} << kLengthBits) - 1;
// The public limit must equal the mask, or a longer text would spill into the offset bits.
static_assert(kMaxLength == DataTable::kMaxCellBytes);
// The top bit marks a reference to a shared text.
constexpr std::uint64_t kShared = std::uint64_t{1} << 63;
constexpr std::uint64_t kMaxOffset = (std::uint64_t{1} << (63 - kLengthBits)) - 1;

bool isShared(std::uint64_t ref) { return (ref & kShared) != 0; }
std::uint64_t offsetOf(std::uint64_t ref) { return (ref & ~kShared) >> kLengthBits; }
// Shared references carry their length too, so this is zero only for an empty cell, whichever kind
// it is.
std::uint64_t lengthOf(std::uint64_t ref) { return ref & kMaxLength; }
std::uint64_t makeRef(std::uint64_t offset, std::uint64_t length)
{
    return (offset << kLengthBits) | length;
}
}  // namespace

const DataTable::Shown* DataTable::ShownTexts::publish(std::unique_ptr<Shown> texts) const
{
    Shown* expected = nullptr;
    if (texts_.compare_exchange_strong(expected, texts.get(), std::memory_order_acq_rel))
        return texts.release();
    return expected;  // another thread's, published first
}

std::string_view DataTable::Column::heldText(std::size_t row, char* buffer) const
{
    if (row >= numbers.size())
        return {};
    const std::uint8_t f = forms.empty() ? form : forms[row];
    if (f == numbertext::kKept || (forms.empty() && !keptRows.empty() && row <= keptRows.back())) {
        const auto it = std::lower_bound(keptRows.begin(), keptRows.end(), static_cast<std::uint32_t>(row));
        if (it != keptRows.end() && *it == row) {
            const std::uint64_t ref = keptRefs[static_cast<std::size_t>(it - keptRows.begin())];
            return std::string_view(bytes.data() + offsetOf(ref), lengthOf(ref));
        }
        if (f == numbertext::kKept)
            return {};
    }
    if (f == numbertext::kEmpty)
        return {};
    return std::string_view(buffer, numbertext::writeText(numbers[row], f, mark, buffer));
}

std::unique_ptr<DataTable::Shown> DataTable::Column::writeTexts() const
{
    // Pieces of rows written on several threads, then put together in order.
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    const std::size_t rows = numbers.size();
    const std::size_t pieces = (rows + kPiece - 1) / kPiece;
    std::vector<std::string> texts(pieces);
    std::vector<std::vector<std::uint32_t>> ends(pieces);
    core::forEachPiece(pieces, [&](std::size_t p) {
        char buffer[numbertext::kMaxText];
        const std::size_t end = std::min(rows, (p + 1) * kPiece);
        ends[p].reserve(end - p * kPiece);
        for (std::size_t row = p * kPiece; row < end; ++row) {
            texts[p] += heldText(row, buffer);
            ends[p].push_back(static_cast<std::uint32_t>(texts[p].size()));
        }
    }, core::kEveryCore);
    std::vector<std::size_t> at(pieces + 1, 0);
    for (std::size_t p = 0; p < pieces; ++p)
        at[p + 1] = at[p] + texts[p].size();
    if (at[pieces] > kMaxOffset)
        throw std::length_error("column text too large");
    auto shown = std::make_unique<Shown>();
    shown->bytes.resize(at[pieces]);
    shown->refs.resize(rows);
    core::forEachPiece(pieces, [&](std::size_t p) {
        std::memcpy(shown->bytes.data() + at[p], texts[p].data(), texts[p].size());
        std::uint32_t from = 0;
        for (std::size_t k = 0; k < ends[p].size(); ++k) {
            const std::uint32_t to = ends[p][k];
            shown->refs[p * kPiece + k] = to == from ? 0 : makeRef(at[p] + from, to - from);
            from = to;
        }
        std::string().swap(texts[p]);
    });
    return shown;
}

void DataTable::Column::release()
{
    if (!held)
        return;
    std::unique_ptr<Shown> texts = shown.take();
    if (!texts)
        texts = writeTexts();
    bytes = std::move(texts->bytes);
    refs = std::move(texts->refs);
    garbage = 0;
    held = false;
    form = numbertext::kEmpty;
    decltype(forms)().swap(forms);
    std::vector<std::uint32_t>().swap(keptRows);
    std::vector<std::uint64_t>().swap(keptRefs);
}

std::string_view DataTable::cellText(int col, int row, CellBuffer& buffer) const
{
    if (col < 0 || row < 0 || col >= static_cast<int>(columns_.size()))
        return {};
    const Column& c = columns_[static_cast<std::size_t>(col)];
    if (c.held) {
        if (const Shown* shown = c.shown.get()) {
            if (static_cast<std::size_t>(row) >= shown->refs.size())
                return {};
            const std::uint64_t ref = shown->refs[static_cast<std::size_t>(row)];
            return std::string_view(shown->bytes.data() + offsetOf(ref), lengthOf(ref));
        }
        return c.heldText(static_cast<std::size_t>(row), buffer.text);
    }
    return cell(col, row);
}

std::string_view DataTable::cell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= static_cast<int>(columns_.size()))
        return {};
    const Column& c = columns_[static_cast<std::size_t>(col)];
    if (c.held) {
        const Shown* shown = c.shown.get();
        if (!shown) {
            // A kept text (the header) or an empty cell needs no writing out.
            char buffer[numbertext::kMaxText];
            const std::string_view text = c.heldText(static_cast<std::size_t>(row), buffer);
            if (text.empty() || text.data() != buffer)
                return text;
            shown = c.shown.publish(c.writeTexts());
        }
        if (static_cast<std::size_t>(row) >= shown->refs.size())
            return {};
        const std::uint64_t ref = shown->refs[static_cast<std::size_t>(row)];
        return std::string_view(shown->bytes.data() + offsetOf(ref), lengthOf(ref));
    }
    if (static_cast<std::size_t>(row) >= c.refs.size())
        return {};
    const std::uint64_t ref = c.refs[static_cast<std::size_t>(row)];
    if (isShared(ref))
        return *shared_[offsetOf(ref)];
    return std::string_view(c.bytes.data() + offsetOf(ref), lengthOf(ref));
}

// Equal texts are not merged: each call adds an entry and returns its index. Entries are never
// removed singly, so a handle stays good until clearCells.
DataTable::SharedText DataTable::shareText(std::string_view text)
{
    if (text.size() > kMaxLength)
        throw std::length_error("cell text longer than 16 MiB");
    if (shared_.size() >= UINT32_MAX)
        throw std::length_error("too many shared texts");
    shared_.push_back(std::make_shared<const std::string>(text));
    sharedBytes_ += text.size();
    return static_cast<SharedText>(shared_.size() - 1);
}

void DataTable::setSharedCell(int col, int row, SharedText text)
{
    if (text >= shared_.size())
        throw std::out_of_range("no such shared text");
    const std::uint64_t length = shared_[text]->size();
    if (length == 0) {
        setCell(col, row, {});
        return;
    }
    if (col < 0 || row < 0)
        throw std::out_of_range("negative cell index");
    const auto ucol = static_cast<std::size_t>(col);
    const auto urow = static_cast<std::size_t>(row);
    if (ucol >= columns_.size())
        columns_.resize(ucol + 1);
    Column& c = columns_[ucol];
    c.release();
    if (!c.numbers.empty())
        decltype(c.numbers)().swap(c.numbers);
    if (urow >= c.refs.size())
        c.refs.resize(urow + 1, 0);
    std::uint64_t& ref = c.refs[urow];
    if (!isShared(ref))
        c.garbage += lengthOf(ref);
    ref = kShared | makeRef(text, length);
}

void DataTable::setCell(int col, int row, std::string_view text)
{
    if (col < 0 || row < 0)
        throw std::out_of_range("negative cell index");
    if (text.size() > kMaxLength)
        throw std::length_error("cell text longer than 16 MiB");
    const auto ucol = static_cast<std::size_t>(col);
    const auto urow = static_cast<std::size_t>(row);
    if (ucol >= columns_.size()) {
        if (text.empty())
            return;
        columns_.resize(ucol + 1);
    }
    Column& c = columns_[ucol];
    std::string copy;
    if (c.held) {
        // The text may be one of this column's, which its release moves.
        copy = text;
        text = copy;
        c.release();
    }
    if (!c.numbers.empty())
        decltype(c.numbers)().swap(c.numbers);
    if (urow >= c.refs.size()) {
        if (text.empty())
            return;
        c.refs.resize(urow + 1, 0);
    }
    std::uint64_t& ref = c.refs[urow];
    const std::uint64_t oldLength = isShared(ref) ? 0 : lengthOf(ref);
    if (isShared(ref) && text.empty()) {
        ref = 0;
        return;
    }
    if (text.size() <= oldLength) {
        // Fits where the old text was: overwrite in place (memmove, as the
        // text may be a piece of this very column).
        const std::uint64_t offset = offsetOf(ref);
        if (!text.empty())
            std::memmove(c.bytes.data() + offset, text.data(), text.size());
        c.garbage += oldLength - text.size();
        ref = text.empty() ? 0 : makeRef(offset, text.size());
        return;
    }
    const std::uint64_t offset = c.bytes.size();
    if (offset + text.size() > kMaxOffset)
        throw std::length_error("column text too large");
    const char* begin = c.bytes.data();
    const std::less<const char*> before;
    if (!before(text.data(), begin) && before(text.data(), begin + c.bytes.size())) {
        // A piece of this column: copy it before the arena may move.
        const std::string copy(text);
        c.bytes.insert(c.bytes.end(), copy.begin(), copy.end());
    } else {
        c.bytes.insert(c.bytes.end(), text.begin(), text.end());
    }
    c.garbage += oldLength;
    ref = makeRef(offset, text.size());
    if (c.garbage > (1u << 20) && c.garbage > c.bytes.size() / 2)
        c.compact();
}

// Copies the live texts in row order into a new arena and rewrites their references. Shared
// references keep their value, as they do not point into the arena.
void DataTable::Column::compact()
{
    decltype(bytes) fresh;
    fresh.reserve(bytes.size() - garbage);
    for (std::uint64_t& ref : refs) {
        const std::uint64_t length = lengthOf(ref);
        if (length == 0) {
            ref = 0;
            continue;
        }
        if (isShared(ref))
            continue;
        const std::uint64_t offset = fresh.size();
        const char* from = bytes.data() + offsetOf(ref);
        fresh.insert(fresh.end(), from, from + length);
        ref = makeRef(offset, length);
    }
    bytes.swap(fresh);
    garbage = 0;
}

void DataTable::clearCells()
{
    columns_.clear();
    columns_.shrink_to_fit();
    shared_.clear();
    shared_.shrink_to_fit();
    sharedBytes_ = 0;
}

void DataTable::reserve(int col, std::size_t rows, std::size_t bytes)
{
    if (col < 0)
        return;
    const auto ucol = static_cast<std::size_t>(col);
    if (ucol >= columns_.size())
        columns_.resize(ucol + 1);
    Column& c = columns_[ucol];
    c.release();
    if (rows > c.refs.capacity()) {
        c.refs.reserve(rows);
        if (c.refs.empty())
            adviseHugePages(c.refs.data(), c.refs.capacity() * sizeof(std::uint64_t));
    }
    if (bytes > c.bytes.capacity()) {
        c.bytes.reserve(bytes);
        if (c.bytes.empty())
            adviseHugePages(c.bytes.data(), c.bytes.capacity());
    }
}

// Drops the column's old content and gives it fixed sizes for fillCell. Reserving first lets the
// huge page advice reach the buffers before resize puts them to use.
void DataTable::sizeColumn(int col, std::size_t rows, std::size_t bytes)
{
    if (col < 0)
        throw std::out_of_range("negative cell index");
    if (bytes > kMaxOffset)
        throw std::length_error("column text too large");
    const auto ucol = static_cast<std::size_t>(col);
    if (ucol >= columns_.size())
        columns_.resize(ucol + 1);
    Column& c = columns_[ucol];
    c = Column();
    c.refs.reserve(rows);
    adviseHugePages(c.refs.data(), c.refs.capacity() * sizeof(std::uint64_t));
    c.refs.resize(rows);
    c.bytes.reserve(bytes);
    adviseHugePages(c.bytes.data(), c.bytes.capacity());
    c.bytes.resize(bytes);
}

// Checks nothing: the column must have been sized, with row below its rows, at plus the text's
// size within its bytes, and the text no longer than kMaxCellBytes. It changes only this cell's
// reference and bytes and never moves a buffer.
void DataTable::fillCell(int col, int row, std::size_t at, std::string_view text)
{
    Column& c = columns_[static_cast<std::size_t>(col)];
    if (text.empty()) {
        c.refs[static_cast<std::size_t>(row)] = 0;
        return;
    }
    std::memcpy(c.bytes.data() + at, text.data(), text.size());
    c.refs[static_cast<std::size_t>(row)] = makeRef(at, text.size());
}

void DataTable::squeeze()
{
    for (Column& c : columns_) {
        if (c.garbage > 0)
            c.compact();
        c.bytes.shrink_to_fit();
        c.refs.shrink_to_fit();
        c.numbers.shrink_to_fit();
        c.forms.shrink_to_fit();
        c.keptRows.shrink_to_fit();
        c.keptRefs.shrink_to_fit();
    }
}

void DataTable::holdNumbers(int col, std::size_t rows, char mark)
{
    if (col < 0)
        throw std::out_of_range("negative cell index");
    if (rows > std::size_t{UINT32_MAX})
        throw std::length_error("too many rows");
    const auto ucol = static_cast<std::size_t>(col);
    if (ucol >= columns_.size())
        columns_.resize(ucol + 1);
    Column& c = columns_[ucol];
    c = Column();
    c.held = true;
    c.mark = mark;
    c.numbers.reserve(rows);
    adviseHugePages(c.numbers.data(), c.numbers.capacity() * sizeof(double));
    c.numbers.resize(rows);
}

std::uint8_t* DataTable::sizeForms(int col)
{
    Column& c = columns_.at(static_cast<std::size_t>(col));
    c.forms.reserve(c.numbers.size());
    adviseHugePages(c.forms.data(), c.forms.capacity());
    c.forms.resize(c.numbers.size());
    return c.forms.data();
}

void DataTable::setForms(int col, std::uint8_t form)
{
    Column& c = columns_.at(static_cast<std::size_t>(col));
    c.form = form;
    decltype(c.forms)().swap(c.forms);
}

void DataTable::keepText(int col, int row, std::string_view text)
{
    if (text.size() > kMaxLength)
        throw std::length_error("cell text longer than 16 MiB");
    Column& c = columns_.at(static_cast<std::size_t>(col));
    const std::uint64_t offset = c.bytes.size();
    if (offset + text.size() > kMaxOffset)
        throw std::length_error("column text too large");
    c.bytes.insert(c.bytes.end(), text.begin(), text.end());
    c.keptRows.push_back(static_cast<std::uint32_t>(row));
    c.keptRefs.push_back(makeRef(offset, text.size()));
}

bool DataTable::holdsNumbers(int col) const
{
    return col >= 0 && col < static_cast<int>(columns_.size()) && columns_[static_cast<std::size_t>(col)].held;
}

void DataTable::sizeNumbers(int col, std::size_t rows)
{
    if (col < 0)
        throw std::out_of_range("negative cell index");
    const auto ucol = static_cast<std::size_t>(col);
    if (ucol >= columns_.size())
        columns_.resize(ucol + 1);
    Column& c = columns_[ucol];
    c.release();
    decltype(c.numbers)().swap(c.numbers);
    c.numbers.reserve(rows);
    adviseHugePages(c.numbers.data(), c.numbers.capacity() * sizeof(double));
    c.numbers.resize(rows);
}

std::span<const double> DataTable::numbers(int col) const
{
    if (col < 0 || col >= static_cast<int>(columns_.size()))
        return {};
    const auto& n = columns_[static_cast<std::size_t>(col)].numbers;
    return {n.data(), n.size()};
}

std::vector<double> readColumnNumbers(const DataTable& table, int col, std::string_view header)
{
    const std::span<const double> numbers = table.numbers(col);
    const auto rows = static_cast<std::size_t>(table.rowCount());
    if (numbers.empty())
        return core::readColumnInParallel([&](std::size_t row) { return table.cell(col, static_cast<int>(row)); },
                                          rows, header);
    std::vector<double> values;
    values.reserve(rows > 0 ? rows - 1 : 0);
    core::CellScratch scratch;
    DataTable::CellBuffer buffer;
    for (std::size_t row = 1; row < rows; ++row) {
        double v = row < numbers.size() ? numbers[row] : std::nan("");
        if (std::isnan(v) &&
            !core::readCell(table.cellText(col, static_cast<int>(row), buffer), header, row, v, scratch))
            break;
        values.push_back(v);
    }
    return values;
}

int DataTable::storedRows(int col) const
{
    if (col < 0 || col >= static_cast<int>(columns_.size()))
        return 0;
    const Column& c = columns_[static_cast<std::size_t>(col)];
    return static_cast<int>(c.held ? c.numbers.size() : c.refs.size());
}

std::size_t DataTable::bytesUsed() const
{
    std::size_t total = columns_.capacity() * sizeof(Column);
    for (const Column& c : columns_) {
        total += c.bytes.capacity() + c.refs.capacity() * sizeof(std::uint64_t) + c.numbers.capacity() * sizeof(double);
        total += c.forms.capacity() + c.keptRows.capacity() * sizeof(std::uint32_t) +
                 c.keptRefs.capacity() * sizeof(std::uint64_t);
        if (const Shown* shown = c.shown.get())
            total += shown->bytes.capacity() + shown->refs.capacity() * sizeof(std::uint64_t);
    }
    return total + sharedBytes_ + shared_.capacity() * sizeof(shared_[0]);
}

}  // namespace io
