#include "window/Help.h"

#include "window/Languages.h"
#include "window/Main.h"
#include "widgets/errorhandler.h"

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

bool openDocument(const QString& fileName)
{
    const QUrl url = QUrl::fromLocalFile(fileName);
    if (openerHook())
        return openerHook()(url);
    return QDesktopServices::openUrl(url);
}

}  // namespace help

void TForm1::HelpActionExecute()
{
    const bool russian = language() == lang::Language::Russian;
    const QString page = help::findPage(russian);
    // A page that is there but that nothing could show (no web browser):
    // said, with where the page is, instead of nothing visible.
    if (!page.isEmpty() && !help::openDocument(page))
        ui::showMessage(this, lang::helpNotOpenedText(language(), QDir::toNativeSeparators(page)),
                        ui::MessageKind::Error);
}
