// Test helpers for Skorvel's windows: dialogs answered from a script, and the
// heights files read back.
#pragma once

#include "Dialogs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <deque>
#include <string>
#include <vector>

namespace sketch_test {

// Answers file dialogs from a queue (an empty queue cancels) and records every
// request and message; installed for the lifetime of the object.
class ScriptedDialogs : public sketch::Dialogs {
public:
    ScriptedDialogs() { previous_ = sketch::setDialogs(this); }
    ~ScriptedDialogs() override { sketch::setDialogs(previous_); }

    void answer(const QString& fileName, int filterIndex = 1) { answers.push_back({fileName, filterIndex}); }

    sketch::FileDialogAnswer openFile(QWidget*, const sketch::FileDialogRequest& r) override { return next(r); }
    sketch::FileDialogAnswer saveFile(QWidget*, const sketch::FileDialogRequest& r) override { return next(r); }
    void message(QWidget*, const QString& text) override { messages << text; }
    void error(QWidget*, const QString& text) override { errors << text; }

    std::deque<sketch::FileDialogAnswer> answers;
    std::vector<sketch::FileDialogRequest> requests;
    QStringList messages;
    QStringList errors;

private:
    sketch::FileDialogAnswer next(const sketch::FileDialogRequest& r)
    {
        requests.push_back(r);
        if (answers.empty())
            return {};
        sketch::FileDialogAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    sketch::Dialogs* previous_ = nullptr;
};

// The bytes of a heights file as it must be: each line followed by CR LF.
inline std::string heightsFile(const std::string& header, const std::vector<int>& heights)
{
    std::string text = header + "\r\n";
    for (int h : heights)
        text += std::to_string(h) + "\r\n";
    return text;
}

// n copies of a height.
inline std::vector<int> repeated(int height, int n)
{
    return std::vector<int>(static_cast<std::size_t>(n), height);
}

inline std::vector<int> concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace sketch_test
