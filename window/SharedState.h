// The state that the analysis program's views share, by the names the design
// gives it: the data table, the column read last and its smoothing results,
// the Graph view's slot counter and construction record, and the project.
// CM, mnk and spline read and write it; the frame owns one, and every view is
// given it in its constructor.
#pragma once

#include "window/Languages.h"
#include "charts/readout.h"
#include "core/smoother_list.h"
#include "core/smoothers.h"
#include "core/spline.h"
#include "core/units.h"
#include "io/datatable.h"
#include "io/project.h"
#include "io/timebase.h"
#include "qvx/qvx.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QWidget;

class SharedState : public QObject {
    Q_OBJECT
public:
    // messageParent: the window the column reader's message is shown over.
    explicit SharedState(QWidget* messageParent, QObject* parent = nullptr);
    ~SharedState() override;

    io::DataTable Grid;      // row 0 the headers
    bool DataLoaded = false;
    QString ProjectFileName; // empty when none
    // Four lines per curve shown on the Graph tab, in slot order.
    QStringList GraphHistory;
    // The portrait settings a project saves (its graphHistory unused: the
    // project is written with GraphHistory).
    io::ProjectState Project;

    TArray ColumnValues;  // the column read last (CM)
    double ColumnMax = 0;
    int PointCount = 0;   // its number of values
    int PointIndex = 0;   // running point index
    bool NoNumber = false;

    // mnk, smoothingSpline or savgol, whichever ran last: values and
    // derivatives at every value of the column.
    TArray LsmValues, LsmDerivs;
    double LsmValuesMax = 0, LsmDerivsMax = 0;
    TArray SplineValues, SplineDerivs;  // spline
    double SplineValuesMax = 0, SplineDerivsMax = 0;
    int SplineCount = 0;

    int GraphIndex = 0;  // 0..6: next free slot of Chart1, the number of curves

    // The interface language, set by the frame as the Options dialog applies it.
    lang::Language Language = lang::Language::English;

    // The sampling rate of the time labels and the readout (the Options
    // dialog's "Samples per second"): the time base of a table without one
    // of its own.
    double SamplesPerSecond = readout::kDefaultSamplesPerSecond;

    // The table's time base as chosen (the data tab, the delimited preview,
    // a project); a new table starts with none (SamplesPerSecond).
    const io::TimeBaseChoice& timeChoice() const { return timeChoice_; }
    // Resolves the choice on the table and takes it; IoError (and nothing
    // changes) when it cannot be used. Tells the views by timeBaseChanged.
    void setTimeChoice(const io::TimeBaseChoice& choice);
    // The time base of the choice on the table, resolved again after the
    // table, the choice or SamplesPerSecond change.
    const io::TimeBase& timeBase();
    // A table time base of its own is chosen (not the Options' rate).
    bool ownTimeBase() const { return timeChoice_.chosen(); }

    // The column read last (CM) on the time base: the times of its values in
    // seconds after the table's first time (empty when they are evenly
    // spaced, at ColumnRate samples per second from 0). Values without a
    // time are left out of ColumnValues.
    TArray ColumnTimes;
    double ColumnRate = 0;
    // What the smoothers' derivatives of that column are multiplied by to be
    // per second: the rate for evenly spaced values (per sample), 1 for
    // values at their own times.
    double perSecond() const { return ColumnTimes.empty() ? ColumnRate : 1.0; }
    // The span from the first value to the last, in seconds.
    double columnDuration() const;

    // The quantity and unit column c's header names.
    core::HeaderUnit unitOf(int c) const { return core::headerUnit(header(c).toStdString()); }

    // Column `Combo` of the table into ColumnValues, PointCount, ColumnMax; a
    // column without a number sets NoNumber and says so. A cell that is not a
    // number raises core::CellNotANumber; too little memory raises an error
    // that says so in words. The loans of keepLoansOf (a view constructing
    // again, which lets its borrowing series go before it smooths, or keeps
    // it when the column has no number) are not taken back.
    void CM(int Combo, const QObject* keepLoansOf = nullptr);
    // Smooths ColumnValues by method (the list of smoothers): a method with a
    // value per sample into LsmValues, LsmDerivs and their maxima, the spline
    // into SplineValues, SplineDerivs, SplineCount; "none" leaves everything.
    // Returns the lambda used by a method that chooses one.
    // core::BadSmoothingParameter for settings or a column it cannot use; too
    // little memory empties the results and raises an error that says so.
    // choice, when given, receives what the smoothing spline's automatic
    // lambda found (the grid step of a quantised column, GCV's own lambda).
    std::optional<double> smooth(core::Method method, const core::SmootherSettings& settings,
                                 core::SmoothingSplineChoice* choice = nullptr);

    // Gives back the storage of the column read last and of its smoothing
    // results (Clear, a new table): nothing shown is drawn from them.
    void releaseResults();

    // One of the arrays above (ColumnValues or a result), drawn from without
    // a copy by borrower: before any of them next changes or goes (the next
    // CM, which every construction starts with, a smoothing, releaseResults,
    // a new table) takeCopy runs, on the window's thread, unless borrower
    // is gone. Only on the window's thread.
    void lend(QObject* borrower, std::function<void()> takeCopy);
    // Borrowers still drawing from the arrays.
    int lent() const { return static_cast<int>(lent_.size()); }

    // The allocator's limits, set for the whole process by the first
    // SharedState: a block of kMappedFrom bytes or more is mapped on its own
    // and unmapped when freed, and free memory at the top of any heap (the
    // window thread's or a worker's) beyond kTrimAbove goes back at once.
    // Left to itself the allocator raises both limits up to 32 and 64 MB once
    // a large block is freed, and then every worker thread's heap keeps up to
    // that much freed memory, which malloc_trim does not reach.
    static constexpr int kMappedFrom = 1 << 20;
    static constexpr int kTrimAbove = 1 << 20;
    static void setAllocatorLimits();

    // Elements 0..n-1 of rarray into mas (sized n), counting with PointIndex.
    void graphspostr(TArray& mas, const TArray& rarray, int n);

    // Runs for comparison beside the table (run 1, Grid): each its own table,
    // time base, name and offset. The column lists hold every run's columns
    // one after the other, run 1's first, so an index below Grid's column
    // count is run 1's column of that index, as it always was; CM, header and
    // columnLength take such an index.
    struct Run {
        QString name;  // its file's name
        io::DataTable table;
        io::TimeBaseChoice timeChoice;
        double offset = 0;  // seconds its curves are drawn earlier
        std::optional<io::TimeBase> timeBase;
        double timeBaseRate = 0;
    };
    std::vector<std::unique_ptr<Run>> Runs;  // runs 2, 3, ...
    QString RunName;       // run 1's name (its file's), shown when runs are open
    double RunOffset = 0;  // run 1's offset
    int runCount() const { return 1 + static_cast<int>(Runs.size()); }
    // The run (0: run 1) and its column of a list index; run -1 beyond every run.
    struct RunColumn {
        int run = -1;
        int column = -1;
    };
    RunColumn runColumn(int index) const;
    // The list index of a run's column (-1 beyond it).
    int listIndex(int run, int column) const;
    const io::DataTable& runTable(int run) const { return run <= 0 ? Grid : Runs[std::size_t(run - 1)]->table; }
    QString runName(int run) const { return run <= 0 ? RunName : Runs[std::size_t(run - 1)]->name; }
    double runOffset(int run) const { return run <= 0 ? RunOffset : Runs[std::size_t(run - 1)]->offset; }
    void setRunOffset(int run, double offset);
    // The time base of a run (run 1's is timeBase()).
    const io::TimeBase& runTimeBase(int run);
    // What a list shows for index c: the header, "run: header" when more
    // than one run is open.
    QString listName(int c) const;
    // The runs changed (one added or closed): columns read are read again.
    void forgetColumns();
    // The offset of the run of the column read last (CM): its curves' X is
    // that many seconds earlier.
    double ColumnOffset = 0;

    // The table's header of column c ("" beyond the table); c a list index.
    QString header(int c) const;
    // The cells of column c from row 1 down to its first empty or blank one:
    // the length CM reads (0 beyond the table).
    std::size_t columnLength(int c) const;
    // Tells the views and the table's model that the table has changed.
    void announceTable() { emit tableChanged(); }

signals:
    // The table has been replaced (Open, Open project, the command line).
    void tableChanged();
    // The table's time base has been chosen anew (the curves drawn follow).
    void timeBaseChanged();

public:
    // Columns read since the table last changed (their numbers are kept).
    int columnsRead() const { return static_cast<int>(read_.size()); }

private:
    QWidget* messageParent_;
    // The numbers of each column read, kept until the table changes: a
    // construction reads a column's texts once.
    struct ReadColumn {
        TArray values;
        double max = 0;
    };
    std::unordered_map<int, ReadColumn> read_;
    struct Loan {
        QPointer<QObject> borrower;
        std::function<void()> takeCopy;
    };
    std::vector<Loan> lent_;
    // Every borrower (but `except`) takes its copy; none of theirs is left.
    void reclaim(const QObject* except = nullptr);
    void reclaimHere();
    // The spline's working arrays, kept between constructions.
    core::SplineResult splineWork_;
    core::SplineCoefficients splineCoefficients_;
    int readRows_ = -1, readCols_ = -1;
    io::TimeBaseChoice timeChoice_;
    std::optional<io::TimeBase> timeBase_;
    double timeBaseRate_ = 0;  // SamplesPerSecond when timeBase_ was resolved
};
