#include "window/Help.h"

#include "window/Languages.h"
#include "window/Main.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace help {

QString relativePage(bool russian)
{
    return russian ? QStringLiteral("Help/Rus/QUORVEX system help rus.htm")
                   : QStringLiteral("Help/Eng/QUORVEX system help eng.htm");
}

QStringList dataFolders()
{
    return {QStringLiteral(QVX_DATA_DIR), QCoreApplication::applicationDirPath()};
}

QString findPage(bool russian, const QStringList& folders)
{
    const QString relative = relativePage(russian);
    const QFileInfo here(QDir::current().filePath(relative));
    if (here.isFile())
        return here.absoluteFilePath();
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QFileInfo page(QDir(folder).filePath(relative));
        if (page.isFile())
            return page.absoluteFilePath();
    }
    return QString();
}

Opener& openerHook()
{
    static Opener hook;
    return hook;
}

void openDocument(const QString& fileName)
{
    const QUrl url = QUrl::fromLocalFile(fileName);
    if (openerHook())
        openerHook()(url);
    else
        QDesktopServices::openUrl(url);  // a failure to open is not reported
}

}  // namespace help

void TForm1::HelpActionExecute()
{
    const bool russian = language() == lang::Language::Russian;
    const QString page = help::findPage(russian);
    if (!page.isEmpty())
        help::openDocument(page);
}
