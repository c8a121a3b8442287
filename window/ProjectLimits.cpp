#include "window/ProjectLimits.h"

#include "core/numbers.h"
#include "io/textlines.h"
#include "window/View.h"

#include <charconv>
#include <cmath>
#include <string>

namespace project_limits {

namespace {

constexpr std::string_view kAutomatic = "auto";

QString limitText(const std::optional<double>& v)
{
    if (!v)
        return QString::fromLatin1(kAutomatic.data(), static_cast<qsizetype>(kAutomatic.size()));
    // The shortest text that reads back as the same double.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, *v).ptr;
    return QString::fromLatin1(text, static_cast<qsizetype>(end - text));
}

}  // namespace

QList<io::ProjectBlock> blocks(const QList<ViewLimits>& views)
{
    io::ProjectBlock block{QStringView(kBlockName).toString(), {}};
    for (const ViewLimits& v : views) {
        if (!v.limits.any())
            continue;
        const units::Limits& l = v.limits;
        block.lines << QStringList{QString::fromLatin1(v.word.data(), static_cast<qsizetype>(v.word.size())),
                                   limitText(l.xFrom), limitText(l.xTo), limitText(l.yFrom), limitText(l.yTo)}
                           .join(QLatin1Char(' '));
    }
    if (block.lines.isEmpty())
        return {};
    return {block};
}

QList<ViewLimits> read(const io::ProjectLines& lines)
{
    QList<ViewLimits> found;
    const io::ProjectBlock* block = lines.block(kBlockName);
    if (!block)
        return found;
    const int first = lines.blockFirstLine(kBlockName);
    for (qsizetype k = 0; k < block->lines.size(); ++k) {
        const std::string line = block->lines[k].toStdString();
        auto refuse = [&](const std::string& why) {
            throw io::IoError(io::displayName(lines.fileName()) + ": line " +
                              std::to_string(first + static_cast<int>(k) + 1) + ": " + why);
        };
        const QStringList fields = block->lines[k].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() != 5)
            refuse("'" + line + "' is no view's limits (a view's word and four limits, each a number or auto)");
        const std::string word = fields[0].toStdString();
        const ViewInfo* view = viewByWord(word);
        if (!view)
            refuse("'" + word + "' is no view (" + viewWords() + ")");
        for (const ViewLimits& v : found)
            if (v.word == view->word)
                refuse("the limits of '" + word + "' are given twice");
        std::optional<double> limit[4];
        for (int i = 0; i < 4; ++i) {
            const std::string text = fields[i + 1].toStdString();
            if (text == kAutomatic)
                continue;
            limit[i] = core::parseNumber(text);
            if (!limit[i] || !std::isfinite(*limit[i]))
                refuse("'" + text + "' is no limit (a number, or auto)");
        }
        found << ViewLimits{view->word, {limit[0], limit[1], limit[2], limit[3]}};
    }
    return found;
}

}  // namespace project_limits
