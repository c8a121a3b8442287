// Files dropped on a program's main window: the one rule both windows follow.
// A drop of exactly one local file of a kind the table of file kinds knows is
// opened by its kind; several files, something that is not a local file, or a
// file of no known kind give a clear message and open nothing.
#pragma once

#include "io/filekinds.h"

#include <QString>

#include <optional>

class QDragEnterEvent;
class QDropEvent;
class QWidget;

namespace ui {

struct DroppedFile {
    QString fileName;
    io::FileKind kind;
};

// Accepts a drag that carries files.
void acceptFileDrag(QDragEnterEvent* event);

// The file a drop brings, or nothing after telling the user why not.
std::optional<DroppedFile> droppedFile(QWidget* parent, QDropEvent* event);

}  // namespace ui
