// Answers the programs' file dialogs and records their messages instead of a
// user, through the hooks of errorhandler.h, for as long as the object lives;
// and clicks the busy dialog's button as a user would.
#pragma once

#include "widgets/errorhandler.h"

#include <QApplication>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <vector>

namespace testing_support {

class ScriptedDialogs {
public:
    // What a file dialog looked like when it was shown.
    struct Request {
        QString title;
        QStringList filters;
        QString defaultSuffix;
        bool save = false;
    };
    struct Message {
        ui::MessageKind kind;
        QString text;
    };

    ScriptedDialogs()
    {
        ui::fileDialogHook() = [this](QFileDialog& dialog) -> std::optional<ui::FileChoice> {
            requests.push_back({dialog.windowTitle(), dialog.nameFilters(), dialog.defaultSuffix(),
                                dialog.acceptMode() == QFileDialog::AcceptSave});
            if (answers.empty())
                return std::nullopt;
            ui::FileChoice choice = answers.front();
            answers.pop_front();
            return choice;
        };
        ui::messageHook() = [this](ui::MessageKind kind, const QString&, const QString& text) {
            all.push_back({kind, text});
            (kind == ui::MessageKind::Error ? errors : messages) << text;
        };
    }
    ~ScriptedDialogs()
    {
        ui::fileDialogHook() = nullptr;
        ui::messageHook() = nullptr;
    }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The next file dialog returns this name with the filter of that index
    // (from 0); a dialog with no answer left is cancelled.
    void answer(const QString& fileName, int filterIndex = 0) { answers.push_back({fileName, filterIndex}); }

    std::deque<ui::FileChoice> answers;
    std::vector<Request> requests;
    std::vector<Message> all;
    QStringList messages;  // information messages, in order
    QStringList errors;    // error messages, in order
};

// Clicks the button of the modal busy dialog once it shows; whether the
// dialog was still up, and its button disabled, right after the click.
struct AbortClicker {
    QTimer poll;
    bool clicked = false, stayed = false, disabled = false;
    QString caption;
    AbortClicker()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!dialog || clicked)
                return;
            const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
            if (buttons.size() != 1)
                return;
            caption = buttons.front()->text();
            buttons.front()->click();
            clicked = true;
            stayed = dialog->isVisible();
            disabled = !buttons.front()->isEnabled();
        });
        poll.start(1);
    }
};

}  // namespace testing_support
