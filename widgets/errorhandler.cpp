#include "widgets/errorhandler.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace ui {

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
