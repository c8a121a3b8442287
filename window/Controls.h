// Small builders for the controls of the analysis program's tabs, each given
// its design name as objectName, and the one grey-label helper.
#pragma once

#include "window/Construction.h"
#include "window/Languages.h"
#include "window/UpDown.h"

#include "widgets/errorhandler.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>

#include <optional>

class QAction;

namespace controls {

// A colour as the design stores it: 0x00BBGGRR.
QColor designColour(int bgr);

// The font colour of a degree caption: black when the degree counts, grey
// (128, 128, 128) when it does not.
inline const QColor kGreyText{128, 128, 128};
void setLabelColour(QLabel* label, const QColor& colour);

template <class W>
W* place(W* widget, const QString& name, int x, int y, int w, int h)
{
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 15);
QPushButton* button(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 23);
QRadioButton* radio(QWidget* parent, const QString& name, const QString& text, int x, int y, bool checked = false);
QCheckBox* check(QWidget* parent, const QString& name, const QString& text, int x, int y, int w = 100);
QComboBox* combo(QWidget* parent, const QString& name, int x, int y, int w, bool editable);
QSlider* trackBar(QWidget* parent, const QString& name, int x, int y, int w, bool ticks);
QProgressBar* progressBar(QWidget* parent, const QString& name, int x, int y, int w);
UpDown* upDown(QWidget* parent, const QString& name, int x, int y, bool enabled);
QGroupBox* group(QWidget* parent, const QString& name, const QString& title, int x, int y, int w, int h);

// The table column chosen in a column list: the selected item, or the item
// whose text was typed; -1 when nothing is selected or typed (a project
// naming a column beyond the list), which reads as a column with no number.
// Typed text that names no column is refused with a message (which names the
// list as "which") and gives nothing.
std::optional<int> chosenColumn(QComboBox* list, lang::ColumnList which, int chart, lang::Language language,
                                QWidget* messageParent);

// A push button bound to an action: it shows the action's caption and
// enabled state and runs the action (only while enabled) when clicked.
void bindButton(QPushButton* button, QAction* action);

// Runs an action's handler only while the action is enabled.
void execute(QAction* action);

// Connects a signal to a member handler of receiver through the general error
// handler: an error the handler raises is shown, and the program goes on.
template <class Sender, class Signal, class Receiver, class Handler>
void bind(Sender* sender, Signal signal, Receiver* receiver, Handler handler, QWidget* messageParent)
{
    QObject::connect(sender, signal, receiver, [receiver, handler, messageParent]() {
        try {
            (receiver->*handler)();
        } catch (const std::exception& e) {
            construction::report(messageParent, e);
        } catch (...) {
            construction::reportUnknown(messageParent);
        }
    });
}

// A radio button's handler runs when it becomes checked, by the user or by code.
template <class Receiver, class Handler>
void onChecked(QRadioButton* radio, Receiver* receiver, Handler handler, QWidget* messageParent)
{
    QObject::connect(radio, &QRadioButton::toggled, receiver, [receiver, handler, messageParent](bool on) {
        if (!on)
            return;
        try {
            (receiver->*handler)();
        } catch (const std::exception& e) {
            construction::report(messageParent, e);
        } catch (...) {
            construction::reportUnknown(messageParent);
        }
    });
}

}  // namespace controls
