/*
 * Sends the program's file dialogs and messages through one current Dialogs object, which
 * setDialogs can swap. The ask and show functions call that object and, for file names, complete a
 * missing extension afterwards. Behind the real object, both file dialogs run through
 * runFileDialog, which differs only in the accept mode.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace sketch {

namespace {

Dialogs realDialogs;
// Never null: setDialogs puts realDialogs back when it is given nullptr.
Dialogs* current = &realDialogs;

FileDialogAnswer runFileDialog(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = qtFilters(request.filter);
    dialog.setNameFilters(filters);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    FileDialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.fileName = dialog.selectedFiles().constFirst();
    // A filter that is not in the list gives index -1, hence 0 here, which the next step raises to
    // 1.
    answer.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (answer.filterIndex < 1)
        answer.filterIndex = 1;
    return answer;
}

}  // namespace

FileDialogAnswer Dialogs::openFile(QWidget* parent, const FileDialogRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

FileDialogAnswer Dialogs::saveFile(QWidget* parent, const FileDialogRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

void Dialogs::message(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

void Dialogs::error(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

Dialogs& dialogs()
{
    return *current;
}

FileDialogAnswer askOpenFile(QWidget* parent, const FileDialogRequest& request)
{
    FileDialogAnswer answer = dialogs().openFile(parent, request);
    // Repeated here because a replaced Dialogs object may return a bare name. A cancelled answer
    // stays empty, so accepted() still works.
    answer.fileName = withDefaultSuffix(answer.fileName, request.defaultSuffix);
    return answer;
}

FileDialogAnswer askSaveFile(QWidget* parent, const FileDialogRequest& request)
{
    FileDialogAnswer answer = dialogs().saveFile(parent, request);
    answer.fileName = withDefaultSuffix(answer.fileName, request.defaultSuffix);
    return answer;
}

void showMessage(QWidget* parent, const QString& text)
{
    dialogs().message(parent, text);
}

void showError(QWidget* parent, const QString& text)
{
    dialogs().error(parent, text);
}

// The replacement is not owned and must outlive its use; passing the returned pointer back later
// restores the earlier state.
Dialogs* setDialogs(Dialogs* replacement)
{
    Dialogs* previous = current;
    current = replacement ? replacement : &realDialogs;
    return previous;
}

QStringList qtFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Takes name and patterns two at a time and drops an unpaired last part.
    // "Text|*.txt;*.csv|All|*.*" gives "Text (*.txt *.csv)" and "All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return result;
}

QString withDefaultSuffix(const QString& fileName, const QString& suffix)
{
    // With the suffix "txt", "notes" becomes "notes.txt", while "notes.dat" keeps its own
    // extension.
    if (fileName.isEmpty() || suffix.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName + QLatin1Char('.') + suffix;
}

}  // namespace sketch
