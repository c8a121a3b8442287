#include "io/modules.h"

#include <QDir>
#include <QFileInfo>

namespace io {

QStringList moduleFolders()
{
    // The program itself, past the links to it (the launchers start the one in libexec).
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString here = QFileInfo(program).absolutePath();
    QStringList folders;
    for (const QString& folder : {here + QStringLiteral("/" QUORVEX_MODULES_FROM_BIN),
                                  here + QStringLiteral("/" QUORVEX_MODULES_FROM_LIBEXEC),
                                  QStringLiteral(QUORVEX_MODULES_INSTALLED)}) {
        const QString clean = QDir::cleanPath(folder);
        if (!folders.contains(clean))
            folders << clean;
    }
    return folders;
}

QString findModule(const QString& fileName, const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

}  // namespace io
