// Files dropped on a program's main window: the one rule both windows follow.
// A drop of exactly one local file of a kind the table of file kinds knows is
// opened by its kind; several files, something that is not a local file (a
// web link, text, a picture), or a file of no known kind give a message that
// says what was dropped, and open nothing. While the window waits for work
// aside (a file being read), drags and drops are refused, so that no second
// read starts inside the first.
#pragma once

#include "io/filekinds.h"

#include <QString>

#include <optional>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QWidget;

namespace ui {

struct DroppedFile {
    QString fileName;
    io::FileKind kind;
};

// Accepts a drag that carries links or text, unless work runs aside.
void acceptFileDrag(QDragEnterEvent* event);

// Why a drop opens nothing, in words that say what was dropped ("A web link
// was dropped (https://...), not a file: ..."), in the interface's language
// (ui::russianInterface) or in Russian; empty for one local file.
QString dropRefusal(const QMimeData& data);
QString dropRefusal(const QMimeData& data, bool russian);

// The file a drop brings, or nothing after telling the user why not (nothing
// and no word while work runs aside).
std::optional<DroppedFile> droppedFile(QWidget* parent, QDropEvent* event);

}  // namespace ui
