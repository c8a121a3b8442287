// A main window of the analysis program with its About box and Options dialog,
// made as the program makes them, over a temporary per-user settings folder.
// Messages and file dialogs are answered by the fixture instead of a user.
#pragma once

#include "window/About.h"
#include "window/Main.h"
#include "window/Options.h"
#include "widgets/errorhandler.h"
#include "test_support.h"
#include "analysis_window.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>

using analysis_test::find;
using analysis_test::obj;
using analysis_test::state;
using analysis_test::view;

class AnalysisWindowTest : public ::testing::Test {
protected:
    struct Message {
        ui::MessageKind kind;
        QString text;
        QString title;
    };

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        ui::messageHook() = [this](ui::MessageKind kind, const QString& title, const QString& text) {
            messages.push_back({kind, text, title});
        };
        ui::fileDialogHook() = [this](QFileDialog& dialog) -> std::optional<ui::FileChoice> {
            dialogTitles.push_back(dialog.windowTitle());
            if (answers.empty())
                return std::nullopt;
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }

    void TearDown() override
    {
        window.reset();
        ui::messageHook() = nullptr;
        ui::fileDialogHook() = nullptr;
        qputenv("XDG_CONFIG_HOME", oldXdg);
    }

    // The main window, then the About box and the lasting Options dialog.
    TForm1* makeWindow(const QStringList& arguments = {"QUORVEX_system"})
    {
        window = std::make_unique<TForm1>(arguments);
        new TAboutBox(window.get());
        Form4 = new TForm4(window.get());  // the window's Options dialog from now on
        return window.get();
    }

    QString storeName() const { return dir.filePath("config/SoftWare/Quorvex System.conf"); }
    void writeStore(const std::string& text) { testing_support::writeFile(storeName().toStdString(), text); }
    std::string storeText() const { return testing_support::readFile(storeName().toStdString()); }
    bool storeExists() const { return QFile::exists(storeName()); }

    // The store as the install step creates it.
    void installStore()
    {
        const auto r = testing_support::run(
            "/usr/bin/env", {"XDG_CONFIG_HOME=" + dir.filePath("config").toStdString(), "bash",
                             testing_support::source("scripts/install-settings")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_TRUE(storeExists());
    }

    // Errors shown by the general error message.
    std::vector<QString> errors() const
    {
        std::vector<QString> out;
        for (const Message& m : messages)
            if (m.kind == ui::MessageKind::Error)
                out.push_back(m.text);
        return out;
    }

    void answerFileDialog(const QString& fileName, int filterIndex = 0)
    {
        answers.push_back(ui::FileChoice{fileName, filterIndex});
    }

    QTemporaryDir dir;
    QByteArray oldXdg;
    std::unique_ptr<TForm1> window;
    TForm4* Form4 = nullptr;  // the lasting Options dialog of the window
    std::vector<Message> messages;
    std::vector<QString> dialogTitles;
    std::deque<ui::FileChoice> answers;
};
