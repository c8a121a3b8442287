#include "window/Help.h"

#include "window/Languages.h"
#include "window/Main.h"
#include "widgets/errorhandler.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QFile>
#include <QMetaObject>
#include <QPushButton>
#include <QStandardPaths>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // Started with posix_spawn rather than QProcess, whose own clone stops
    // the thread sanitizer's runtime in the child. Nothing ties the opener
    // to the program: a browser it runs in the foreground outlives it.
    const QByteArray program = QFile::encodeName(opener);
    const QByteArray page = QFile::encodeName(fileName);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(page.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    // Its end awaited on a thread of its own (it may wait for the browser),
    // what it says given to the window's thread.
    std::thread([pid, notShown] {
        int status = 0;
        pid_t waited = 0;
        do
            waited = ::waitpid(pid, &status, 0);
        while (waited < 0 && errno == EINTR);
        const bool shown = waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!shown)
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, notShown, Qt::QueuedConnection);
    }).detach();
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
