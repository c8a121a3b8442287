// Finding and loading the encoders' module. The module is loaded once, the
// first time an encoder is made, and never unloaded (encoders it made may be
// alive); a failed attempt is tried again the next time.
#include "encoders/encoder.h"

#include "encoders/encoders_inner.h"
#include "io/modules.h"

#include <QLibrary>

#include <mutex>

namespace encoders {

namespace {

std::mutex loading;
const ModuleEntry* loaded = nullptr;  // under loading

std::string text(const QString& s)
{
    return s.toStdString();
}

// The entry of the module at path; raises EncodeError.
const ModuleEntry* entryOf(const QString& path)
{
    // Never unloaded: the library object is let go of, the code stays.
    QLibrary library(path);
    // Every symbol bound now: a module missing one is refused here, not
    // ended on at the first call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        throw EncodeError(text(QStringLiteral("Animations cannot be made: the animation encoders %1 could not be "
                                              "loaded: %2")
                                   .arg(path, library.errorString())));
    using Entry = const ModuleEntry* (*)();
    const auto entry = reinterpret_cast<Entry>(library.resolve(kModuleEntryName));
    const ModuleEntry* table = entry ? entry() : nullptr;
    if (!table || table->version != kModuleVersion || !table->make || !table->videoCodec)
        throw EncodeError(text(QStringLiteral("Animations cannot be made: %1 is not the animation encoders of this "
                                              "program (%2)")
                                   .arg(path, !table ? QStringLiteral("it has no entry %1").arg(QLatin1String(kModuleEntryName))
                                                     : QStringLiteral("version %1, the program's is %2")
                                                           .arg(table->version)
                                                           .arg(kModuleVersion))));
    return table;
}

const ModuleEntry& module()
{
    std::lock_guard lock(loading);
    if (!loaded)
        loaded = entryOf(findModule(moduleFolders()));
    return *loaded;
}

}  // namespace

QString moduleFileName()
{
    return QStringLiteral(QUORVEX_ENCODERS_MODULE);
}

QStringList moduleFolders()
{
    return io::moduleFolders();
}

QString findModule(const QStringList& folders)
{
    const QString path = io::findModule(moduleFileName(), folders);
    if (!path.isEmpty())
        return path;
    throw EncodeError(text(QStringLiteral("Animations cannot be made: the animation encoders (%1) are not installed; "
                                          "they were looked for in %2")
                               .arg(moduleFileName(), folders.join(QStringLiteral(", ")))));
}

void loadModule(const QString& path)
{
    const ModuleEntry* table = entryOf(path);
    std::lock_guard lock(loading);
    if (!loaded)
        loaded = table;
}

std::unique_ptr<Encoder> makeEncoder(Format format)
{
    return std::unique_ptr<Encoder>(module().make(format));
}

QString videoCodec(Format format)
{
    return module().videoCodec(format);
}

}  // namespace encoders
