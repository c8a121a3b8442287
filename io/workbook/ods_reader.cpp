// The .ods reader (OpenDocument spreadsheets).
//
// content.xml holds the sheets as tables of rows of cells. A row or a cell may
// stand for several equal ones (number-rows-repeated, number-columns-repeated);
// a cell's value is in its attributes by value type, and its shown text in
// paragraphs.
#include "io/workbook/zip_package.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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

class ContentHandler {
public:
    ContentHandler(SheetBuilder* sheet, const CellFormatter& format)
        : sheet_(sheet), format_(format)
    {
    }

    std::vector<std::string> names;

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
    bool firstTable() const { return names.size() == 1 && sheet_; }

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

    void endRow()
    {
        // A long text that a repeat puts in several cells is kept once.
        const int rows = std::min(rowRepeat_, SheetBuilder::kMaxRows - row_);
        // Rows come in order, so each of these cells is a new one: a repeat
        // that makes too many is refused before any is made.
        std::size_t cells = 0;
        for (const Run& run : rowCells_)
            cells += static_cast<std::size_t>(run.count);
        sheet_->expectCells(cells * static_cast<std::size_t>(rows));
        for (Run& run : rowCells_)
            if (run.text.size() >= SheetBuilder::kShareFrom && (run.count > 1 || rows > 1)) {
                run.shared = sheet_->share(run.text);
                run.isShared = true;
            }
        for (int r = 0; r < rows; ++r)
            for (const Run& run : rowCells_)
                for (int i = 0; i < run.count; ++i) {
                    if (run.isShared)
                        sheet_->setShared(row_ + r, run.col + i, run.shared);
                    else
                        sheet_->set(row_ + r, run.col + i, run.text);
                }
        row_ = static_cast<int>(std::min<long long>(static_cast<long long>(row_) + rowRepeat_,
                                                    SheetBuilder::kMaxRows));
    }

    SheetBuilder* sheet_;
    const CellFormatter& format_;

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
        DataTable::SharedText shared = 0;
        bool isShared = false;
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

}  // namespace

std::vector<std::string> readOds(const std::string& path, SheetBuilder* sheet, const CellFormatter& format)
{
    const ZipPackage zip(path);
    if (isEncrypted(zip))
        throw FormatError("the workbook is password-protected (encrypted)");
    ContentHandler handler(sheet, format);
    if (!parsePart(zip, "content.xml", handler))
        throw FormatError("it is no spreadsheet: the package holds no content.xml");
    if (sheet && handler.names.empty())
        throw FormatError("the workbook holds no sheet");
    return handler.names;
}

}  // namespace io::wb
