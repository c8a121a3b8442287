#include "window/Help.h"

#include "window/Languages.h"
#include "window/Main.h"
#include "widgets/errorhandler.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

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

bool openDocument(const QString& fileName, const std::function<void()>& notShown)
{
    const QUrl url = QUrl::fromLocalFile(fileName);
    if (openerHook())
        return openerHook()(url);
    // The desktop's opener, when there is one, is started here and its end
    // awaited aside: it starts even where no program can show the page and
    // only then gives up (xdg-open exits 3 with no web browser), which
    // QDesktopServices takes for success.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !notShown)
        return QDesktopServices::openUrl(url);
    // No parent: a browser the opener runs in the foreground outlives the
    // program instead of being killed with it.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({fileName});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, [process, notShown](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || exitCode != 0)
            notShown();
    });
    QObject::connect(process, &QProcess::errorOccurred, [process, notShown](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            process->deleteLater();
            notShown();
        }
    });
    process->start();
    return true;
}

}  // namespace help

void TForm1::HelpActionExecute()
{
    const bool russian = language() == lang::Language::Russian;
    const QString page = help::findPage(russian);
    // A page that is there but that nothing could show (no web browser):
    // said, with where the page is, instead of nothing visible.
    if (page.isEmpty())
        return;
    const QPointer<TForm1> self(this);
    const auto notShown = [self, page] {
        if (self)
            ui::showMessage(self, lang::helpNotOpenedText(self->language(), QDir::toNativeSeparators(page)),
                            ui::MessageKind::Error);
    };
    if (!help::openDocument(page, notShown))
        notShown();
}
