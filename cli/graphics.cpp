// Finding and loading the drawing commands' module (cli/graphics.h); it stays
// loaded once loaded.
#include "cli/graphics.h"

#include "io/modules.h"

#include <QLibrary>

#include <stdexcept>

namespace cli {

const GraphicsEntry& graphics()
{
    static const GraphicsEntry* loaded = nullptr;
    if (loaded)
        return *loaded;
    const QString name = QStringLiteral(QUORVEX_GRAPHICS_MODULE);
    const QStringList folders = io::moduleFolders();
    const QString path = io::findModule(name, folders);
    if (path.isEmpty())
        throw std::runtime_error(QStringLiteral("the drawing commands (%1) are not installed; they were looked for in %2")
                                     .arg(name, folders.join(QStringLiteral(", ")))
                                     .toStdString());
    QLibrary library(path);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        throw std::runtime_error(
            QStringLiteral("the drawing commands %1 could not be loaded: %2").arg(path, library.errorString()).toStdString());
    using Entry = const GraphicsEntry* (*)();
    const auto entry = reinterpret_cast<Entry>(library.resolve(kGraphicsEntryName));
    const GraphicsEntry* table = entry ? entry() : nullptr;
    if (!table || table->version != kGraphicsVersion || !table->render || !table->digitize)
        throw std::runtime_error(
            QStringLiteral("%1 is not the drawing commands of this tool").arg(path).toStdString());
    loaded = table;
    return *loaded;
}

}  // namespace cli
