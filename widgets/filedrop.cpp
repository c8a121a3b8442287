/*
 * Checks dragged and dropped files in two steps: a loose test while the drag enters, and the full
 * one, with messages, at the drop.
 */
#include "widgets/filedrop.h"

#include "widgets/errorhandler.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace ui {

void acceptFileDrag(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

std::optional<DroppedFile> droppedFile(QWidget* parent, QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // The count is tested first, so front() is not reached on an empty list. A drop without URLs
    // gets the same message as one with several.
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        showMessage(parent, QStringLiteral("Drop one file at a time."), MessageKind::Error);
        return std::nullopt;
    }
    const QString file = urls.front().toLocalFile();
    const std::optional<io::FileKind> kind = io::kindFromExtension(file);
    if (!kind) {
        showMessage(parent,
                    QStringLiteral("Cannot open %1: not a kind of file this program reads.")
                        .arg(QFileInfo(file).fileName()),
                    MessageKind::Error);
        return std::nullopt;
    }
    return DroppedFile{file, *kind};
}

}  // namespace ui
