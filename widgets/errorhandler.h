// The general error handler of the desktop programs and the one road that their
// own messages and file dialogs take.
//
// A handler does not catch the errors of files or of number conversion: it lets
// them fly, and the edge where events enter the program (guard() around a slot,
// ErrorHandlingApplication::notify() for everything else) shows the error's text
// in a standard error box. The failing handler stops there; the program goes on.
//
// Messages and file dialogs go through hooks, so that a test (or a scripted run)
// can answer them instead of a user: with no hook set the real modal box or
// dialog is shown.
//
// The application object also keeps Qt's own per-user settings out of the
// user's settings folder (below).
#pragma once

#include "io/ioerror.h"
#include "widgets/filedialogwords.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ui {

enum class MessageKind { Information, Error };

// Receives every message instead of a box: kind, title and text.
using MessageHook = std::function<void(MessageKind, const QString& title, const QString& text)>;

// A file chosen in a dialog, and the index (from 0) of the filter that was
// selected in it.
struct FileChoice {
    QString fileName;
    int filterIndex = 0;
};

// Answers a file dialog instead of the user: nothing means "cancelled". The
// dialog is passed fully set up (title, filters, mode), so the hook can look at it.
using FileDialogHook = std::function<std::optional<FileChoice>(QFileDialog& dialog)>;

inline MessageHook& messageHook()
{
    static MessageHook hook;
    return hook;
}

inline FileDialogHook& fileDialogHook()
{
    static FileDialogHook hook;
    return hook;
}

// Whether the interface speaks Russian: a program with a Russian interface
// sets it to read its one language value; unset, everything here is English.
inline std::function<bool()>& russianInterfaceHook()
{
    static std::function<bool()> hook;
    return hook;
}
inline bool russianInterface()
{
    return russianInterfaceHook() && russianInterfaceHook()();
}

// The Russian of the errors a program's own language tables know, by their
// English text (the smoothers' refusals); a text it does not know comes back
// as it is. Unset: such errors keep their own message.
inline std::function<QString(const QString& english)>& russianErrorHook()
{
    static std::function<QString(const QString&)> hook;
    return hook;
}

// The title of the error boxes in the interface's language.
inline QString errorTitle()
{
    return russianInterface() ? QStringLiteral("Ошибка") : QStringLiteral("Error");
}

// The text of an error as the user reads it in the interface's language:
// running out of memory said in words, a cell that is not a number and a
// delimited text file that cannot be read as a table in Russian too, and the
// errors the program's russianErrorHook knows; every other error by its own
// message.
QString errorText(const std::exception& error, bool russian);
inline QString errorText(const std::exception& error)
{
    return errorText(error, russianInterface());
}

inline QString applicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Error") : name;
}

// A modal box with one text and an OK button.
inline void showMessage(QWidget* parent, const QString& text,
                        MessageKind kind = MessageKind::Information)
{
    const QString title = kind == MessageKind::Error ? errorTitle() : applicationTitle();
    if (messageHook()) {
        messageHook()(kind, title, text);
        return;
    }
    if (kind == MessageKind::Error)
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
    else
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

// The general error message: the error's own text (running out of memory in
// words, never a type name), in the interface's language.
inline void reportError(QWidget* parent, const std::exception& error)
{
    showMessage(parent, errorText(error), MessageKind::Error);
}

// The folder every file dialog starts in: the folder of the file last chosen
// in a file dialog, kept in the settings store's "LastFolder" value, so for
// the next runs and for the toolset's other programs too (written only when
// the store exists: it is never created here), and for this run when there
// is no store. Empty when none is known.
QString lastFolder();
// Takes the folder of a file just chosen as the last folder.
void rememberFolder(const QString& chosenFile);

// Runs a file dialog (or its hook), started in the last folder when it still
// exists; the folder of the file chosen becomes the last folder. The
// selected filter is reported by index.
inline std::optional<FileChoice> runFileDialog(QFileDialog& dialog)
{
    if (const QString folder = lastFolder(); !folder.isEmpty() && QDir(folder).exists())
        dialog.setDirectory(folder);
    localiseFileDialog(dialog);
    std::optional<FileChoice> choice;
    if (fileDialogHook()) {
        choice = fileDialogHook()(dialog);
    } else if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        choice.emplace();
        choice->fileName = dialog.selectedFiles().constFirst();
        choice->filterIndex = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
        if (choice->filterIndex < 0)
            choice->filterIndex = 0;
    }
    if (choice && !choice->fileName.isEmpty())
        rememberFolder(choice->fileName);
    return choice;
}

// Wraps a slot so that an error it raises is shown and goes no further.
template <class F>
auto guard(QWidget* parent, F&& f)
{
    return [parent, f = std::forward<F>(f)](auto&&... args) {
        try {
            f(std::forward<decltype(args)>(args)...);
        } catch (const std::exception& e) {
            reportError(parent, e);
        }
    };
}

// Qt keeps settings of its own for the whole user: every file dialog, when it
// is destroyed, writes its history, last folder, side bar and column widths
// into "QtProject.conf" in the per-user settings folder, and each new dialog
// reads them back. The programs write nothing there but their own store, so
// while an object of this class lives Qt's per-user settings go to a folder of
// this run instead, removed with it: the dialogs of one run still share them.
// Should no temporary folder be made, they go to a path under a device file,
// where no folder can be made and nothing is written.
//
// The folder's name carries the process id ("quorvex-qt-PID-XXXXXX"): a run
// that was killed could not remove its folder, and the next run removes the
// folders of this user whose process is gone.
void removeStaleToolkitFolders(const QString& tempPath);

class ToolkitSettingsFolder {
public:
    ToolkitSettingsFolder()
    {
        // QDir::tempPath() is empty when TMPDIR names no folder: the folder
        // is then not made (it would land in the root folder).
        if (const QString temp = QDir::tempPath(); !temp.isEmpty()) {
            removeStaleToolkitFolders(temp);
            folder_ = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/quorvex-qt-%1-XXXXXX")
                                                                 .arg(QCoreApplication::applicationPid()));
            if (!folder_->isValid())
                folder_.reset();
        }
        const QString path = folder_ ? folder_->path() : QStringLiteral("/dev/null/qt-settings");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
    }
    ToolkitSettingsFolder(const ToolkitSettingsFolder&) = delete;
    ToolkitSettingsFolder& operator=(const ToolkitSettingsFolder&) = delete;

    // Where Qt's per-user settings go; empty when nowhere.
    QString toolkitSettingsPath() const { return folder_ ? folder_->path() : QString(); }

private:
    std::unique_ptr<QTemporaryDir> folder_;
};

// The application object with the general error handler: an error that escapes
// any event handler is shown, and the event loop goes on. It is made first and
// destroyed last, so Qt's own settings folder (a base made before the
// application and removed after it) outlives every file dialog.
class ErrorHandlingApplication : private ToolkitSettingsFolder, public QApplication {
public:
    ErrorHandlingApplication(int& argc, char** argv) : ToolkitSettingsFolder(), QApplication(argc, argv) {}

    using ToolkitSettingsFolder::toolkitSettingsPath;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            reportError(activeWindow(), e);
        }
        return false;
    }
};

}  // namespace ui
