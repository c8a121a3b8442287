// The .ods reader (OpenDocument spreadsheets).
//
// content.xml holds the sheets as tables of rows of cells. A row or a cell may
// stand for several equal ones (number-rows-repeated, number-columns-repeated);
// a cell's value is in its attributes by value type, and its shown text in
// paragraphs.
#include "io/workbook/part_pieces.h"
#include "io/workbook/zip_package.h"

#include "core/parallel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <span>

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

// A piece of content.xml and, once parsed on a worker, the rows of the first
// table it holds and how it ended.
struct ContentPiece : PartPiece {
    RecordedRows rows;
    std::unique_ptr<ContentHandler> handler;
    bool betweenRows = false;  // it ended between two rows of the first table
};

// The pieces of content.xml, parsed as if each began between two rows of the
// first table; their rows go into the sheet while each piece begins where the
// one before ended. From the first piece that does not (the first table ends
// in it, or starts late, or a row holds a table of its own), this thread
// parses the pieces itself, in order, with the state the pieces before left
// (the other tables are only named).
class ContentPieces : public PieceParser {
public:
    ContentPieces(SheetBuilder& sheet, const CellFormatter& format)
        : content(&sheet, format), format_(format)
    {
    }

    std::unique_ptr<PartPiece> newPiece() const override { return std::make_unique<ContentPiece>(); }
    void parse(PartPiece& p, std::size_t number) const override
    {
        auto& piece = static_cast<ContentPiece&>(p);
        piece.handler = std::make_unique<ContentHandler>(&piece.rows, format_, number > 0);
        parseXmlFragment(piece.bytes, *piece.handler, kPart, piece.fragment);
        piece.betweenRows = piece.handler->betweenRowsOfFirstTable();
    }
    bool fits(const PartPiece& piece, std::size_t) const override
    {
        return static_cast<const ContentPiece&>(piece).betweenRows;
    }
    void apply(PartPiece& p, std::size_t number) override
    {
        auto& piece = static_cast<ContentPiece&>(p);
        if (number == 0)
            content.continueFirstTable(*piece.handler);
        content.replay(piece.rows);
    }
    bool readsOnInOrder() const override { return true; }
    void readInOrder(std::string_view bytes, xml::Fragment& fragment) override
    {
        parseXmlFragment(bytes, content, kPart, fragment);
    }

    static constexpr const char* kPart = "content.xml";
    ContentHandler content;  // the sheet's

private:
    const CellFormatter& format_;
};

// Reads content.xml on several threads (part_pieces.h); a document that
// cannot be read so (a cut inside markup, UTF-16, damage of any kind) gives
// none: the caller reads it again in one go, which gives its table or its
// error.
std::optional<std::vector<std::string>> readContentInPieces(const ZipPackage& zip, SheetBuilder& sheet,
                                                            const CellFormatter& format, int workers)
{
    std::unique_ptr<ZipPackage::Stream> stream = zip.open(ContentPieces::kPart);
    if (!stream)
        return std::nullopt;
    try {
        ContentPieces pieces(sheet, format);
        if (!readPartInPieces(*stream, ContentPieces::kPart, RowEnd{"table-row>", 16}, workers, pieces))
            return std::nullopt;
        return std::move(pieces.content.names);
    } catch (...) {
        return std::nullopt;
    }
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
