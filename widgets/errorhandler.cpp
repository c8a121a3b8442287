#include "widgets/errorhandler.h"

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
