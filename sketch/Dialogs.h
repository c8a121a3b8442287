// The modal dialogs of Skorvel, behind one replaceable object so that the tests
// answer them without blocking: file dialogs, the program's own messages and the
// general error message.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace sketch {

// A file dialog as the windows describe it; the filter is in the
// "Name|*.a;*.b|Other|*.c" form.
struct FileDialogRequest {
    QString title;          // empty: the platform's default title
    QString filter;
    QString defaultSuffix;  // added to a name typed without an extension
};

struct FileDialogAnswer {
    QString fileName;       // empty when cancelled
    int filterIndex = 1;    // the filter chosen, from 1
    bool accepted() const { return !fileName.isEmpty(); }
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual FileDialogAnswer openFile(QWidget* parent, const FileDialogRequest& request);
    virtual FileDialogAnswer saveFile(QWidget* parent, const FileDialogRequest& request);
    // A modal message with one text and an OK button.
    virtual void message(QWidget* parent, const QString& text);
    // The general error message: an error box with the error's text.
    virtual void error(QWidget* parent, const QString& text);
};

// The dialogs in use.
Dialogs& dialogs();

// What the windows call: the file dialogs (a name typed without an extension
// gets the request's default suffix), a message, the general error message.
FileDialogAnswer askOpenFile(QWidget* parent, const FileDialogRequest& request);
FileDialogAnswer askSaveFile(QWidget* parent, const FileDialogRequest& request);
void showMessage(QWidget* parent, const QString& text);
void showError(QWidget* parent, const QString& text);
// Puts other dialogs in place (nullptr: the real ones again); returns the previous.
Dialogs* setDialogs(Dialogs* replacement);

// "Name|*.a;*.b" pairs as Qt's "Name (*.a *.b)" filters.
QStringList qtFilters(const QString& filter);
// The name with ".suffix" added when it has no extension at all.
QString withDefaultSuffix(const QString& fileName, const QString& suffix);

}  // namespace sketch
