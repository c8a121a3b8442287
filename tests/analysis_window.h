// Helpers for the tests that drive the analysis program's main window through
// its controls, found by object name.
#pragma once

#include "window/Construction.h"
#include "window/FiveGraphsView.h"
#include "window/GraphView.h"
#include "window/Main.h"
#include "window/Options.h"
#include "window/PhaseViews.h"
#include "window/SharedState.h"
#include "scripted_dialogs.h"
#include "test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace analysis_test {

// The child of w named name, of type T; fails the test when there is none.
template <class T>
T* find(QObject& w, const char* name)
{
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << "no " << name;
    return child;
}

// The window behind a pointer, a reference or an owning pointer.
inline QObject& obj(const QObject& w)
{
    return const_cast<QObject&>(w);
}
inline QObject& obj(const QObject* w)
{
    return const_cast<QObject&>(*w);
}
template <class T>
QObject& obj(const std::unique_ptr<T>& w)
{
    return *w;
}

// The view of a tab, found by its name ("GraphView", "PhaseView",
// "PseudoPhaseView", "FiveGraphsView"), which is its class's name.
template <class View, class W>
View* view(const W& w)
{
    return find<View>(obj(w), View::staticMetaObject.className());
}

// The state the views share, read only.
template <class W>
const SharedState& state(const W& w)
{
    return *find<SharedState>(obj(w), "SharedState");
}

// Which view constructs.
template <class W>
const ConstructionLock& constructionLock(const W& w)
{
    return *find<ConstructionLock>(obj(w), "ConstructionLock");
}

// The Options dialog the window acts on: the one made over it last.
template <class W>
TForm4* optionsOf(const W& w)
{
    const QList<TForm4*> all = obj(w).template findChildren<TForm4*>(QString(), Qt::FindDirectChildrenOnly);
    return all.isEmpty() ? nullptr : all.last();
}

// Runs an action as code does: only while it is enabled.
inline void execute(QAction* action)
{
    TForm1::execute(action);
}

// A main window started with the given command line (program name first).
inline std::unique_ptr<TForm1> makeWindow(const QStringList& args = {"QUORVEX_system"})
{
    return std::make_unique<TForm1>(args);
}

// Writes a text file of lines, each followed by CR LF.
inline QString writeLines(const QTemporaryDir& dir, const QString& name, const QStringList& lines)
{
    std::string bytes;
    for (const QString& l : lines)
        bytes += l.toStdString() + "\r\n";
    const QString path = dir.filePath(name);
    testing_support::writeFile(path.toStdString(), bytes);
    return path;
}

// A data base file of columns, each a header followed by its values.
inline QString writeDataBase(const QTemporaryDir& dir, const QString& name,
                             const std::vector<QStringList>& columns)
{
    int rows = 0;
    QStringList lines;
    for (const QStringList& c : columns)
        rows = std::max(rows, static_cast<int>(c.size()));
    lines << QString::number(columns.size()) << QString::number(rows);
    for (const QStringList& c : columns)
        lines << c;
    return writeLines(dir, name, lines);
}

// Five columns of 100 values, each a header and its values: a sine, a
// cosine, a ramp, a square wave and a triangle.
inline std::vector<QStringList> fiveShapes()
{
    std::vector<QStringList> columns(5);
    const char* headers[5] = {"sine", "cosine", "ramp", "square", "triangle"};
    for (int c = 0; c < 5; ++c) {
        columns[c] << headers[c];
        for (int i = 0; i < 100; ++i) {
            const double t = i / 99.0;
            const double v = c == 0   ? std::sin(2 * M_PI * t)
                             : c == 1 ? std::cos(2 * M_PI * t)
                             : c == 2 ? t
                             : c == 3 ? (i % 20 < 10 ? 1.0 : -1.0)
                                      : std::abs(std::fmod(t * 4, 2.0) - 1);
            columns[c] << QString::number(v, 'f', 6);
        }
    }
    return columns;
}

// Opens a file through the Open action, answering its dialog.
// filterIndex: 0 workbook, 1 data base, 2 text.
inline void openFile(TForm1& w, testing_support::ScriptedDialogs& dialogs, const QString& path,
                     int filterIndex)
{
    dialogs.answer(path, filterIndex);
    TForm1::execute(w.OpenAction);
}

// Drops urls on a window through real drag and drop events; true when the
// window took the drop.
inline bool dropOn(QWidget* window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

struct Point {
    double x, y;
};

inline std::vector<Point> points(const LineSeries* s)
{
    std::vector<Point> p;
    for (int i = 0; i < s->count(); ++i)
        p.push_back({s->x(i), s->y(i)});
    return p;
}

// Processes events until pred holds or the time runs out; true when it held.
template <class Pred>
bool waitFor(Pred pred, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(1);
    }
    return true;
}

// Settings for a Graph construction.
enum class Smooth { None, Lsm, Spline };

inline void chooseGraph(TForm1& w, int column, Smooth smooth, bool derivative = false, bool animate = false,
                        int degree = 7)
{
    find<QComboBox>(obj(w), "ComboBox1")->setCurrentIndex(column);
    (smooth == Smooth::None ? find<QRadioButton>(obj(w), "RadioButton3") : smooth == Smooth::Lsm ? find<QRadioButton>(obj(w), "RadioButton1") : find<QRadioButton>(obj(w), "RadioButton2"))
        ->setChecked(true);
    find<QCheckBox>(obj(w), "CheckBox5")->setChecked(derivative);
    find<QCheckBox>(obj(w), "CheckBox1")->setChecked(animate);
    find<UpDown>(obj(w), "UpDown2")->setPosition(degree);
}

inline bool animating(const TForm1& w)
{
    return view<GraphView>(w)->animating();
}

// The texts of a combo box's items.
inline QStringList items(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

}  // namespace analysis_test
