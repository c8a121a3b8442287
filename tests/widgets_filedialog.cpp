// The words of Qt's own file dialog in the Russian interface: the Type column,
// the dates and the sizes of the files it lists (headers and buttons come
// from Qt's translation); English again when the interface is.
#include "widgets/errorhandler.h"
#include "widgets/filedialogwords.h"
#include "widgets/qttranslations.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

bool cyrillic(const QString& s)
{
    return s.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]")));
}

// The row texts of the dialog's list of files in the folder, as it shows them
// (through its proxy model when it has one), by name.
QMap<QString, QStringList> shown(QFileDialog& dialog, const QString& folder, int expected)
{
    auto* files = dialog.findChild<QFileSystemModel*>();
    QMap<QString, QStringList> rows;
    if (!files)
        return rows;
    QAbstractItemModel* model = dialog.proxyModel() ? static_cast<QAbstractItemModel*>(dialog.proxyModel()) : files;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QModelIndex root = files->index(folder);
        if (dialog.proxyModel())
            root = dialog.proxyModel()->mapFromSource(root);
        rows.clear();
        for (int r = 0; r < model->rowCount(root); ++r) {
            QStringList texts;
            for (int c = 0; c < 4; ++c)
                texts << model->index(r, c, root).data().toString();
            rows.insert(texts.front(), texts);
        }
        bool typed = rows.size() >= expected;
        for (const QStringList& row : rows)
            typed = typed && !row[2].isEmpty();
        if (typed)
            break;
    }
    return rows;
}

}  // namespace

TEST(FileDialogWords, TheListSaysTypesDatesAndSizesInTheInterfacesLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"table.csv", "notes.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1536, 'a'));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    QFileDialog dialog(nullptr, "Open");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ui::useQtTranslations(true);
    ui::localiseFileDialog(dialog);
    dialog.setDirectory(dir.path());
    const QMap<QString, QStringList> ru = shown(dialog, dir.path(), 3);
    ASSERT_EQ(ru.size(), 3);
    EXPECT_EQ(ru["folder"][2], "Папка");
    EXPECT_TRUE(cyrillic(ru["table.csv"][2])) << ru["table.csv"][2].toStdString();
    EXPECT_TRUE(cyrillic(ru["notes.txt"][2])) << ru["notes.txt"][2].toStdString();
    EXPECT_NE(ru["table.csv"][2], ru["notes.txt"][2]);
    // The size and the date as Russian writes them: "1,5 КБ", "03.01.2027 16:33".
    EXPECT_TRUE(cyrillic(ru["table.csv"][1])) << ru["table.csv"][1].toStdString();
    EXPECT_TRUE(ru["table.csv"][3].contains(QRegularExpression(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d$)")))
        << ru["table.csv"][3].toStdString();

    // English again: Qt's own words.
    ui::useQtTranslations(false);
    ui::localiseFileDialog(dialog);
    EXPECT_EQ(dialog.proxyModel(), nullptr);
    const QMap<QString, QStringList> en = shown(dialog, dir.path(), 3);
    ASSERT_EQ(en.size(), 3);
    for (const QStringList& row : en)
        for (const QString& text : row)
            EXPECT_FALSE(cyrillic(text)) << text.toStdString();
}

// A MIME type without a Russian comment keeps its English one; the Russian
// comments are read from the database's own files.
TEST(FileDialogWords, RussianCommentsComeFromTheMimeDatabase)
{
    EXPECT_EQ(ui::FileTypesInLanguage::russianComment("inode/directory"), "Папка");
    EXPECT_TRUE(cyrillic(ui::FileTypesInLanguage::russianComment("text/plain")));
    EXPECT_EQ(ui::FileTypesInLanguage::russianComment("application/x-no-such-type"), QString());
}
