// What the analysis program's benchmarks share: a main window on screen
// opened on a generated column, and finding its controls by object name.
#pragma once

#include "window/Main.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <string>

namespace bench_window {

// The child of w named name, of type T (nullptr when there is none).
template <class T>
T* find(QObject& w, const char* name)
{
    return w.findChild<T*>(QString::fromLatin1(name));
}

// A text file of one column of n values of a noisy oscillation (a header,
// then one value per line), written once per n for the whole run.
inline QString columnFile(int n)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QString("signal%1.txt").arg(n));
    if (!QFileInfo::exists(file)) {
        std::string text = "signal\n";
        text.reserve(12u * static_cast<unsigned>(n));
        unsigned state = 12345;
        for (int i = 1; i <= n; ++i) {
            state = state * 1103515245u + 12345u;
            const double noise = ((state >> 8) & 0xFFFF) / 65536.0 - 0.5;
            const double v = 3 * std::exp(-i / (0.6 * n)) * std::cos(i * 12.0 / n * 2 * M_PI) + 0.1 * noise;
            text += std::to_string(v) + "\n";
        }
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text.data(), static_cast<qint64>(text.size()));
    }
    return file;
}

// A main window on screen holding one column of n values of a noisy
// oscillation, opened from a text file named on the command line.
inline std::unique_ptr<TForm1> windowWithColumn(int n)
{
    const QString file = columnFile(n);
    auto w = std::make_unique<TForm1>(QStringList{"bench", file});
    w->resize(1280, 900);
    w->show();
    QApplication::processEvents();
    return w;
}

}  // namespace bench_window
