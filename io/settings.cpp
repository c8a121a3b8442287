#include "io/settings.h"
#include "io/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace settings {

namespace {

const QString kNumberPrefix = QStringLiteral("dword:");

std::string quoted(const QString& name)
{
    return "\"" + name.toStdString() + "\"";
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString storeFileName()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory
    // rules say.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/SoftWare/Quorvex System.conf");
}

QString formatNumber(std::uint32_t value)
{
    return kNumberPrefix + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

std::optional<std::uint32_t> parseNumber(const QString& text)
{
    if (!text.startsWith(kNumberPrefix, Qt::CaseInsensitive))
        return std::nullopt;
    const QString digits = text.mid(kNumberPrefix.size());
    if (digits.size() != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (QChar c : digits) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

std::optional<Store> Store::open(const QString& fileName)
{
    QFileInfo info(fileName);
    if (!info.exists())
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError("Cannot read the settings file " + fileName.toStdString() + ": "
                            + file.errorString().toStdString());
    const QString content = QString::fromUtf8(file.readAll());

    Store store;
    store.fileName_ = fileName;
    QStringList lines = content.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString raw : lines) {
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        Line line;
        line.raw = raw;
        const QString trimmed = raw.trimmed();
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        const bool comment = trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';'));
        if (!comment && eq > 0) {
            line.name = trimmed.left(eq).trimmed();
            const QString value = trimmed.mid(eq + 1).trimmed();
            if (auto n = parseNumber(value)) {
                line.number = true;
                line.value = *n;
            } else {
                line.text = value;
            }
        }
        store.lines_.push_back(std::move(line));
    }
    return store;
}

const Store::Line* Store::find(const QString& name) const
{
    for (const Line& line : lines_)
        if (!line.name.isEmpty() && sameName(line.name, name))
            return &line;
    return nullptr;
}

Store::Line& Store::slot(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || name.contains(QLatin1Char('\n'))
        || name.trimmed() != name || name.startsWith(QLatin1Char('#')) || name.startsWith(QLatin1Char(';')))
        throw SettingsError("Invalid settings value name " + quoted(name));
    for (Line& line : lines_)
        if (!line.name.isEmpty() && sameName(line.name, name))
            return line;
    Line line;
    line.name = name;
    lines_.push_back(std::move(line));
    return lines_.back();
}

QString Store::readString(const QString& name) const
{
    const Line* line = find(name);
    if (!line)
        return QString();
    if (line->number)
        throw SettingsError("The stored setting " + quoted(name) + " is a number where text is expected ("
                            + fileName_.toStdString() + ")");
    return line->text;
}

std::uint32_t Store::readNumber(const QString& name) const
{
    const Line* line = find(name);
    if (!line)
        throw SettingsError("The stored setting " + quoted(name) + " is missing ("
                            + fileName_.toStdString() + ")");
    if (!line->number)
        throw SettingsError("The stored setting " + quoted(name) + " is not a 32-bit number: it holds "
                            + quoted(line->text) + " (" + fileName_.toStdString() + ")");
    return line->value;
}

void Store::writeString(const QString& name, const QString& value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) || value.trimmed() != value
        || parseNumber(value))
        throw SettingsError("The text " + quoted(value) + " cannot be stored as the setting " + quoted(name));
    Line& line = slot(name);
    line.number = false;
    line.text = value;
    line.value = 0;
    line.raw.clear();
}

void Store::writeNumber(const QString& name, std::uint32_t value)
{
    Line& line = slot(name);
    line.number = true;
    line.value = value;
    line.text.clear();
    line.raw.clear();
}

QString Store::text() const
{
    QString out;
    for (const Line& line : lines_) {
        if (line.name.isEmpty())
            out += line.raw;
        else
            out += line.name + QLatin1Char('=') + (line.number ? formatNumber(line.value) : line.text);
        out += QLatin1Char('\n');
    }
    return out;
}

bool Store::save() const
{
    if (!QFileInfo::exists(fileName_))
        return false;
    const QByteArray bytes = text().toUtf8();
    try {
        io::saveFile(fileName_, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const io::SaveError& e) {
        throw SettingsError("Cannot write the settings file " + fileName_.toStdString() + ": " + e.reason());
    }
    return true;
}

}  // namespace settings
