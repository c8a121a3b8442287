#include "io/project.h"

#include "core/numbers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace io {

QStringList projectHeaderLines(const DataTable& table, const ProjectState& state)
{
    QStringList lines;
    lines.reserve(projectline::FirstCell);
    lines << QString::number(table.colCount()) << QString::number(table.rowCount());
    // Every slot is filled before any is set, because reserve adds no elements and the assignments
    // below index into the list. With both counts written, this adds 31 lines, and a slot nobody
    // sets stays "-1".
    while (lines.size() < projectline::FirstCell)
        lines << QStringLiteral("-1");

    const int historyLines = projectline::GraphRecordLines * projectline::GraphRecordSlots;
    for (int i = 0; i < historyLines && i < state.graphHistory.size(); ++i) {
        const QString& line = state.graphHistory[i];
        if (line.isEmpty())
            break;
        lines[projectline::FirstGraphRecord + i] = line;
    }
    if (state.phaseBuilt) {
        lines[projectline::PhaseColumn] = QString::number(state.phaseColumn);
        lines[projectline::PhaseSmoothing] = QString::number(state.phaseSmoothing);
        lines[projectline::PhaseDegree] = QString::number(state.phaseDegree);
    }
    if (state.pseudoPhaseBuilt) {
        lines[projectline::PseudoXColumn] = QString::number(state.pseudoXColumn);
        lines[projectline::PseudoYColumn] = QString::number(state.pseudoYColumn);
        lines[projectline::PseudoSmoothing] = QString::number(state.pseudoSmoothing);
        lines[projectline::PseudoDegree] = QString::number(state.pseudoDegree);
    }
    return lines;
}

QStringList projectParameterLines(const ProjectState& state)
{
    // A portrait's parameters count only while that portrait is built, so values left in the state
    // by an unbuilt one do not cause the block to be written.
    bool any = (state.phaseBuilt && !state.phaseParameters.empty()) ||
               (state.pseudoPhaseBuilt && !state.pseudoParameters.empty());
    for (const SmoothingParameters& p : state.graphParameters)
        any = any || !p.empty();
    if (!any)
        return {};
    QStringList lines;
    lines << QString::fromLatin1(kSmoothingParametersMark.data(), static_cast<qsizetype>(kSmoothingParametersMark.size()));
    auto add = [&lines](const SmoothingParameters& p) {
        lines << (p.first.isEmpty() ? QStringLiteral("-1") : p.first)
              << (p.second.isEmpty() ? QStringLiteral("-1") : p.second);
    };
    // All eight records are written even if one alone has parameters, since the reader finds them
    // by position. After the mark at offset 0, graph record k starts at offset 1 + 2k, the phase
    // portrait at 13 and the pseudo-phase portrait at 15.
    for (int k = 0; k < projectline::GraphRecordSlots; ++k)
        add(k < state.graphParameters.size() ? state.graphParameters[k] : SmoothingParameters{});
    add(state.phaseBuilt ? state.phaseParameters : SmoothingParameters{});
    add(state.pseudoPhaseBuilt ? state.pseudoParameters : SmoothingParameters{});
    return lines;
}

namespace {

using TimeKind = TimeBaseChoice::Kind;

const char* kindWord(TimeKind kind)
{
    switch (kind) {
    case TimeKind::Default: return "default";
    case TimeKind::Rate: return "rate";
    case TimeKind::Column: return "column";
    case TimeKind::DateTime: return "datetime";
    }
    return "default";
}

}  // namespace

QStringList projectTimeBaseLines(const ProjectState& state)
{
    const TimeBaseChoice& t = state.timeBase;
    if (!t.chosen() && state.axesInUnits.isEmpty())
        return {};
    const QString none = QStringLiteral("-1");
    QStringList lines;
    lines << QString::fromLatin1(kTimeBaseMark.data(), static_cast<qsizetype>(kTimeBaseMark.size()));
    lines << QString::fromLatin1(kindWord(t.kind));
    lines << (t.kind == TimeKind::Rate ? QString::number(t.rate, 'g', 17) : none);
    lines << (t.fromColumnKind() ? QString::number(t.column) : none);
    lines << (t.kind == TimeKind::Column && t.unit ? QString::fromLatin1(core::timeUnitSymbol(*t.unit).data()) : none);
    lines << (t.kind == TimeKind::DateTime && !t.zone.isEmpty() ? t.zone : none);
    lines << (state.axesInUnits.isEmpty() ? none : state.axesInUnits.join(QLatin1Char(' ')));
    return lines;
}

bool isBlockName(QStringView name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               c == QLatin1Char('-');
    });
}

namespace {

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The whole number after prefix that makes the rest of line, if it does.
std::optional<std::size_t> countAfter(std::string_view line, std::string_view prefix)
{
    if (line.size() <= prefix.size() || line.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = line.substr(prefix.size());
    if (digits.size() > 12 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    std::size_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

}  // namespace

QStringList projectBlockLines(const QList<ProjectBlock>& blocks)
{
    QStringList lines;
    QStringList names;
    for (const ProjectBlock& b : blocks) {
        if (!isBlockName(b.name) || names.contains(b.name))
            throw std::invalid_argument("no name for a project block: '" + b.name.toStdString() + "'");
        names << b.name;
        lines << latin1(kBlockMark) + b.name + QLatin1Char(' ') + QString::number(b.lines.size());
        for (QString line : b.lines)
            lines << line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    if (!lines.isEmpty())
        lines << latin1(kBlocksEndMark) + QString::number(lines.size());
    return lines;
}

void WriteProjectFile(const DataTable& table, const ProjectState& state, const QString& fileName)
{
    std::vector<QByteArray> header;
    for (const QString& line : projectHeaderLines(table, state))
        header.push_back(line.toUtf8());
    std::vector<QByteArray> trailer;
    for (const QString& line : projectParameterLines(state))
        trailer.push_back(line.toUtf8());
    for (const QString& line : projectTimeBaseLines(state))
        trailer.push_back(line.toUtf8());
    const QStringList blockLines = projectBlockLines(state.blocks);
    for (const QString& line : blockLines)
        trailer.push_back(line.toUtf8());
    auto view = [](const QByteArray& bytes) {
        return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    // A byte-order mark when any line is more than ASCII: looked at in place,
    // a text shared by the cells that follow once.
    bool ascii = std::all_of(header.begin(), header.end(), [&](const QByteArray& b) { return isAscii(view(b)); }) &&
                 std::all_of(trailer.begin(), trailer.end(), [&](const QByteArray& b) { return isAscii(view(b)); });
    std::string_view checked;
    // A column held as numbers writes each text into buffer (ASCII, and
    // looked at each time: a new text in the same buffer has the same view).
    DataTable::CellBuffer buffer;
    for (int col = 0; ascii && col < table.colCount(); ++col) {
        const int rows = std::min(table.rowCount(), table.storedRows(col));
        for (int row = 0; ascii && row < rows; ++row) {
            const std::string_view text = table.cellText(col, row, buffer);
            if (text.data() == checked.data() && text.size() == checked.size() && text.data() != buffer.text)
                continue;
            checked = text;
            ascii = isAscii(text);
        }
    }
    LineWriter writer(fileName, !ascii);
    for (const QByteArray& line : header)
        writer.addCell(view(line));
    // The last cells written, to see whether the reader would take the end
    // of the cells for the parameter lines.
    const auto trailerLines = static_cast<std::size_t>(projectline::ParameterLines);
    std::vector<std::string_view> last(trailerLines);
    std::size_t written = 0;
    std::vector<DataTable::CellBuffer> buffers(trailerLines + 1);
    std::size_t turn = 0;
    for (int col = 0; col < table.colCount(); ++col) {
        const int rows = std::min(table.rowCount(), table.storedRows(col));
        for (int row = 0; row < rows; ++row) {
            // A held column's texts in buffers in turn, one more than the
            // last cells kept, so that those stay as they were written.
            const std::string_view text = table.cellText(col, row, buffers[turn]);
            if (!text.empty()) {
                turn = (turn + 1) % buffers.size();
                writer.addCell(text);
                last[written++ % trailerLines] = text;
            }
        }
    }
    // A cell that reads as the parameters' mark where their lines would
    // begin: without parameter lines of its own the file would reopen with
    // its last cells taken for them. Empty parameter lines keep them cells.
    auto readsAsMark = [](std::string_view cell) {
        if (cell.size() != kSmoothingParametersMark.size())
            return false;
        for (std::size_t i = 0; i < cell.size(); ++i) {
            const char c = cell[i] == '\r' || cell[i] == '\n' ? ' ' : cell[i];
            if (c != kSmoothingParametersMark[i])
                return false;
        }
        return true;
    };
    if (trailer.empty() && written >= trailerLines && readsAsMark(last[written % trailerLines])) {
        trailer.push_back(QByteArray(kSmoothingParametersMark.data(), static_cast<qsizetype>(kSmoothingParametersMark.size())));
        while (trailer.size() < trailerLines)
            trailer.push_back(QByteArrayLiteral("-1"));
    }
    // A last line that reads as the blocks' end line would be taken for it:
    // an end line of no blocks after it keeps it what it is.
    if (blockLines.isEmpty()) {
        std::string_view lastLine = trailer.empty() ? std::string_view() : view(trailer.back());
        if (trailer.empty() && written > 0)
            lastLine = last[(written - 1) % trailerLines];
        std::string flat(lastLine);
        std::replace(flat.begin(), flat.end(), '\r', ' ');
        std::replace(flat.begin(), flat.end(), '\n', ' ');
        if (countAfter(flat, kBlocksEndMark))
            trailer.push_back(QByteArray(kBlocksEndMark.data(), static_cast<qsizetype>(kBlocksEndMark.size())) + '0');
    }
    for (const QByteArray& line : trailer)
        writer.addCell(view(line));
    writer.commit();
}

ProjectLines::ProjectLines(TextLines lines, QString fileName)
    : lines_(std::move(lines)), fileName_(std::move(fileName))
{
    // The named blocks are the file's last lines, ended by their end line;
    // the lines they count are theirs only when they are headed blocks that
    // fill them exactly.
    if (const std::size_t n = lines_.size(); n > static_cast<std::size_t>(projectline::FirstCell)) {
        const std::optional<std::size_t> m = countAfter(lines_[n - 1], kBlocksEndMark);
        if (m && *m <= n - 1 - static_cast<std::size_t>(projectline::FirstCell)) {
            const std::size_t first = n - 1 - *m;
            QList<ProjectBlock> blocks;
            QList<int> firsts;
            std::size_t i = first;
            bool whole = true;
            while (whole && i < n - 1) {
                const std::string_view header = lines_[i];
                const std::size_t space = header.rfind(' ');
                const std::optional<std::size_t> count =
                    header.substr(0, kBlockMark.size()) == kBlockMark && space != std::string_view::npos
                        ? countAfter(header.substr(space), " ")
                        : std::nullopt;
                const QString name = count && space > kBlockMark.size()
                                         ? QString::fromUtf8(header.data() + kBlockMark.size(),
                                                             static_cast<qsizetype>(space - kBlockMark.size()))
                                         : QString();
                if (!count || !isBlockName(name) || *count > n - 2 - i) {
                    whole = false;
                    break;
                }
                ProjectBlock b{name, {}};
                for (std::size_t k = i + 1; k <= i + *count; ++k)
                    b.lines << QString::fromUtf8(lines_[k].data(), static_cast<qsizetype>(lines_[k].size()));
                firsts << static_cast<int>(i + 1);
                blocks << std::move(b);
                i += 1 + *count;
            }
            if (whole) {
                blocks_ = std::move(blocks);
                blockFirstLines_ = std::move(firsts);
                lines_.truncate(first);
            }
        }
    }
    // The time base is the file's last lines, after the cells and the
    // parameters, starting with its mark.
    {
        const std::size_t n = lines_.size();
        const auto size = static_cast<std::size_t>(projectline::TimeBaseLines);
        if (n >= static_cast<std::size_t>(projectline::FirstCell) + size && lines_[n - size] == kTimeBaseMark) {
            firstTimeBaseLine_ = static_cast<int>(n - size + 1);
            for (std::size_t i = n - size + 1; i < n; ++i)
                timeBaseLines_.emplace_back(lines_[i]);
            const std::string& views = timeBaseLines_.back();
            if (views != "-1")
                axesInUnits_ = QString::fromUtf8(views.data(), static_cast<qsizetype>(views.size()))
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            lines_.truncate(n - size);
        }
    }
    // The parameters are the last lines before it, after the cells, starting
    // with their mark.
    const std::size_t n = lines_.size();
    const auto size = static_cast<std::size_t>(projectline::ParameterLines);
    if (n >= static_cast<std::size_t>(projectline::FirstCell) + size && lines_[n - size] == kSmoothingParametersMark) {
        auto text = [this](std::size_t i) {
            const std::string_view t = lines_[i];
            return t == "-1" ? QString() : QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
        };
        firstParameterLine_ = static_cast<int>(n - size + 1);
        for (std::size_t i = n - size + 1; i < n; i += 2)
            parameters_.push_back({text(i), text(i + 1)});
        lines_.truncate(n - size);
    }
}

const ProjectBlock* ProjectLines::block(QStringView name) const
{
    for (const ProjectBlock& b : blocks_)
        if (b.name == name)
            return &b;
    return nullptr;
}

int ProjectLines::blockFirstLine(QStringView name) const
{
    for (qsizetype i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].name == name)
            return blockFirstLines_[i];
    return -1;
}

// Without a parameter block the vector is empty, so every record number gives the empty pair, as
// does one outside 0 to 7.
SmoothingParameters ProjectLines::parameters(int record) const
{
    if (record < 0 || record >= static_cast<int>(parameters_.size()))
        return {};
    return parameters_[static_cast<std::size_t>(record)];
}

SmoothingParameters parametersOf(Smoothing method, const core::SmootherSettings& settings)
{
    QStringList texts;
    for (const core::SmootherParameter& p : core::smoother(method).parameters) {
        if (p.kind == core::SmootherParameter::Kind::Degree)
            continue;
        if (p.kind == core::SmootherParameter::Kind::Lambda)
            texts << (settings.lambda ? QString::number(*settings.lambda, 'g', 17) : QStringLiteral("auto"));
        else
            texts << QString::number(settings.*p.field);
    }
    return {texts.value(0), texts.value(1)};
}

std::optional<ParameterFault> smoothingParametersFault(Smoothing method, const SmoothingParameters& p)
{
    const core::Smoother& smoother = core::smoother(method);
    const std::string caption(smoother.caption);
    std::optional<int> window;
    // The parameters other than the degree (which has its own line in the
    // record) are the record's two lines, in the list's order.
    int field = 0;
    for (const core::SmootherParameter& parameter : smoother.parameters) {
        using Kind = core::SmootherParameter::Kind;
        if (parameter.kind == Kind::Degree)
            continue;
        const QString& text = field == 0 ? p.first : p.second;
        const int at = field++;
        const std::string option(parameter.option);
        if (text.isEmpty()) {
            if (parameter.needed)
                return ParameterFault{at, caption + " without its " + option};
            continue;
        }
        const std::string value = text.toStdString();
        const auto refuse = [&](const std::string& more = {}) {
            return ParameterFault{at, "'" + value + "' is no " + option + " for " + caption + more};
        };
        if (parameter.kind == Kind::Lambda) {
            const std::optional<double> lambda = core::parseNumber(value);
            if (value != "auto" && !(lambda && std::isfinite(*lambda) && *lambda > 0))
                return refuse();
            continue;
        }
        const std::optional<int> v = core::parseInteger(value);
        if (!v || *v < parameter.min || *v > parameter.max || (parameter.kind == Kind::Window && *v % 2 == 0))
            return refuse();
        if (parameter.kind == Kind::Window)
            window = v;
        if (parameter.kind == Kind::Order && window && *v >= *window)
            return refuse(" with the window " + std::to_string(*window));
    }
    return std::nullopt;
}

SmoothingParameters ProjectLines::parametersFor(int record, Smoothing method, int smoothingLine) const
{
    const SmoothingParameters p = parameters(record);
    if (const std::optional<ParameterFault> fault = smoothingParametersFault(method, p)) {
        const int line = firstParameterLine_ < 0
                             ? smoothingLine
                             : firstParameterLine_ + projectline::ParameterLinesPerRecord * record + fault->field;
        throw IoError(displayName(fileName_) + ": line " + std::to_string(static_cast<long long>(line) + 1) + ": " +
                      fault->message);
    }
    return p;
}

TimeBaseChoice ProjectLines::timeBase() const
{
    TimeBaseChoice t;
    if (timeBaseLines_.empty())
        return t;
    auto where = [this](int field) {
        return displayName(fileName_) + ": line " + std::to_string(static_cast<long long>(firstTimeBaseLine_) + field + 1) +
               ": ";
    };
    auto refuse = [&](int field, const std::string& what) {
        throw IoError(where(field) + "'" + timeBaseLines_[static_cast<std::size_t>(field)] + "' is no " + what);
    };
    const std::string& kind = timeBaseLines_[0];
    if (kind == "default")
        t.kind = TimeKind::Default;
    else if (kind == "rate")
        t.kind = TimeKind::Rate;
    else if (kind == "column")
        t.kind = TimeKind::Column;
    else if (kind == "datetime")
        t.kind = TimeKind::DateTime;
    else
        refuse(0, "kind of time base (default, rate, column or datetime)");
    if (t.kind == TimeKind::Rate) {
        const std::optional<double> rate = core::parseNumber(timeBaseLines_[1]);
        if (!rate || !(*rate > 0) || !std::isfinite(*rate))
            refuse(1, "rate of samples per second");
        t.rate = *rate;
    }
    if (t.fromColumnKind()) {
        const std::optional<int> column = core::parseInteger(timeBaseLines_[2]);
        if (!column || *column < 0)
            refuse(2, "time column");
        t.column = *column;
    }
    if (t.kind == TimeKind::Column && timeBaseLines_[3] != "-1") {
        t.unit = core::timeUnitFromText(timeBaseLines_[3]);
        if (!t.unit)
            refuse(3, "unit of time (s, ms, us, ns, min or h)");
    }
    if (t.kind == TimeKind::DateTime) {
        const std::string& zone = timeBaseLines_[4];
        t.zone = zone == "-1" ? QStringLiteral("UTC") : QString::fromUtf8(zone.data(), static_cast<qsizetype>(zone.size()));
        if (!knownTimeZone(t.zone))
            refuse(4, "time zone");
    }
    return t;
}

ProjectLines ProjectLines::read(const QString& fileName)
{
    return ProjectLines(TextLines::readFile(fileName), fileName);
}

std::string_view ProjectLines::line(int i) const
{
    if (!has(i))
        throw IoError(displayName(fileName_) + ": line " + std::to_string(static_cast<long long>(i) + 1) +
                      " is missing");
    return lines_[static_cast<std::size_t>(i)];
}

QString ProjectLines::lineText(int i) const
{
    const std::string_view text = line(i);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int ProjectLines::lineInt(int i) const
{
    // Called for its check alone: cast to an unsigned type, -1 would become a huge index instead
    // of a plain error.
    line(i); // a missing line, negative indexes included
    return wholeNumberLine(lines_, static_cast<std::size_t>(i), fileName_);
}

namespace {

Smoothing knownSmoothing(std::optional<Smoothing> s, int code, int i, const QString& fileName)
{
    if (!s)
        throw IoError(displayName(fileName) + ": line " + std::to_string(static_cast<long long>(i) + 1) +
                      " is no smoothing code (" + std::to_string(code) + ")");
    return *s;
}

}  // namespace

Smoothing ProjectLines::graphSmoothingLine(int i) const
{
    const int code = lineInt(i);
    return knownSmoothing(graphRecordSmoothing(code), code, i, fileName_);
}

Smoothing ProjectLines::portraitSmoothingLine(int i) const
{
    const int code = lineInt(i);
    return knownSmoothing(portraitRecordSmoothing(code), code, i, fileName_);
}

void ProjectLines::loadTable(DataTable& grid) const
{
    grid.setColCount(columnCountLine(lines_, projectline::ColCount, fileName_));
    grid.setRowCount(rowCountLine(lines_, projectline::RowCount, fileName_));
    placeCells(grid, lines_, projectline::FirstCell, fileName_);
}

}  // namespace io
