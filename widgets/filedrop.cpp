#include "widgets/filedrop.h"

#include "widgets/background.h"
#include "widgets/errorhandler.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace ui {

void acceptFileDrag(QDragEnterEvent* event)
{
    // Whatever carries links or text is taken, so that a drop that is no file
    // can be told what it was; nothing while work runs aside.
    if ((event->mimeData()->hasUrls() || event->mimeData()->hasText()) && !workRunsAside())
        event->acceptProposedAction();
}

QString dropRefusal(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    if (urls.size() > 1)
        return QStringLiteral("Drop one file at a time.");
    if (urls.size() == 1) {
        const QUrl& url = urls.front();
        if (url.isLocalFile())
            return {};
        const QString shown = url.toDisplayString();
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
            url.scheme() == QLatin1String("ftp"))
            return QStringLiteral("A web link was dropped (%1), not a file: save the file on this computer and "
                                  "drop or open it.")
                .arg(shown);
        return QStringLiteral("A link was dropped (%1), not a file on this computer: drop or open a file.").arg(shown);
    }
    // No link at all: say what the drop held.
    if (data.hasText()) {
        QString text = data.text().simplified();
        if (text.size() > 60)
            text = text.left(57) + QStringLiteral("...");
        return QStringLiteral("Text was dropped (\"%1\"), not a file: drop a file from the file manager.").arg(text);
    }
    if (data.hasImage())
        return QStringLiteral("A picture was dropped, not a file: drop a file from the file manager.");
    return QStringLiteral("The drop held no file (only %1): drop a file from the file manager.")
        .arg(data.formats().isEmpty() ? QStringLiteral("nothing") : data.formats().join(QStringLiteral(", ")));
}

std::optional<DroppedFile> droppedFile(QWidget* parent, QDropEvent* event)
{
    // While a file is read (or other work runs aside) a drop would start a
    // second read inside the first: it is refused.
    if (workRunsAside()) {
        event->ignore();
        return std::nullopt;
    }
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    if (const QString refusal = dropRefusal(*event->mimeData()); !refusal.isEmpty()) {
        showMessage(parent, refusal, MessageKind::Error);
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
