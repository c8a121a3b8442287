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
    return dropRefusal(data, russianInterface());
}

QString dropRefusal(const QMimeData& data, bool russian)
{
    auto say = [russian](const char* english, const char* inRussian) {
        return QString::fromUtf8(russian ? inRussian : english);
    };
    const QList<QUrl> urls = data.urls();
    if (urls.size() > 1)
        return say("Drop one file at a time.", "Перетаскивайте по одному файлу.");
    if (urls.size() == 1) {
        const QUrl& url = urls.front();
        if (url.isLocalFile())
            return {};
        const QString shown = url.toDisplayString();
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
            url.scheme() == QLatin1String("ftp"))
            return say("A web link was dropped (%1), not a file: save the file on this computer and drop or open it.",
                       "Перетащена веб-ссылка (%1), а не файл: сохраните файл на этом компьютере и перетащите "
                       "или откройте его.")
                .arg(shown);
        return say("A link was dropped (%1), not a file on this computer: drop or open a file.",
                   "Перетащена ссылка (%1), а не файл этого компьютера: перетащите или откройте файл.")
            .arg(shown);
    }
    // No link at all: say what the drop held.
    if (data.hasText()) {
        QString text = data.text().simplified();
        if (text.size() > 60)
            text = text.left(57) + QStringLiteral("...");
        return say("Text was dropped (\"%1\"), not a file: drop a file from the file manager.",
                   "Перетащен текст («%1»), а не файл: перетащите файл из файлового менеджера.")
            .arg(text);
    }
    if (data.hasImage())
        return say("A picture was dropped, not a file: drop a file from the file manager.",
                   "Перетащена картинка, а не файл: перетащите файл из файлового менеджера.");
    return say("The drop held no file (only %1): drop a file from the file manager.",
               "В перетащенном нет файла (только %1): перетащите файл из файлового менеджера.")
        .arg(data.formats().isEmpty() ? say("nothing", "ничего") : data.formats().join(QStringLiteral(", ")));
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
                    (russianInterface()
                         ? QStringLiteral("Не удаётся открыть %1: программа не читает файлы этого вида.")
                         : QStringLiteral("Cannot open %1: not a kind of file this program reads."))
                        .arg(QFileInfo(file).fileName()),
                    MessageKind::Error);
        return std::nullopt;
    }
    return DroppedFile{file, *kind};
}

}  // namespace ui
