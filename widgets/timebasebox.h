// The choice of a table's time base, as the data tab and the delimited
// preview offer it: the Options' rate (as every table had), a rate of its
// own, or one of the table's columns (numbers in a unit, or dates in a time
// zone), with the report of what the choice gives (median step, jitter, gaps,
// the notes) and, for dates, how the first stamps read. A column whose header
// names a time is offered first in the report, never chosen by itself.
//
// Built with its English texts; a program with a language table sets the
// captions of its labels by their object names and the list's words by
// setWords.
#pragma once

#include "io/datatable.h"
#include "io/timebase.h"

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace ui {

class TimeBaseBox : public QWidget {
    Q_OBJECT
public:
    explicit TimeBaseBox(QWidget* parent = nullptr);

    struct Words {
        QString optionsRate = QStringLiteral("Samples per second of the Options (%1)");
        QString ownRate = QStringLiteral("Samples per second:");
        QString column = QStringLiteral("Column \"%1\"");
        QString dates = QStringLiteral("dates");
        QString fromHeader = QStringLiteral("as the header says");
        QString offered = QStringLiteral("Column \"%1\" holds times: choose it above to draw on them.");
        QString ofRows = QStringLiteral("(of the first %1 rows)");
        // What the report of the steps (and a time base refused) says, in
        // the interface's language; none: as the time base says it.
        std::function<QString(const QString&)> report;
    };
    void setWords(const Words& words);

    // The table the choice is for, kept until the next call (null: none);
    // the choice goes back to the Options' rate. previewRows: how many of
    // its rows the report speaks of when it is a preview (0: the whole table).
    void setTable(const io::DataTable* table, int previewRows = 0);
    // The Options' rate the first choice names.
    void setOptionsRate(double rate);
    io::TimeBaseChoice choice() const;
    // Shows a choice (the state's, a project's) without signalling.
    void setChoice(const io::TimeBaseChoice& choice);
    // The report under the controls; the box makes its own for a preview.
    void setReport(const QString& text);
    // Makes the report from the table and the choice shown (steps and notes,
    // or why it cannot be used, or the time column offered).
    void updateReport();

    QLabel* TimeBaseLabel;      // "Time base"
    QComboBox* TimeBaseKind;    // the Options' rate, a rate, each column
    QLineEdit* TimeBaseRate;    // the rate of its own
    QLabel* TimeBaseUnitLabel;  // "Unit"
    QComboBox* TimeBaseUnit;    // as the header says, s, ms, us, ns, min, h
    QLabel* TimeBaseZoneLabel;  // "Time zone"
    QComboBox* TimeBaseZone;    // UTC and the zones Qt knows
    QLabel* TimeBaseReport;

signals:
    // The user changed the choice.
    void choiceChanged();

private:
    void fillKinds();
    void enableParts();
    void changed();

    const io::DataTable* table_ = nullptr;
    double optionsRate_ = 2;
    int previewRows_ = 0;
    Words words_;
    bool updating_ = false;
};

}  // namespace ui
