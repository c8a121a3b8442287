// What Qt's own file dialog says of the files it lists, in the interface's
// language. Its headers and buttons come from Qt's translation; the Type
// column is the MIME database's comment in the language of the process's
// locale (English under C), the dates and sizes the system locale's. While the
// interface is Russian (ui::useQtTranslations) a dialog run through
// ui::runFileDialog shows the Type column as the MIME database's Russian
// comment (its English one where it has none), dates and sizes as Russian
// writes them.
#pragma once

#include <QIdentityProxyModel>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QString>

class QFileDialog;
class QFileInfo;

namespace ui {

class FileTypesInLanguage : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit FileTypesInLanguage(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The comment of a MIME type in Russian from the MIME database's files;
    // empty when they have none.
    static QString russianComment(const QString& mimeName);

private:
    QString typeOf(const QFileInfo& info) const;

    QLocale locale_;
    QMimeDatabase mime_;
    mutable QHash<QString, QString> types_;  // by path
};

// Gives a file dialog the words of the interface's language (installs or
// takes back the model above); runFileDialog calls it.
void localiseFileDialog(QFileDialog& dialog);

}  // namespace ui
