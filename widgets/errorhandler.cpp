#include "widgets/errorhandler.h"

#include "core/column.h"
#include "io/delimited.h"
#include "io/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace ui {

namespace {

const QString kLastFolderValue = QStringLiteral("LastFolder");

// The last folder of this run, for when there is no store.
QString& folderOfRun()
{
    static QString folder;
    return folder;
}

// A file that cannot be opened, read or written, in Russian (the system's
// reason as it says it); any other text as it is.
QString russianFileText(const QString& english)
{
    static const std::pair<QRegularExpression, QString> phrases[] = {
        {QRegularExpression(QStringLiteral("^cannot open (.+): (.*)$")), QStringLiteral("не удаётся открыть \\1: \\2")},
        {QRegularExpression(QStringLiteral("^cannot read (.+): (.*)$")),
         QStringLiteral("не удаётся прочитать \\1: \\2")},
        {QRegularExpression(QStringLiteral("^cannot write (.+): (.*)$")),
         QStringLiteral("не удаётся записать \\1: \\2")},
    };
    QString text = english;
    for (const auto& [pattern, russian] : phrases)
        text.replace(pattern, russian);
    return text;
}

QString russianDelimitedText(const io::DelimitedError& e)
{
    using Kind = io::DelimitedError::Kind;
    const QString name = QString::fromStdString(e.fileName());
    const QString line = QString::number(e.line());
    switch (e.kind()) {
    case Kind::Empty:
        return QStringLiteral("%1 пуст").arg(name);
    case Kind::Binary:
        return QStringLiteral("%1 — не текстовый файл: в нём двоичные данные").arg(name);
    case Kind::NoData:
        return QStringLiteral("В %1 нет данных: только пустые строки и комментарии").arg(name);
    case Kind::LongLine:
        return QStringLiteral("%1: строка %2 длиннее 16 МиБ").arg(name, line);
    case Kind::SingleLine:
        return QStringLiteral("В %1 одна строка: в таблице их должно быть не меньше двух").arg(name);
    case Kind::FarSecondLine:
        return QStringLiteral("%1: вторая строка начинается дальше 4 МиБ от начала файла, слишком далеко, "
                              "чтобы понять, как устроена таблица")
            .arg(name);
    case Kind::NoCommonSplit:
        return QStringLiteral("%1 не делится на столбцы: ни табуляция, ни точка с запятой, ни запятая, "
                              "ни черта, ни пробелы не дают строкам одного числа полей")
            .arg(name);
    case Kind::TooManyLines:
        return QStringLiteral("%1: слишком много строк для таблицы").arg(name);
    case Kind::UnclosedQuote:
        return QStringLiteral("%1: кавычка, открытая в строке %2, не закрыта").arg(name, line);
    case Kind::TooManyFields:
        return QStringLiteral("%1: в строке %2 больше %3 полей")
            .arg(name, line, QString::number(io::DelimitedError::kMaxFields));
    case Kind::OnlyNulBytes:
        return QStringLiteral("%1 пуст: в нём только нулевые байты (%2)").arg(name, QString::number(e.count()));
    case Kind::HeaderPastEnd:
        return QStringLiteral("%1: строка %2 не может быть строкой заголовков: строк в файле %3")
            .arg(name, line, QString::number(e.count()));
    case Kind::HeaderBlank:
        return QStringLiteral("%1: строка %2 не может быть строкой заголовков: она пуста").arg(name, line);
    case Kind::HeaderCommentWithoutNames:
        return QStringLiteral("%1: строка %2 не может быть строкой заголовков: это комментарий без названий")
            .arg(name, line);
    }
    return QString::fromUtf8(e.what());
}

}  // namespace

QString lastFolder()
{
    // The store's value first: with several programs of the toolset open, the
    // folder last used in any of them. A store that cannot be read, or a
    // number under the name, counts as no store.
    try {
        if (const auto store = settings::Store::open())
            if (const QString stored = store->readString(kLastFolderValue); !stored.isEmpty())
                return stored;
    } catch (const settings::SettingsError&) {
    }
    return folderOfRun();
}

void rememberFolder(const QString& chosenFile)
{
    const QString folder = QFileInfo(chosenFile).absolutePath();
    folderOfRun() = folder;
    // Where the dialogs start is a convenience: a store that cannot be read
    // or written leaves it to this run and does not stop the open or save
    // the file was chosen for.
    try {
        if (auto store = settings::Store::open(); store && store->readString(kLastFolderValue) != folder) {
            store->writeString(kLastFolderValue, folder);
            store->save();
        }
    } catch (const settings::SettingsError&) {
    }
}

QString errorText(const std::exception& error, bool russian)
{
    if (!russian)
        return QString::fromStdString(io::errorText(error));
    if (dynamic_cast<const std::bad_alloc*>(&error) || dynamic_cast<const std::length_error*>(&error))
        return QStringLiteral("Недостаточно памяти, чтобы закончить команду.");
    if (const auto* cell = dynamic_cast<const core::CellNotANumber*>(&error))
        return QStringLiteral("«%1» в столбце «%2», строка %3, — не число")
            .arg(QString::fromStdString(cell->text()), QString::fromStdString(cell->header()),
                 QString::number(cell->row()));
    if (const auto* delimited = dynamic_cast<const io::DelimitedError*>(&error))
        return russianDelimitedText(*delimited);
    const QString text = russianFileText(QString::fromUtf8(error.what()));
    return russianErrorHook() ? russianErrorHook()(text) : text;
}

void removeStaleToolkitFolders(const QString& tempPath)
{
    static const QRegularExpression name(QStringLiteral("^quorvex-qt-([0-9]+)-[A-Za-z0-9]{6}$"));
    const QDir temp(tempPath);
    const QFileInfoList entries =
        temp.entryInfoList({QStringLiteral("quorvex-qt-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch m = name.match(entry.fileName());
        // Only this user's own folders, never one reached through a link.
        if (!m.hasMatch() || entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        bool ok = false;
        const qint64 pid = m.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid() || pid > 0x7fffffff)
            continue;
        // A process that still runs (or one of another user that reused the
        // id: EPERM) keeps its folder.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

}  // namespace ui
