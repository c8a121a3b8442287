#include "widgets/filedialogwords.h"

#include "widgets/qttranslations.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <iterator>

namespace ui {

namespace {

enum Column { Name, Size, Type, Modified };

}  // namespace

FileTypesInLanguage::FileTypesInLanguage(QObject* parent)
    : QIdentityProxyModel(parent), locale_(QLocale::Russian, QLocale::Russia)
{
}

QString FileTypesInLanguage::russianComment(const QString& mimeName)
{
    static QHash<QString, QString> comments;
    if (const auto found = comments.constFind(mimeName); found != comments.cend())
        return *found;
    QString comment;
    // The database keeps each type's translated comments in a file of its own
    // ("mime/text/csv.xml"), as Qt reads them for the process's locale.
    const QString path =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime/") + mimeName + ".xml");
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&file);
        while (!xml.atEnd() && comment.isEmpty()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("comment"))
                continue;
            const QStringView language = xml.attributes().value(QStringLiteral("xml:lang"));
            if (language == QLatin1String("ru") || language == QLatin1String("ru_RU"))
                comment = xml.readElementText().trimmed();
        }
    }
    comments.insert(mimeName, comment);
    return comment;
}

QString FileTypesInLanguage::typeOf(const QFileInfo& info) const
{
    const QString path = info.absoluteFilePath();
    if (const auto found = types_.constFind(path); found != types_.cend())
        return *found;
    const QMimeType type = info.isDir() ? mime_.mimeTypeForName(QStringLiteral("inode/directory"))
                                        : mime_.mimeTypeForFile(info);
    QString text = russianComment(type.name());
    if (text.isEmpty())
        text = type.comment();
    types_.insert(path, text);
    return text;
}

QVariant FileTypesInLanguage::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case Size:
        if (!files->isDir(source)) {
            // As Qt writes sizes (binary units, two decimals), in Russian words.
            static const char* const units[] = {"КиБ", "МиБ", "ГиБ", "ТиБ", "ПиБ", "ЭиБ"};
            const qint64 bytes = files->size(source);
            if (bytes < 1024)
                return locale_.toString(bytes) + QStringLiteral(" байт");
            double size = static_cast<double>(bytes) / 1024;
            int unit = 0;
            while (size >= 1024 && unit + 1 < static_cast<int>(std::size(units))) {
                size /= 1024;
                ++unit;
            }
            return locale_.toString(size, 'f', 2) + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
        }
        break;
    case Type: {
        const QFileInfo info = files->fileInfo(source);
        // A drive or a place Qt names itself keeps Qt's (translated) word.
        if (info.isRoot())
            break;
        return typeOf(info);
    }
    case Modified: {
        const QDateTime at = files->lastModified(source);
        if (at.isValid())
            return locale_.toString(at, QLocale::ShortFormat);
        break;
    }
    default:
        break;
    }
    return QIdentityProxyModel::data(index, role);
}

void localiseFileDialog(QFileDialog& dialog)
{
    auto* ours = qobject_cast<FileTypesInLanguage*>(dialog.proxyModel());
    if (qtTranslationsRussian() && !ours) {
        dialog.setProxyModel(new FileTypesInLanguage(&dialog));
    } else if (!qtTranslationsRussian() && ours) {
        dialog.setProxyModel(nullptr);
        ours->deleteLater();
    }
}

}  // namespace ui
