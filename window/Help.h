// Finding and opening the analysis program's help pages.
//
// The page of each language is looked for relative to the working directory
// first, as the program has always done, and then in the program's installed
// data folder, so that help also works when the program is started from a
// desktop launcher (whose working directory is the home folder).
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace help {

// "Help/Rus/QUORVEX system help rus.htm" or "Help/Eng/QUORVEX system help eng.htm".
QString relativePage(bool russian);

// The folders looked in after the working directory: the installed data
// folder (share/quorvex under the install prefix), then the program's own
// folder (the build copies the pages next to the program).
QStringList dataFolders();

// The full name of the page: under the working directory when a file is there
// (a link counts when its target exists), else under the first of folders that
// holds it; empty when none does.
QString findPage(bool russian, const QStringList& folders = dataFolders());

// Opens a document with the desktop's program for its type; false when none
// could be started (no web browser, no opener for the type). Where the
// desktop's opener (xdg-open) is on the PATH it is started and, when it ends
// without showing the document, notShown is called later on this thread.
// Tests replace the opener to see what would be opened; with none set and no
// xdg-open, QDesktopServices opens it.
using Opener = std::function<bool(const QUrl&)>;
Opener& openerHook();
bool openDocument(const QString& fileName, const std::function<void()>& notShown = {});

}  // namespace help
