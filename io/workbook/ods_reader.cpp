// The .ods reader (OpenDocument spreadsheets).
//
// content.xml holds the sheets as tables of rows of cells. A row or a cell may
// stand for several equal ones (number-rows-repeated, number-columns-repeated);
// a cell's value is in its attributes by value type, and its shown text in
// paragraphs.
#include "io/workbook/zip_package.h"

#include "core/parallel.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

namespace io::wb {

namespace {

enum class ValueType { None, Float, Date, Time, Boolean, String, Error };

ValueType valueType(std::string_view v)
{
    if (v == "float" || v == "percentage" || v == "currency")
        return ValueType::Float;
    if (v == "date")
        return ValueType::Date;
    if (v == "time")
        return ValueType::Time;
    if (v == "boolean")
        return ValueType::Boolean;
    if (v == "string")
        return ValueType::String;
    if (v == "error")
        return ValueType::Error;
    return ValueType::None;
}

// An ISO 8601 duration such as "PT12H30M05S" or "-P1DT2H" in seconds.
bool parseDuration(std::string_view text, double& seconds)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= text.size() || text[i] != 'P')
        return false;
    ++i;
    bool inTime = false;
    double total = 0;
    while (i < text.size()) {
        if (text[i] == 'T') {
            inTime = true;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
            ++end;
        if (end == i || end >= text.size())
            return false;
        // Read as written, with a point, whatever the process's locale says.
        double value = 0;
        if (std::from_chars(text.data() + i, text.data() + end, value).ptr != text.data() + end)
            return false;
        switch (text[end]) {
        case 'D': total += value * 86400; break;
        case 'H': total += value * 3600; break;
        case 'M': total += inTime ? value * 60 : value * 30 * 86400; break;
        case 'S': total += value; break;
        case 'Y': total += value * 365 * 86400; break;
        default: return false;
        }
        i = end + 1;
    }
    // Beyond about 30 billion years a count of seconds no longer fits the
    // clock's whole numbers: such a value is not shown as a duration.
    if (!(total < 1e18))
        return false;
    seconds = negative ? -total : total;
    return true;
}

// The rows of the first table that a piece of content.xml parsed on a
// worker thread holds, in order: each row's repeat and its runs of equal
// cells, their texts back to back.
struct RecordedRows {
    struct Row {
        int repeat;
        std::size_t firstRun, runs;
    };
    struct Run {
        int col, count;
        std::size_t offset, length;
    };
    std::vector<Row> rows;
    std::vector<Run> runs;
    std::string bytes;
};

class ContentHandler {
public:
    ContentHandler(SheetBuilder* sheet, const CellFormatter& format)
        : sheet_(sheet), format_(format)
    {
    }
    // A handler that records the rows of the first table into record instead
    // of putting them into a sheet: for a piece of the document from its
    // start, or (betweenRows) one that begins between two rows of the first
    // table.
    ContentHandler(RecordedRows* record, const CellFormatter& format, bool betweenRows)
        : sheet_(nullptr), record_(record), format_(format)
    {
        if (betweenRows) {
            tableDepth_ = 1;
            names.emplace_back();  // the first table's, known to the handler of the pieces before
        }
    }

    std::vector<std::string> names;

    // Between two rows of the first table, where the pieces parsed on
    // worker threads begin: nothing open that a piece would need to know.
    bool betweenRowsOfFirstTable() const
    {
        return tableDepth_ == 1 && names.size() == 1 && annotation_ == 0 && !inCell_ && inParagraph_ == 0;
    }
    // Takes the state between two rows of the first table that a piece's
    // handler reached from the document's start (first: that handler).
    void continueFirstTable(const ContentHandler& first)
    {
        names = first.names;
        tableDepth_ = 1;
    }
    // Puts the rows a piece's handler recorded into the sheet, after the rows
    // so far, as if they had been read here.
    void replay(const RecordedRows& r)
    {
        std::vector<RunView> views;
        for (const RecordedRows::Row& row : r.rows) {
            views.clear();
            for (std::size_t k = row.firstRun; k < row.firstRun + row.runs; ++k) {
                const RecordedRows::Run& run = r.runs[k];
                views.push_back({run.col, run.count, std::string_view(r.bytes).substr(run.offset, run.length)});
            }
            putRow(row.repeat, views);
        }
    }

    void end_declaration() { reset(); }

    void attribute(std::string_view ns, std::string_view name, std::string_view value)
    {
        if (name == "number-rows-repeated" || name == "number-columns-repeated")
            repeat_ = std::clamp<long long>(parseInteger(value, 1), 1, SheetBuilder::kMaxRows);
        else if (name == "value-type")
            (ns == "calcext" ? calcType_ : officeType_) = valueType(value);
        else if (name == "value" || name == "date-value" || name == "time-value"
                 || name == "boolean-value")
            value_ = value;
        else if (name == "string-value") {
            stringValue_ = value;
            hasStringValue_ = true;
        } else if (name == "name")
            name_ = value;
        else if (name == "c")
            spaces_ = std::clamp<long long>(parseInteger(value, 1), 1, 65536);
    }

    void start(std::string_view, std::string_view name)
    {
        if (name == "table" && tableDepth_++ == 0) {
            names.push_back(name_);
            row_ = 0;
        } else if (tableDepth_ == 1 && firstTable() && annotation_ == 0) {
            if (name == "table-row") {
                rowRepeat_ = static_cast<int>(repeat_);
                rowCells_.clear();
                col_ = 0;
            } else if (name == "table-cell" || name == "covered-table-cell") {
                startCell();
            } else if (inCell_) {
                if (name == "annotation")
                    ++annotation_;
                else if (name == "p" || name == "h") {
                    if (paragraphs_++ > 0) {
                        grow(1);
                        text_.push_back('\n');
                    }
                    ++inParagraph_;
                    afterSpace_ = true;  // blanks at a paragraph's start are no text
                } else if (inParagraph_ > 0 && name == "s") {
                    grow(static_cast<std::size_t>(spaces_));
                    text_.append(static_cast<std::size_t>(spaces_), ' ');
                    afterSpace_ = false;
                } else if (inParagraph_ > 0 && (name == "tab" || name == "line-break")) {
                    grow(1);
                    text_.push_back(name == "tab" ? '\t' : '\n');
                    afterSpace_ = false;
                }
            }
        } else if (name == "annotation" && inCell_) {
            ++annotation_;
        }
        reset();
    }

    void end(std::string_view, std::string_view name)
    {
        if (name == "table") {
            --tableDepth_;
            return;
        }
        if (tableDepth_ != 1 || !firstTable())
            return;
        if (name == "annotation") {
            if (annotation_ > 0)
                --annotation_;
            return;
        }
        if (annotation_ > 0)
            return;
        if (name == "table-cell" || name == "covered-table-cell")
            endCell();
        else if (name == "table-row")
            endRow();
        else if ((name == "p" || name == "h") && inParagraph_ > 0)
            --inParagraph_;
    }

    void text(std::string_view chars)
    {
        // Only the character data of paragraphs is cell text, and there a run
        // of blanks (spaces, tabs, line ends) is one space, none at the
        // paragraph's start: the line breaks and indentation of a pretty
        // printed file are no text. Spaces, tabs and line breaks of the text
        // itself are the elements s, tab and line-break.
        if (!inCell_ || annotation_ > 0 || inParagraph_ == 0)
            return;
        grow(chars.size());
        for (const char c : chars) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!afterSpace_)
                    text_.push_back(' ');
                afterSpace_ = true;
            } else {
                text_.push_back(c);
                afterSpace_ = false;
            }
        }
    }

private:
    bool firstTable() const { return names.size() == 1 && (sheet_ || record_); }

    // Refuses a cell whose shown text would grow beyond what a cell holds.
    void grow(std::size_t more) const
    {
        if (text_.size() + more > DataTable::kMaxCellBytes)
            throw FormatError("a cell of content.xml holds more than 16 MB of text");
    }

    void reset()
    {
        repeat_ = 1;
        officeType_ = calcType_ = ValueType::None;
        value_.clear();
        stringValue_.clear();
        hasStringValue_ = false;
        name_.clear();
        spaces_ = 1;
    }

    void startCell()
    {
        inCell_ = true;
        cellRepeat_ = static_cast<int>(std::min<long long>(repeat_, SheetBuilder::kMaxColumns));
        cellType_ = calcType_ == ValueType::Error ? ValueType::Error : officeType_;
        cellValue_ = value_;
        cellString_ = stringValue_;
        cellHasString_ = hasStringValue_;
        text_.clear();
        paragraphs_ = 0;
        inParagraph_ = 0;
    }

    void endCell()
    {
        inCell_ = false;
        const std::string_view text = cellText();
        if (!text.empty() && col_ < SheetBuilder::kMaxColumns)
            rowCells_.push_back({col_, std::min(cellRepeat_, SheetBuilder::kMaxColumns - col_), std::string(text)});
        col_ = std::min(col_ + cellRepeat_, SheetBuilder::kMaxColumns);
    }

    std::string_view cellText()
    {
        switch (cellType_) {
        case ValueType::Float:
            if (format_.numberText(cellValue_, out_))
                return out_;
            return text_;
        case ValueType::Date:
            if (format_.isoDateTime(cellValue_, out_))
                return out_;
            return text_;
        case ValueType::Time: {
            double seconds = 0;
            if (!parseDuration(cellValue_, seconds))
                return text_;
            format_.duration(seconds, out_);
            return out_;
        }
        case ValueType::Boolean:
            return CellFormatter::boolean(cellValue_ == "true" || cellValue_ == "1");
        case ValueType::String:
            return cellHasString_ ? std::string_view(cellString_) : std::string_view(text_);
        case ValueType::Error:
        case ValueType::None:
            return text_;
        }
        return text_;
    }

    // A row's run of equal cells, its text anywhere.
    struct RunView {
        int col;
        int count;
        std::string_view text;
    };

    void endRow()
    {
        if (record_) {
            RecordedRows& r = *record_;
            r.rows.push_back({rowRepeat_, r.runs.size(), rowCells_.size()});
            for (const Run& run : rowCells_) {
                r.runs.push_back({run.col, run.count, r.bytes.size(), run.text.size()});
                r.bytes += run.text;
            }
            row_ = static_cast<int>(std::min<long long>(static_cast<long long>(row_) + rowRepeat_,
                                                        SheetBuilder::kMaxRows));
            return;
        }
        std::vector<RunView>& views = views_;
        views.clear();
        for (const Run& run : rowCells_)
            views.push_back({run.col, run.count, run.text});
        putRow(rowRepeat_, views);
    }

    void putRow(int rowRepeat, std::span<const RunView> runs)
    {
        // A long text that a repeat puts in several cells is kept once.
        const int rows = std::min(rowRepeat, SheetBuilder::kMaxRows - row_);
        // Rows come in order, so each of these cells is a new one: a repeat
        // that makes too many is refused before any is made.
        std::size_t cells = 0;
        for (const RunView& run : runs)
            cells += static_cast<std::size_t>(run.count);
        sheet_->expectCells(cells * static_cast<std::size_t>(rows));
        shared_.assign(runs.size(), std::nullopt);
        for (std::size_t k = 0; k < runs.size(); ++k)
            if (runs[k].text.size() >= SheetBuilder::kShareFrom && (runs[k].count > 1 || rows > 1))
                shared_[k] = sheet_->share(runs[k].text);
        for (int r = 0; r < rows; ++r)
            for (std::size_t k = 0; k < runs.size(); ++k)
                for (int i = 0; i < runs[k].count; ++i) {
                    if (shared_[k])
                        sheet_->setShared(row_ + r, runs[k].col + i, *shared_[k]);
                    else
                        sheet_->set(row_ + r, runs[k].col + i, runs[k].text);
                }
        row_ = static_cast<int>(std::min<long long>(static_cast<long long>(row_) + rowRepeat,
                                                    SheetBuilder::kMaxRows));
    }

    SheetBuilder* sheet_;
    RecordedRows* record_ = nullptr;
    const CellFormatter& format_;
    std::vector<RunView> views_;
    std::vector<std::optional<DataTable::SharedText>> shared_;

    // attributes of the element about to start
    long long repeat_ = 1;
    ValueType officeType_ = ValueType::None, calcType_ = ValueType::None;
    std::string value_, stringValue_, name_;
    bool hasStringValue_ = false;
    long long spaces_ = 1;

    int tableDepth_ = 0;
    int annotation_ = 0;
    int row_ = 0, col_ = 0, rowRepeat_ = 1;
    // The row's cells with text, as runs of equal cells.
    struct Run {
        int col;
        int count;
        std::string text;
    };
    std::vector<Run> rowCells_;

    bool inCell_ = false;
    int cellRepeat_ = 1;
    ValueType cellType_ = ValueType::None;
    std::string cellValue_, cellString_, text_, out_;
    bool cellHasString_ = false;
    int paragraphs_ = 0;
    int inParagraph_ = 0;  // depth of text:p and text:h elements
    bool afterSpace_ = false;  // the last character data was a blank
};

bool isEncrypted(const ZipPackage& zip)
{
    std::vector<unsigned char> manifest;
    if (!zip.read("META-INF/manifest.xml", manifest))
        return false;
    const std::string_view text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
    return text.find("encryption-data") != std::string_view::npos;
}

// Where a piece of content.xml may end: right after the last end tag of a
// table row ("</table:table-row>", whatever the prefix) in bytes, or npos.
std::size_t afterLastRowEnd(std::string_view bytes)
{
    static constexpr std::string_view kName = "table-row>";
    std::size_t at = bytes.size();
    while (at >= kName.size() + 2) {
        const std::size_t found = bytes.rfind(kName, at - kName.size());
        if (found == std::string_view::npos || found < 2)
            return std::string_view::npos;
        std::size_t k = found;
        if (bytes[k - 1] == ':') {  // a prefix before the colon
            --k;
            while (k > 0 && bytes[k - 1] != '/' && bytes[k - 1] != '<' && bytes[k - 1] != '>' &&
                   !xml::isSpace(bytes[k - 1]) && bytes[k - 1] != ':')
                --k;
            if (k == found - 1)
                k = 0;  // no prefix before the colon
        }
        if (k >= 2 && bytes[k - 1] == '/' && bytes[k - 2] == '<')
            return found + kName.size();
        at = found + kName.size() - 1;
        if (found == 0)
            break;
    }
    return std::string_view::npos;
}

// A piece of content.xml and, once parsed on a worker, the rows of the first
// table it holds and how it ended.
struct ContentPiece {
    std::string bytes;
    std::uint32_t crc = 0;  // of bytes
    RecordedRows rows;
    std::unique_ptr<ContentHandler> handler;
    xml::Fragment fragment;
    bool betweenRows = false;  // it ended between two rows of the first table
    bool failed = false;
    bool parsed = false;  // or passed over: parsed is false then, skipped true
    bool skipped = false;
};

// Reads content.xml on several threads: one unpacks it and cuts it into
// pieces after the end of a table row, workers parse the pieces as if each
// began between two rows of the first table, recording its rows, and this
// thread puts the rows into the sheet in order, while each piece begins where
// the one before ended (between two rows of the first table, inside the same
// elements). From the first piece that does not (the first table ends in it,
// or starts late, or a row holds a table of its own), this thread reads the
// pieces itself, in order, with the state the pieces before left (the other
// tables are only named). A document that cannot be read so (a cut inside
// markup, UTF-16, damage of any kind) gives none: the caller reads it again
// in one go, which gives its table or its error. Memory: a few pieces per
// thread.
std::optional<std::vector<std::string>> readContentInPieces(const ZipPackage& zip, SheetBuilder& sheet,
                                                            const CellFormatter& format, int workers)
{
    const std::size_t pieceBytes = sheetPieceBytes();
    const std::size_t maxPieceBytes = std::max<std::size_t>(pieceBytes * 16, std::size_t{64} << 20);
    const std::size_t inFlight = static_cast<std::size_t>(workers) + 2;
    const char* const part = "content.xml";

    std::unique_ptr<ZipPackage::Stream> stream = zip.open(part);
    if (!stream)
        return std::nullopt;
    // The workers sum the pieces' bytes; this thread puts the sums together.
    const std::uint32_t expectedCrc = stream->leaveCheckSum();

    std::mutex mutex;
    // Each waits on its own: the workers for pieces, this thread for the
    // next piece parsed, the unpacking thread for room.
    std::condition_variable work, parsed, room;
    std::deque<std::unique_ptr<ContentPiece>> pieces;  // pieces[0] is piece number `applied`
    std::size_t applied = 0, produced = 0, nextToParse = 0;
    bool allProduced = false, giveUp = false, stop = false, passOver = false;
    // The storage of pieces applied, for the next ones (fresh pages cost the
    // unpacking thread their faults).
    std::vector<std::string> spare;

    auto producer = [&] {
        try {
            std::string carry;
            bool first = true;
            bool atEnd = false;
            while (!atEnd) {
                std::string bytes;
                {
                    std::lock_guard lock(mutex);
                    if (!spare.empty()) {
                        bytes = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                bytes.assign(carry);
                carry.clear();
                auto readMore = [&](std::size_t want) {
                    while (bytes.size() < want && !atEnd) {
                        const std::size_t at = bytes.size();
                        bytes.resize(want);
                        const std::size_t got = stream->read(bytes.data() + at, want - at);
                        bytes.resize(at + got);
                        if (got == 0)
                            atEnd = true;
                    }
                };
                readMore(pieceBytes);
                if (first) {
                    const auto b0 = bytes.size() > 0 ? static_cast<unsigned char>(bytes[0]) : 0;
                    const auto b1 = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
                    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) || (b0 == '<' && b1 == 0) ||
                        (b0 == 0 && b1 == '<'))
                        throw FormatError("UTF-16");
                    first = false;
                }
                std::size_t cut = atEnd ? bytes.size() : afterLastRowEnd(bytes);
                while (cut == std::string::npos) {
                    // No row ends in the piece yet: it grows to twice its
                    // size, and only what is new is searched.
                    if (bytes.size() >= maxPieceBytes)
                        throw FormatError("no row ends");
                    const std::size_t searched = bytes.size() > 16 ? bytes.size() - 16 : 0;
                    readMore(std::max(bytes.size() * 2, pieceBytes));
                    if (atEnd) {
                        cut = bytes.size();
                    } else {
                        const std::size_t found = afterLastRowEnd(std::string_view(bytes).substr(searched));
                        cut = found == std::string::npos ? found : searched + found;
                    }
                }
                carry.assign(bytes, cut, std::string::npos);
                bytes.resize(cut);
                auto piece = std::make_unique<ContentPiece>();
                piece->bytes = std::move(bytes);
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return stop || produced - applied < inFlight; });
                if (stop)
                    return;
                pieces.push_back(std::move(piece));
                ++produced;
                work.notify_one();
            }
            std::lock_guard lock(mutex);
            allProduced = true;
            work.notify_all();
            parsed.notify_all();
        } catch (...) {
            std::lock_guard lock(mutex);
            giveUp = true;
            work.notify_all();
            parsed.notify_all();
        }
    };

    auto worker = [&] {
        for (;;) {
            ContentPiece* piece = nullptr;
            std::size_t number = 0;
            bool pass = false;
            {
                std::unique_lock lock(mutex);
                work.wait(lock, [&] { return stop || giveUp || nextToParse < produced || allProduced; });
                if (stop || giveUp || nextToParse >= produced)
                    return;
                number = nextToParse++;
                piece = pieces[number - applied].get();
                pass = passOver;
            }
            if (!pass) {
                try {
                    piece->fragment.atDocumentStart = number == 0;
                    piece->handler = std::make_unique<ContentHandler>(&piece->rows, format, number > 0);
                    piece->crc = static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(piece->bytes.data()), static_cast<uInt>(piece->bytes.size())));
                    parseXmlFragment(piece->bytes, *piece->handler, part, piece->fragment);
                    piece->betweenRows = piece->handler->betweenRowsOfFirstTable();
                } catch (...) {
                    piece->failed = true;
                }
            }
            std::lock_guard lock(mutex);
            piece->parsed = !pass;
            piece->skipped = pass;
            if (number == applied)
                parsed.notify_one();
        }
    };

    std::vector<std::thread> threads;
    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            work.notify_all();
            parsed.notify_all();
            room.notify_all();
        }
        for (std::thread& t : threads)
            t.join();
        threads.clear();
    };

    try {
        threads.emplace_back(producer);
        for (int w = 0; w < workers; ++w)
            threads.emplace_back(worker);
    } catch (const std::system_error&) {
        finish();
        return std::nullopt;  // no threads to be had: read in one go
    }
    auto recycle = [&](ContentPiece& piece) {
        std::lock_guard lock(mutex);
        if (spare.size() < inFlight)
            spare.push_back(std::move(piece.bytes));
    };
    bool whole = true;
    std::vector<std::string> names;
    try {
        ContentHandler content(&sheet, format);
        bool inOrder = false;  // this thread reads the pieces itself from here on
        std::vector<std::string> open;  // the elements open where the next piece begins
        std::size_t elements = 0;
        uLong crc = crc32(0, nullptr, 0);
        // The elements a piece closed and left open, checked against those
        // open before it.
        auto nests = [&](const xml::Fragment& f) {
            bool fits = f.complete && f.closedBefore.size() <= open.size() &&
                        static_cast<long long>(open.size()) + f.deepest < static_cast<long long>(kMaxXmlDepth);
            for (std::size_t k = 0; fits && k < f.closedBefore.size(); ++k)
                fits = f.closedBefore[k] == open[open.size() - 1 - k];
            if (!fits)
                return false;
            open.resize(open.size() - f.closedBefore.size());
            open.insert(open.end(), f.open.begin(), f.open.end());
            elements += f.elements;
            return true;
        };
        for (std::size_t number = 0;; ++number) {
            std::unique_ptr<ContentPiece> piece;
            {
                std::unique_lock lock(mutex);
                parsed.wait(lock, [&] {
                    return giveUp || (!pieces.empty() && (pieces.front()->parsed || pieces.front()->skipped)) ||
                           (allProduced && applied == produced);
                });
                if (giveUp) {
                    whole = false;
                    break;
                }
                if (pieces.empty())
                    break;  // every piece applied
                piece = std::move(pieces.front());
                pieces.pop_front();
                ++applied;
                room.notify_one();
            }
            if (!inOrder && piece->parsed && !piece->failed && piece->betweenRows && nests(piece->fragment)) {
                if (number == 0)
                    content.continueFirstTable(*piece->handler);
                content.replay(piece->rows);
                crc = crc32_combine(crc, piece->crc, static_cast<z_off_t>(piece->bytes.size()));
                recycle(*piece);
                continue;
            }
            if (!inOrder) {
                inOrder = true;
                std::lock_guard lock(mutex);
                passOver = true;  // the pieces still to come are read here
            }
            xml::Fragment f;
            f.atDocumentStart = number == 0;
            parseXmlFragment(piece->bytes, content, part, f);
            if (!nests(f)) {
                whole = false;
                break;
            }
            crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(piece->bytes.data()),
                                           static_cast<uInt>(piece->bytes.size())),
                                static_cast<z_off_t>(piece->bytes.size()));
            recycle(*piece);
        }
        // An incomplete document, or bytes that fail the check sum: reading
        // the part in one go says so.
        if (whole && (!open.empty() || elements == 0 || crc != expectedCrc))
            whole = false;
        names = std::move(content.names);
    } catch (...) {
        whole = false;
    }
    finish();
    if (!whole)
        return std::nullopt;
    countSheetReadInPieces();
    return names;
}

}  // namespace

std::vector<std::string> readOds(const std::string& path, SheetBuilder* sheet, const CellFormatter& format)
{
    const ZipPackage zip(path);
    if (isEncrypted(zip))
        throw FormatError("the workbook is password-protected (encrypted)");
    const int workers = core::workerThreads(std::size_t{1} << 20);
    if (sheet && workers > 1 && zip.partSize("content.xml") > 2 * sheetPieceBytes()) {
        if (std::optional<std::vector<std::string>> names = readContentInPieces(zip, *sheet, format, workers)) {
            if (names->empty())
                throw FormatError("the workbook holds no sheet");
            return *names;
        }
        sheet->clear();  // read again in one go
    }
    ContentHandler handler(sheet, format);
    if (!parsePart(zip, "content.xml", handler))
        throw FormatError("it is no spreadsheet: the package holds no content.xml");
    if (sheet && handler.names.empty())
        throw FormatError("the workbook holds no sheet");
    return handler.names;
}

}  // namespace io::wb
