#include "window/SharedState.h"

#include "core/column.h"
#include "core/lsm.h"
#include "core/smoothers.h"
#include "core/spline.h"
#include "widgets/errorhandler.h"

#include <QLocale>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

QString count(qsizetype n)
{
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(n));
}

[[noreturn]] void outOfMemory(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

}  // namespace

SharedState::SharedState(QWidget* messageParent, QObject* parent)
    : QObject(parent), messageParent_(messageParent)
{
    setObjectName("SharedState");
    setAllocatorLimits();
    // A new table: what was read from the old one is of no more use.
    connect(this, &SharedState::tableChanged, this, [this]() {
        releaseResults();
        read_.clear();
        readRows_ = readCols_ = -1;
        // A time base belongs to the table it was chosen for.
        timeChoice_ = io::TimeBaseChoice{};
        timeBase_.reset();
    });
}

SharedState::~SharedState()
{
    reclaim();
}

void SharedState::lend(QObject* borrower, std::function<void()> takeCopy)
{
    lent_.push_back({borrower, std::move(takeCopy)});
}

void SharedState::reclaim(const QObject* except)
{
    std::vector<Loan> loans;
    loans.swap(lent_);
    for (Loan& loan : loans) {
        if (except && loan.borrower == except)
            lent_.push_back(std::move(loan));
        else if (loan.borrower)
            loan.takeCopy();
    }
}

void SharedState::reclaimHere()
{
    // A smoothing without CM before it, on the window's thread; on a worker
    // the construction's CM has already taken every loan back.
    if (QThread::currentThread() == thread())
        reclaim();
}

SharedState::RunColumn SharedState::runColumn(int index) const
{
    if (index < 0)
        return {};
    for (int run = 0; run < runCount(); ++run) {
        const int n = runTable(run).colCount();
        if (index < n)
            return {run, index};
        index -= n;
    }
    return {};
}

int SharedState::listIndex(int run, int column) const
{
    if (run < 0 || run >= runCount() || column < 0 || column >= runTable(run).colCount())
        return -1;
    int index = column;
    for (int r = 0; r < run; ++r)
        index += runTable(r).colCount();
    return index;
}

void SharedState::setRunOffset(int run, double offset)
{
    if (run <= 0)
        RunOffset = offset;
    else if (run < runCount())
        Runs[std::size_t(run - 1)]->offset = offset;
}

const io::TimeBase& SharedState::runTimeBase(int run)
{
    if (run <= 0)
        return timeBase();
    Run& r = *Runs[std::size_t(run - 1)];
    if (!r.timeBase || r.timeBaseRate != SamplesPerSecond) {
        try {
            r.timeBase = io::resolveTimeBase(r.table, r.timeChoice, SamplesPerSecond);
        } catch (const std::exception&) {
            r.timeChoice = io::TimeBaseChoice{};
            r.timeBase = io::resolveTimeBase(r.table, r.timeChoice, SamplesPerSecond);
        }
        r.timeBaseRate = SamplesPerSecond;
    }
    return *r.timeBase;
}

QString SharedState::listName(int c) const
{
    if (Runs.empty())
        return header(c);
    const RunColumn rc = runColumn(c);
    return runName(rc.run) + QStringLiteral(": ") + header(c);
}

void SharedState::forgetColumns()
{
    releaseResults();
    read_.clear();
    readRows_ = readCols_ = -1;
}

QString SharedState::header(int c) const
{
    const RunColumn rc = runColumn(c);
    if (rc.run < 0)
        return QString();
    const std::string_view h = runTable(rc.run).cell(rc.column, 0);
    return QString::fromUtf8(h.data(), static_cast<qsizetype>(h.size()));
}

std::size_t SharedState::columnLength(int index) const
{
    const RunColumn rc = runColumn(index);
    if (rc.run < 0)
        return 0;
    const io::DataTable& table = runTable(rc.run);
    const int c = rc.column;
    std::size_t n = 0;
    io::DataTable::CellBuffer buffer;  // a column held as numbers is not written out for this
    for (int row = 1; row < table.rowCount(); ++row, ++n) {
        const std::string_view cell = table.cellText(c, row, buffer);
        if (cell.find_first_not_of(" \t") == std::string_view::npos)
            break;
    }
    return n;
}

void SharedState::setTimeChoice(const io::TimeBaseChoice& choice)
{
    io::TimeBase base = io::resolveTimeBase(Grid, choice, SamplesPerSecond);
    timeChoice_ = choice;
    timeBase_ = std::move(base);
    timeBaseRate_ = SamplesPerSecond;
    emit timeBaseChanged();
}

const io::TimeBase& SharedState::timeBase()
{
    if (!timeBase_ || timeBaseRate_ != SamplesPerSecond) {
        try {
            timeBase_ = io::resolveTimeBase(Grid, timeChoice_, SamplesPerSecond);
        } catch (const std::exception&) {
            // A choice taken for this table resolves again; should it not,
            // the table goes back to the Options' rate.
            timeChoice_ = io::TimeBaseChoice{};
            timeBase_ = io::resolveTimeBase(Grid, timeChoice_, SamplesPerSecond);
        }
        timeBaseRate_ = SamplesPerSecond;
    }
    return *timeBase_;
}

double SharedState::columnDuration() const
{
    if (!ColumnTimes.empty())
        return ColumnTimes.back() - ColumnTimes.front();
    return PointCount > 1 && ColumnRate > 0 ? (PointCount - 1) / ColumnRate : 0.0;
}

void SharedState::CM(int Combo, const QObject* keepLoansOf)
{
    reclaim(keepLoansOf);  // ColumnValues, and then the results, change
    if (readRows_ != Grid.rowCount() || readCols_ != Grid.colCount()) {
        read_.clear();
        readRows_ = Grid.rowCount();
        readCols_ = Grid.colCount();
    }
    ColumnValues.clear();
    // A column of another run is read from its table, on its time base.
    const RunColumn rc = runColumn(Combo);
    const io::DataTable& table = rc.run > 0 ? runTable(rc.run) : Grid;
    const int column = rc.run > 0 ? rc.column : Combo;
    ColumnOffset = rc.run >= 0 ? runOffset(rc.run) : 0.0;
    const std::string header(table.cell(column, 0));
    try {
        auto known = read_.find(Combo);
        if (known == read_.end()) {
            ReadColumn column;
            // The numbers a reader parsed while splitting, else the cells' texts.
            column.values = io::readColumnNumbers(table, rc.run > 0 ? rc.column : Combo, header);
            if (!column.values.empty())
                column.max = Maxa(column.values, column.values.size());
            known = read_.emplace(Combo, std::move(column)).first;
        }
        ColumnValues = known->second.values;
        ColumnMax = known->second.values.empty() ? ColumnMax : known->second.max;
    } catch (const std::bad_alloc&) {
        ColumnValues = TArray();
        outOfMemory(QStringLiteral("Not enough memory to read the %1 rows of column \"%2\".")
                        .arg(count(table.rowCount() - 1), QString::fromStdString(header)));
    }
    // The values on the table's time base: those without a time are left out.
    ColumnTimes.clear();
    ColumnRate = 0;
    if (!ColumnValues.empty()) {
        const io::TimeBase& base = rc.run > 0 ? runTimeBase(rc.run) : timeBase();
        ColumnRate = base.rate;
        if (base.fromColumn()) {
            const std::size_t read = ColumnValues.size();
            ColumnTimes = io::keepTimedValues(base, ColumnValues);
            if (ColumnValues.size() != read && !ColumnValues.empty())
                ColumnMax = Maxa(ColumnValues, ColumnValues.size());
            if (ColumnValues.empty()) {
                ui::showMessage(messageParent_, lang::noTimedValueText(Language, QString::fromStdString(header)));
                NoNumber = true;
                PointCount = 0;
                return;
            }
        }
    }
    PointCount = static_cast<int>(ColumnValues.size());
    if (PointCount == 0) {
        ui::showMessage(messageParent_, lang::noNumberText(Language));
        NoNumber = true;
    }
}

std::optional<double> SharedState::smooth(core::Method method, const core::SmootherSettings& settings,
                                          core::SmoothingSplineChoice* choice)
{
    const core::Smoother& smoother = core::smoother(method);
    if (!smoother.smooths)
        return std::nullopt;
    // A smoothing without CM before it, on the window's thread; on a worker
    // the construction's CM has already taken every loan back.
    reclaimHere();
    std::optional<double> used;
    try {
        // The results go into the arrays of the last smoothing of the same
        // kind, which grow only for a longer column.
        if (smoother.perInterval) {
            core::SplineResult& r = splineWork_;
            r.values.swap(SplineValues);
            r.derivs.swap(SplineDerivs);
            core::SmoothingOutput out{nullptr, &r, &splineCoefficients_, choice};
            used = smoother.smoothOn(ColumnValues, ColumnTimes, settings, out);
            SplineCount = static_cast<int>(r.count());
            SplineValues.swap(r.values);
            SplineDerivs.swap(r.derivs);
            SplineValuesMax = r.valuesMax;
            SplineDerivsMax = r.derivsMax;
        } else {
            core::LsmResult r;
            r.values.swap(LsmValues);
            r.derivs.swap(LsmDerivs);
            core::SmoothingOutput out{&r, nullptr, nullptr, choice};
            used = smoother.smoothOn(ColumnValues, ColumnTimes, settings, out);
            LsmValues = std::move(r.values);
            LsmDerivs = std::move(r.derivs);
            LsmValuesMax = r.valuesMax;
            LsmDerivsMax = r.derivsMax;
        }
    } catch (const std::bad_alloc&) {
        for (TArray* a : {&LsmValues, &LsmDerivs, &SplineValues, &SplineDerivs})
            TArray().swap(*a);
        splineWork_ = core::SplineResult();
        splineCoefficients_ = core::SplineCoefficients();
        SplineCount = 0;
        outOfMemory(QStringLiteral("Not enough memory to smooth %1 values %2.")
                        .arg(count(static_cast<qsizetype>(ColumnValues.size())),
                             QString::fromUtf8(smoother.phrase.data(), qsizetype(smoother.phrase.size()))));
    }
    return used;
}

void SharedState::releaseResults()
{
    reclaim();
    for (TArray* a : {&ColumnValues, &LsmValues, &LsmDerivs, &SplineValues, &SplineDerivs})
        TArray().swap(*a);
    splineWork_ = core::SplineResult();
    splineCoefficients_ = core::SplineCoefficients();
    // Freed blocks below the allocator's mapping threshold stay with the
    // process unless handed back.
    malloc_trim(0);
}

void SharedState::setAllocatorLimits()
{
    static const bool set = [] {
        // Either setting also stops the allocator's own raising of both.
        mallopt(M_MMAP_THRESHOLD, kMappedFrom);
        mallopt(M_TRIM_THRESHOLD, kTrimAbove);
        return true;
    }();
    (void)set;
}

void SharedState::graphspostr(TArray& mas, const TArray& rarray, int n)
{
    const int count = std::clamp(n, 0, static_cast<int>(rarray.size()));
    mas.assign(static_cast<std::size_t>(n), 0.0);
    for (PointIndex = 0; PointIndex < count; ++PointIndex)
        mas[static_cast<std::size_t>(PointIndex)] = rarray[static_cast<std::size_t>(PointIndex)];
    PointIndex = n;
}
