// The .xlsx reader (Office Open XML spreadsheets).
//
// The package's relationships lead from the root to the workbook part, and
// from the workbook to its sheets, shared strings and styles. We read the
// workbook (sheet order, date system), the relationships (which sheet is a
// worksheet and where it lies), the styles (which cell formats show dates),
// the shared strings, and then stream the first worksheet's cells straight
// into the table.
#include "io/workbook/part_pieces.h"
#include "io/workbook/zip_package.h"

#include "core/parallel.h"

#include <charconv>
#include <memory>
#include <system_error>
#include <unordered_map>

namespace io::wb {

namespace {

constexpr std::string_view kOfficeDocument = "/officeDocument";
constexpr std::string_view kWorksheet = "/worksheet";
constexpr std::string_view kSharedStrings = "/sharedStrings";
constexpr std::string_view kStyles = "/styles";

bool endsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string folderOf(std::string_view part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash));
}

std::string relationshipsOf(std::string_view part)
{
    const std::size_t slash = part.rfind('/');
    if (slash == std::string_view::npos)
        return "_rels/" + std::string(part) + ".rels";
    return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

// A relationship target resolved against the folder of its source part.
std::string resolve(const std::string& folder, std::string_view target)
{
    std::string joined;
    if (!target.empty() && target.front() == '/')
        joined = std::string(target.substr(1));
    else
        joined = folder.empty() ? std::string(target) : folder + "/" + std::string(target);
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (begin <= joined.size()) {
        std::size_t end = joined.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = joined.size();
        const std::string piece = joined.substr(begin, end - begin);
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        begin = end + 1;
    }
    std::string result;
    for (const std::string& p : parts)
        result += (result.empty() ? "" : "/") + p;
    return result;
}

// Handlers see every attribute before the start of its element.
struct HandlerBase {
    void end_declaration() {}
    void text(std::string_view) {}
};

struct Relationship {
    std::string type;
    std::string target;
};

struct RelationshipsHandler : HandlerBase {
    std::unordered_map<std::string, Relationship> byId;
    std::vector<Relationship> inOrder;  // as the part lists them
    std::string id, type, target;
    bool external = false;

    void attribute(std::string_view, std::string_view name, std::string_view value)
    {
        if (name == "Id")
            id = value;
        else if (name == "Type")
            type = value;
        else if (name == "Target")
            target = value;
        else if (name == "TargetMode")
            external = value == "External";
    }
    void start(std::string_view, std::string_view name)
    {
        if (name == "Relationship" && !external) {
            byId[id] = Relationship{type, target};
            inOrder.push_back(Relationship{type, target});
        }
        id.clear();
        type.clear();
        target.clear();
        external = false;
    }
    void end(std::string_view, std::string_view) {}
};

struct WorkbookHandler : HandlerBase {
    struct Sheet {
        std::string name;
        std::string relationship;
    };
    std::vector<Sheet> sheets;
    bool epoch1904 = false;
    std::string name, relationship, date1904;
    int depth = 0;  // of the element being started: 0 for the workbook itself

    void attribute(std::string_view ns, std::string_view attr, std::string_view value)
    {
        if (attr == "name")
            name = value;
        else if (attr == "id" && !ns.empty())
            relationship = value;
        else if (attr == "date1904")
            date1904 = value;
    }
    void start(std::string_view, std::string_view element)
    {
        if (element == "sheet")
            sheets.push_back(Sheet{name, relationship});
        else if (element == "workbookPr" && depth == 1)
            // Only the workbook's own properties: extensions (x15:workbookPr
            // in extLst) carry a workbookPr of their own without the date
            // system.
            epoch1904 = date1904 == "1" || date1904 == "true";
        ++depth;
        name.clear();
        relationship.clear();
        date1904.clear();
    }
    void end(std::string_view, std::string_view) { --depth; }
};

struct StylesHandler : HandlerBase {
    std::unordered_map<long long, NumberKind> formats;
    std::vector<long long> cellFormats;  // number format of each cell format
    bool inCellXfs = false;
    long long numFmtId = 0;
    std::string formatCode;

    void attribute(std::string_view, std::string_view name, std::string_view value)
    {
        if (name == "numFmtId")
            numFmtId = parseInteger(value, 0);
        else if (name == "formatCode")
            formatCode = value;
    }
    void start(std::string_view, std::string_view name)
    {
        if (name == "numFmt")
            formats[numFmtId] = formatCodeKind(formatCode);
        else if (name == "cellXfs")
            inCellXfs = true;
        else if (name == "xf" && inCellXfs)
            cellFormats.push_back(numFmtId);
        numFmtId = 0;
        formatCode.clear();
    }
    void end(std::string_view, std::string_view name)
    {
        if (name == "cellXfs")
            inCellXfs = false;
    }

    std::vector<NumberKind> kinds() const
    {
        std::vector<NumberKind> result;
        result.reserve(cellFormats.size());
        for (long long id : cellFormats) {
            const auto it = formats.find(id);
            result.push_back(it != formats.end() ? it->second
                                                 : builtinFormatKind(static_cast<int>(id)));
        }
        return result;
    }
};

// Text of one cell grows at most to what a cell holds.
void appendCellText(std::string& text, std::string_view more, const char* what)
{
    if (text.size() + more.size() > DataTable::kMaxCellBytes)
        throw FormatError(std::string(what) + " of the workbook holds more than 16 MB of text");
    text.append(more);
}

struct SharedStringsHandler {
    StringPool& pool;
    std::string current;
    bool inItem = false;
    bool inText = false;
    int phonetic = 0;

    explicit SharedStringsHandler(StringPool& p)
        : pool(p)
    {
    }
    void end_declaration() {}
    void attribute(std::string_view, std::string_view, std::string_view) {}
    void start(std::string_view, std::string_view name)
    {
        if (name == "si") {
            inItem = true;
            current.clear();
        } else if (name == "rPh") {
            ++phonetic;
        } else if (name == "t" && inItem && phonetic == 0) {
            inText = true;
        }
    }
    void end(std::string_view, std::string_view name)
    {
        if (name == "si") {
            decodeEscapes(current);
            pool.add(current);
            inItem = false;
        } else if (name == "rPh") {
            --phonetic;
        } else if (name == "t") {
            inText = false;
        }
    }
    void text(std::string_view chars)
    {
        if (inText)
            appendCellText(current, chars, "a shared string");
    }
};

// A cell reference such as "B12" (column letters, row digits), both parts
// optional; -1 for a part that is missing or out of range.
void parseReference(std::string_view ref, int& row, int& col)
{
    std::size_t i = 0;
    long long c = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        if (c <= SheetBuilder::kMaxColumns)
            c = c * 26 + ((ref[i] | 0x20) - 'a' + 1);
        ++i;
    }
    const std::size_t digits = i;
    long long r = 0;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        if (r <= SheetBuilder::kMaxRows)
            r = r * 10 + (ref[i] - '0');
        ++i;
    }
    const bool valid = i == ref.size();
    col = (valid && digits > 0 && c <= SheetBuilder::kMaxColumns) ? static_cast<int>(c - 1) : -1;
    row = (valid && i > digits && r >= 1 && r <= SheetBuilder::kMaxRows) ? static_cast<int>(r - 1) : -1;
}

enum class CellType { Number, SharedString, InlineString, FormulaString, Boolean, Error, Date };

CellType cellType(std::string_view t)
{
    if (t == "s")
        return CellType::SharedString;
    if (t == "inlineStr")
        return CellType::InlineString;
    if (t == "str")
        return CellType::FormulaString;
    if (t == "b")
        return CellType::Boolean;
    if (t == "e")
        return CellType::Error;
    if (t == "d")
        return CellType::Date;
    return CellType::Number;
}

// Where the cells of a worksheet go: straight into the table (SheetCells),
// or, for a piece parsed on a worker thread, into a record that is put into
// the table later in the document's order (RecordedCells).
class SheetCells {
public:
    SheetCells(SheetBuilder& sheet, const CellFormatter& format, const StringPool& strings, bool epoch1904)
        : sheet_(sheet), format_(format), strings_(sheet, strings), epoch1904_(epoch1904)
    {
    }
    void expectRows(int rows) { sheet_.expectRows(rows); }
    void text(int row, int col, std::string_view text) { sheet_.set(row, col, text); }
    void shared(int row, int col, std::size_t index) { strings_.put(row, col, index); }
    // A number whose format shows a date or a time.
    void serial(int row, int col, std::string_view value, NumberKind kind)
    {
        double v = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        if (r.ec != std::errc()) {
            text(row, col, value);
            return;
        }
        format_.serial(v, kind, epoch1904_, text_);
        text(row, col, text_);
    }
    // A date cell (t="d"): an ISO 8601 text.
    void isoDate(int row, int col, std::string_view value)
    {
        text(row, col, format_.isoDateTime(value, text_) ? std::string_view(text_) : value);
    }

private:
    SheetBuilder& sheet_;
    const CellFormatter& format_;
    SharedStringCells strings_;
    const bool epoch1904_;
    std::string text_;
};

class RecordedCells {
public:
    void expectRows(int rows) { add(Kind::ExpectRows, rows, 0, {}); }
    void text(int row, int col, std::string_view text) { add(Kind::Text, row, col, text); }
    void shared(int row, int col, std::size_t index)
    {
        add(Kind::Shared, row, col, {});
        events_.back().length = index;
    }
    void serial(int row, int col, std::string_view value, NumberKind kind)
    {
        add(Kind::Serial, row, col, value);
        events_.back().numberKind = kind;
    }
    void isoDate(int row, int col, std::string_view value) { add(Kind::IsoDate, row, col, value); }

    // Gives the cells to the table's side, in the order they came.
    void replay(SheetCells& cells) const
    {
        for (const Event& e : events_) {
            const std::string_view text(bytes_.data() + e.offset, e.kind == Kind::Shared ? 0 : e.length);
            switch (e.kind) {
            case Kind::ExpectRows: cells.expectRows(e.row); break;
            case Kind::Text: cells.text(e.row, e.col, text); break;
            case Kind::Shared: cells.shared(e.row, e.col, e.length); break;
            case Kind::Serial: cells.serial(e.row, e.col, text, e.numberKind); break;
            case Kind::IsoDate: cells.isoDate(e.row, e.col, text); break;
            }
        }
    }

private:
    enum class Kind : std::uint8_t { ExpectRows, Text, Shared, Serial, IsoDate };
    struct Event {
        int row, col;
        std::size_t offset, length;
        Kind kind;
        NumberKind numberKind;
    };
    void add(Kind kind, int row, int col, std::string_view text)
    {
        events_.push_back(Event{row, col, bytes_.size(), text.size(), kind, NumberKind::Plain});
        bytes_.append(text);
    }
    std::vector<Event> events_;
    std::string bytes_;
};

// The handler's state between two rows of the sheet data, where the pieces
// parsed on worker threads begin.
struct BetweenRows {
    bool inSheetData, inCell, inValue, inInline, inText;
    int phonetic;
    bool operator==(const BetweenRows&) const = default;
};
constexpr BetweenRows kBetweenRows{true, false, false, false, false, 0};

template <class Cells>
class SheetHandler {
public:
    // A handler for the whole part, or (betweenRows) for a piece of it that
    // begins between two rows of the sheet data.
    SheetHandler(Cells& cells, const CellFormatter& format, const std::vector<NumberKind>& cellKinds,
                 bool betweenRows = false)
        : cells_(cells), format_(format), kinds_(cellKinds)
    {
        if (betweenRows) {
            inSheetData_ = true;
            rowKnown_ = colKnown_ = false;
            piece_ = true;
        }
    }

    // The state where a piece ends, to match the next piece's beginning.
    BetweenRows state() const { return {inSheetData_, inCell_, inValue_, inInline_, inText_, phonetic_}; }
    // A piece needed what came before it (a row or cell without its
    // reference, the sheet's dimension): it must be read in one go.
    bool needsWhatCameBefore() const { return needsBefore_; }

    void end_declaration() { resetAttributes(); }

    void attribute(std::string_view ns, std::string_view name, std::string_view value)
    {
        if (!ns.empty())
            return;
        if (!inSheetData_) {
            if (name == "ref") {  // <dimension ref="A1:J1000">: its last row
                int col = 0;
                const std::size_t colon = value.find(':');
                parseReference(colon == std::string_view::npos ? value : value.substr(colon + 1), dimensionLastRow_, col);
                ++dimensionLastRow_;
            }
            return;
        }
        if (name.size() != 1)
            return;
        switch (name[0]) {
        case 'r':
            parseReference(value, attrRow_, attrCol_);
            break;
        case 't':
            attrType_ = cellType(value);
            break;
        case 's':
            attrStyle_ = parseInteger(value, 0);
            break;
        default:
            break;
        }
    }

    void start(std::string_view, std::string_view name)
    {
        if (inSheetData_) {
            if (name == "c") {
                // A cell reference of digits only (r="3", as one writer
                // numbers the cells of a row) names no cell: the cell
                // follows the one before it in its row.
                if (attrCol_ < 0)
                    attrRow_ = -1;
                if ((attrRow_ < 0 && !rowKnown_) || (attrCol_ < 0 && !colKnown_))
                    needsBefore_ = true;
                cellRow_ = attrRow_ >= 0 ? attrRow_ : (row_ < 0 ? 0 : row_);
                cellCol_ = attrCol_ >= 0 ? attrCol_ : col_ + 1;
                col_ = cellCol_;
                colKnown_ = true;
                type_ = attrType_;
                style_ = attrStyle_;
                value_.clear();
                inline_.clear();
                hasInline_ = false;
                inCell_ = true;
            } else if (inCell_) {
                if (name == "v") {
                    inValue_ = true;
                } else if (name == "is") {
                    inInline_ = true;
                    hasInline_ = true;
                } else if (name == "rPh") {
                    ++phonetic_;
                } else if (name == "t" && inInline_ && phonetic_ == 0) {
                    inText_ = true;
                }
            } else if (name == "row") {
                if (attrRow_ < 0 && !rowKnown_)
                    needsBefore_ = true;
                row_ = attrRow_ >= 0 ? attrRow_ : row_ + 1;
                col_ = -1;
                rowKnown_ = colKnown_ = true;
            }
        } else if (name == "sheetData") {
            inSheetData_ = true;
        } else if (name == "dimension" && (dimensionLastRow_ > 0 || piece_)) {
            // The last reference seen outside the sheet data may lie before the piece.
            if (piece_)
                needsBefore_ = true;
            cells_.expectRows(dimensionLastRow_);
        }
        resetAttributes();
    }

    void end(std::string_view, std::string_view name)
    {
        if (!inCell_) {
            if (name == "sheetData")
                inSheetData_ = false;
            return;
        }
        if (name == "v")
            inValue_ = false;
        else if (name == "t")
            inText_ = false;
        else if (name == "rPh")
            --phonetic_;
        else if (name == "is")
            inInline_ = false;
        else if (name == "c") {
            // Whatever a (misnested) cell left open ends with it.
            inCell_ = inValue_ = inText_ = inInline_ = false;
            phonetic_ = 0;
            finishCell();
        }
    }

    void text(std::string_view chars)
    {
        if (inValue_)
            appendCellText(value_, chars, "a cell");
        else if (inText_)
            appendCellText(inline_, chars, "a cell");
    }

private:
    void resetAttributes()
    {
        attrRow_ = -1;
        attrCol_ = -1;
        attrType_ = CellType::Number;
        attrStyle_ = 0;
    }

    NumberKind kindOf(long long style) const
    {
        return style >= 0 && static_cast<std::size_t>(style) < kinds_.size()
            ? kinds_[static_cast<std::size_t>(style)]
            : NumberKind::Plain;
    }

    void put(std::string_view text) { cells_.text(cellRow_, cellCol_, text); }

    void finishCell()
    {
        switch (type_) {
        case CellType::Number: {
            if (value_.empty())
                return;
            const NumberKind kind = kindOf(style_);
            if (kind == NumberKind::Plain) {
                put(format_.numberText(value_, text_) ? std::string_view(text_) : std::string_view(value_));
                return;
            }
            cells_.serial(cellRow_, cellCol_, value_, kind);
            return;
        }
        case CellType::SharedString: {
            const long long index = parseInteger(value_, -1);
            if (index >= 0)
                cells_.shared(cellRow_, cellCol_, static_cast<std::size_t>(index));
            return;
        }
        case CellType::InlineString:
            if (hasInline_)
                value_.swap(inline_);
            [[fallthrough]];
        case CellType::FormulaString:
            decodeEscapes(value_);
            put(value_);
            return;
        case CellType::Boolean:
            if (!value_.empty())
                put(CellFormatter::boolean(value_ == "1" || value_ == "true"));
            return;
        case CellType::Error:
            put(value_);
            return;
        case CellType::Date:
            cells_.isoDate(cellRow_, cellCol_, value_);
            return;
        }
    }

    Cells& cells_;
    const CellFormatter& format_;
    const std::vector<NumberKind>& kinds_;

    int attrRow_ = -1, attrCol_ = -1;
    CellType attrType_ = CellType::Number;
    long long attrStyle_ = 0;

    bool inSheetData_ = false;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
    bool inText_ = false;
    bool hasInline_ = false;
    int phonetic_ = 0;
    int row_ = -1, col_ = -1;
    bool rowKnown_ = true, colKnown_ = true;  // false at the start of a piece
    bool needsBefore_ = false;
    bool piece_ = false;  // parsing a piece that begins between two rows
    int cellRow_ = 0, cellCol_ = 0;
    int dimensionLastRow_ = 0;
    CellType type_ = CellType::Number;
    long long style_ = 0;
    std::string value_, inline_, text_;
};

// Reads the worksheet part in one go on this thread.
void readSheetInOneGo(const ZipPackage& zip, const std::string& part, SheetBuilder& sheet,
                      const CellFormatter& format, const StringPool& strings, const std::vector<NumberKind>& kinds,
                      bool epoch1904)
{
    SheetCells cells(sheet, format, strings, epoch1904);
    SheetHandler<SheetCells> handler(cells, format, kinds);
    if (!parsePart(zip, part, handler))
        throw FormatError("the file is damaged (the first worksheet's part " + part + " is missing)");
}

// A piece of the worksheet part and, once parsed, its cells and how it ended.
struct SheetPiece : PartPiece {
    RecordedCells cells;
    BetweenRows end{};
    bool needsBefore = false;
};

// The pieces of the worksheet part (part_pieces.h), cut after the end of a
// row: each must begin between two rows of the sheet data, and a row or cell
// without its reference needs the pieces before it. A part that cannot be
// read so (a piece that ends inside markup, a row without its reference, a
// part in UTF-16, damage of any kind) is read again in one go, which gives
// the table, or the error, of reading it in one go.
class SheetPieces : public PieceParser {
public:
    SheetPieces(SheetBuilder& sheet, const CellFormatter& format, const StringPool& strings,
                const std::vector<NumberKind>& kinds, bool epoch1904, const std::string& part)
        : format_(format), kinds_(kinds), part_(part), cells_(sheet, format, strings, epoch1904)
    {
    }

    std::unique_ptr<PartPiece> newPiece() const override { return std::make_unique<SheetPiece>(); }
    void parse(PartPiece& p, std::size_t number) const override
    {
        auto& piece = static_cast<SheetPiece&>(p);
        SheetHandler<RecordedCells> handler(piece.cells, format_, kinds_, number > 0);
        parseXmlFragment(piece.bytes, handler, part_.c_str(), piece.fragment);
        piece.end = handler.state();
        piece.needsBefore = handler.needsWhatCameBefore();
    }
    bool fits(const PartPiece& p, std::size_t number) const override
    {
        const auto& piece = static_cast<const SheetPiece&>(p);
        return !piece.needsBefore && (number == 0 || state_ == kBetweenRows);
    }
    void apply(PartPiece& p, std::size_t) override
    {
        auto& piece = static_cast<SheetPiece&>(p);
        state_ = piece.end;
        piece.cells.replay(cells_);
    }

private:
    const CellFormatter& format_;
    const std::vector<NumberKind>& kinds_;
    const std::string& part_;
    SheetCells cells_;
    BetweenRows state_{};  // where the piece applied last ended
};

// Reads the worksheet part on several threads; false when it must be read
// again in one go.
bool readSheetInPieces(const ZipPackage& zip, const std::string& part, SheetBuilder& sheet,
                       const CellFormatter& format, const StringPool& strings, const std::vector<NumberKind>& kinds,
                       bool epoch1904, int workers)
{
    std::unique_ptr<ZipPackage::Stream> stream = zip.open(part);
    if (!stream)
        throw FormatError("the file is damaged (the first worksheet's part " + part + " is missing)");
    SheetPieces pieces(sheet, format, strings, kinds, epoch1904, part);
    return readPartInPieces(*stream, part.c_str(), RowEnd{"row>", 8}, workers, pieces);
}

}  // namespace

std::vector<std::string> readXlsx(const std::string& path, SheetBuilder* sheet, const CellFormatter& format)
{
    return readXlsx(ZipPackage(path), sheet, format);
}

std::vector<std::string> readXlsx(const ZipPackage& zip, SheetBuilder* sheet, const CellFormatter& format)
{
    RelationshipsHandler root;
    std::string workbookPart = "xl/workbook.xml";
    if (parsePart(zip, "_rels/.rels", root))
        for (const auto& [id, rel] : root.byId)
            if (endsWith(rel.type, kOfficeDocument))
                workbookPart = resolve("", rel.target);
    if (endsWith(workbookPart, ".bin"))
        throw FormatError("it is an Excel binary workbook (.xlsb); save it as .xlsx or .xls");

    WorkbookHandler workbook;
    if (!parsePart(zip, workbookPart, workbook))
        throw FormatError("it is no spreadsheet: the package holds no workbook part");
    RelationshipsHandler relationships;
    parsePart(zip, relationshipsOf(workbookPart), relationships);
    const std::string folder = folderOf(workbookPart);

    std::vector<std::string> names;
    std::string firstSheetPart;
    for (const WorkbookHandler::Sheet& s : workbook.sheets) {
        const auto it = relationships.byId.find(s.relationship);
        if (it == relationships.byId.end() || !endsWith(it->second.type, kWorksheet))
            continue;  // chart sheets, dialog sheets and macro sheets hold no cells
        names.push_back(s.name);
        if (firstSheetPart.empty())
            firstSheetPart = resolve(folder, it->second.target);
    }
    if (!sheet)
        return names;
    if (firstSheetPart.empty())
        throw FormatError("the workbook holds no worksheet");

    // A workbook has one styles part and one shared strings part: of the
    // relationships of each kind, the first in the part's order whose target
    // the package holds names it. Each is parsed once, however many
    // relationships name it (a thousand naming one large part would
    // otherwise parse it a thousand times, and repeat its strings or formats
    // in the table of each).
    std::string stylesPart, sharedStringsPart;
    for (const Relationship& rel : relationships.inOrder) {
        std::string* part = endsWith(rel.type, kStyles)          ? &stylesPart
                            : endsWith(rel.type, kSharedStrings) ? &sharedStringsPart
                                                                 : nullptr;
        if (part && part->empty())
            *part = zip.find(resolve(folder, rel.target));
    }
    if (stylesPart == sharedStringsPart)
        stylesPart.clear();
    StylesHandler styles;
    StringPool strings;
    if (!stylesPart.empty())
        parsePart(zip, stylesPart, styles);
    if (!sharedStringsPart.empty()) {
        SharedStringsHandler handler(strings);
        parsePart(zip, sharedStringsPart, handler);
    }
    const std::vector<NumberKind> kinds = styles.kinds();
    const int workers = core::workerThreads(std::size_t{1} << 20);
    if (workers > 1 && zip.partSize(firstSheetPart) > 2 * sheetPieceBytes()) {
        if (readSheetInPieces(zip, firstSheetPart, *sheet, format, strings, kinds, workbook.epoch1904, workers))
            return names;
        sheet->clear();  // read again in one go
    }
    readSheetInOneGo(zip, firstSheetPart, *sheet, format, strings, kinds, workbook.epoch1904);
    return names;
}

}  // namespace io::wb
