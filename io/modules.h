// Modules: parts of the programs kept in shared objects of their own and
// loaded only when their work is asked for (the animation encoders, the
// command-line tool's drawing commands), so that a program that never does
// that work never loads the libraries under them. They lie in
// lib/<arch>/quorvex, in the build tree as in the package.
#pragma once

#include <QString>
#include <QStringList>

namespace io {

// The folders a module is looked for in, in order: from the program's own
// folder, where the build tree and the package put modules (lib/<arch>/quorvex
// beside bin/, which is also one level below the build tree's top, and two
// levels above libexec/quorvex/), then the installed folder itself.
QStringList moduleFolders();

// The path of fileName in the first of folders that holds it; empty when none does.
QString findModule(const QString& fileName, const QStringList& folders);

}  // namespace io
