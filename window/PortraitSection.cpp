#include "window/PortraitSection.h"

#include "window/Controls.h"
#include "window/PortraitTime.h"

#include "charts/chart.h"
#include "charts/series.h"
#include "charts/time_cues.h"
#include "core/embedding.h"
#include "core/numbers.h"
#include "io/datatable.h"
#include "io/filekinds.h"
#include "widgets/errorhandler.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

PortraitSection::PortraitSection(QWidget* tab, int k, int x, int y, PortraitTime* time, LineSeries* series,
                                 std::function<double(int)> timeOf, QWidget* window, QObject* parent)
    : QObject(parent), time_(time), series_(series), timeOf_(std::move(timeOf)), window_(window)
{
    using namespace controls;
    const QString s = QString::number(k);
    group = controls::group(tab, "SectionGroup" + s, "Section", x, y, 129, kHeight);
    kind = combo(group, "SectionKind" + s, 6, 16, 117, false);
    kind->addItems(lang::sectionKinds(lang::Language::English));
    value = place(new QLineEdit(group), "SectionValue" + s, 6, 42, 54, 20);
    value->setText(QStringLiteral("0"));
    direction = combo(group, "SectionDirection" + s, 64, 42, 59, false);
    direction->addItems(lang::sectionDirections(lang::Language::English));
    exportButton = button(group, "SectionExport" + s, "Export...", 6, 68, 117);
    exportButton->setEnabled(false);
    chart = new Chart("SectionChart" + s, tab);
    chart->setGrid(QColor(200, 200, 200), true, true);
    chart->setLegendVisible(false);
    chart->hide();
    mapDots_ = new charts::TimeCues(chart);
    connect(kind, &QComboBox::currentIndexChanged, this, [this] { update(); });
    connect(direction, &QComboBox::currentIndexChanged, this, [this] { update(); });
    connect(value, &QLineEdit::editingFinished, this, [this] { update(); });
    connect(exportButton, &QPushButton::clicked, this, ui::guard(window_, [this](bool) { exportClick(); }));
}

void PortraitSection::sayChoices(QComboBox* box, lang::Language language)
{
    const QStringList names = box->objectName().startsWith(QLatin1String("SectionKind")) ? lang::sectionKinds(language)
                                                                                          : lang::sectionDirections(language);
    for (int i = 0; i < names.size() && i < box->count(); ++i)
        box->setItemText(i, names[i]);
}

PortraitSection::Kind PortraitSection::chosen() const { return static_cast<Kind>(std::max(0, kind->currentIndex())); }

void PortraitSection::moveTo(int y) { group->move(group->x(), y); }

void PortraitSection::update()
{
    points_.clear();
    const Kind k = chosen();
    const int n = time_->wholeCount();
    const readout::SeriesUnits& u = series_->units();
    const std::optional<double> typed = core::parseNumber(value->text().toStdString());
    value->setEnabled(k == Kind::Level || k == Kind::Stroboscopic);
    direction->setEnabled(k == Kind::Level);
    if (k != Kind::None && n >= 2) {
        std::vector<double> t(static_cast<std::size_t>(n)), xu(t.size()), xd(t.size()), yd(t.size());
        for (int i = 0; i < n; ++i) {
            const QPointF p = time_->wholePoint(i);
            t[static_cast<std::size_t>(i)] = timeOf_(i);
            xd[static_cast<std::size_t>(i)] = p.x();
            yd[static_cast<std::size_t>(i)] = p.y();
            xu[static_cast<std::size_t>(i)] = u.x.toUnits(p.x());
        }
        auto add = [&](double at, double when) {
            Point p;
            p.time = when;
            p.drawn = QPointF(core::valueAt(xd, at), core::valueAt(yd, at));
            p.x = u.x.toUnits(p.drawn.x());
            p.y = u.y.toUnits(p.drawn.y());
            points_.push_back(p);
        };
        if (k == Kind::Level && typed) {
            const core::CrossingDirection d = direction->currentIndex() == 1   ? core::CrossingDirection::Down
                                              : direction->currentIndex() == 2 ? core::CrossingDirection::Both
                                                                               : core::CrossingDirection::Up;
            for (const core::Crossing& c : core::levelCrossings(t, xu, *typed, d)) {
                // On the section's line itself; the vertical coordinate
                // between the two samples.
                add(c.at, c.time);
                points_.back().x = *typed;
                if (u.x.scale != 0)
                    points_.back().drawn.setX((*typed - u.x.base) / u.x.scale - u.x.shift);
            }
        } else if (k == Kind::Maxima) {
            for (const core::Extremum& e : core::localMaxima(xu))
                add(e.at, core::valueAt(t, e.at));
        } else if (k == Kind::Stroboscopic && typed && *typed > 0 && std::isfinite(*typed)) {
            for (double at : core::stroboscopicIndexes(t, *typed, t.front()))
                add(at, core::valueAt(t, at));
        }
    }
    // On the portrait, and the section's own chart: the return map of the
    // crossings' vertical coordinate or of the maxima, or the stroboscopic
    // points themselves.
    QVector<QPointF> marks;
    for (const Point& p : points_)
        marks << p.drawn;
    time_->cues->setSectionPoints(marks);
    std::vector<std::pair<double, double>>& map = mapPoints;
    map.clear();
    if (k == Kind::Stroboscopic) {
        for (const Point& p : points_)
            map.emplace_back(p.x, p.y);
    } else {
        for (std::size_t i = 0; i + 1 < points_.size(); ++i)
            map.emplace_back(k == Kind::Maxima ? points_[i].x : points_[i].y,
                             k == Kind::Maxima ? points_[i + 1].x : points_[i + 1].y);
    }
    QVector<QPointF> dots;
    for (const auto& [a, b] : map)
        dots << QPointF(a, b);
    mapDots_->setSectionPoints(dots);
    if (!map.empty()) {
        double x0 = map[0].first, x1 = x0, y0 = map[0].second, y1 = y0;
        for (const auto& [a, b] : map) {
            x0 = std::min(x0, a);
            x1 = std::max(x1, a);
            y0 = std::min(y0, b);
            y1 = std::max(y1, b);
        }
        const double pad = 0.05 * std::max({x1 - x0, y1 - y0, 1e-12});
        chart->setFixedRanges(x0 - pad, x1 + pad, y0 - pad, y1 + pad);
    }
    chart->xAxis->setLabel(k == Kind::Stroboscopic ? QStringLiteral("x") : k == Kind::Maxima ? QStringLiteral("M(k)")
                                                                                              : QStringLiteral("y(k)"));
    chart->yAxis->setLabel(k == Kind::Stroboscopic ? QStringLiteral("y") : k == Kind::Maxima ? QStringLiteral("M(k+1)")
                                                                                              : QStringLiteral("y(k+1)"));
    exportButton->setEnabled(!points_.empty());
    chart->refresh();
    series_->plottable()->parentPlot()->replot();
    if (shown() != wasShown_) {
        wasShown_ = shown();
        emit layoutChanged();
    }
}

void PortraitSection::exportTo(const QString& fileName, int filterIndex) const
{
    io::DataTable table;
    table.setColCount(3);
    table.setRowCount(static_cast<int>(points_.size()) + 1);
    table.setCell(0, 0, "time_s");
    table.setCell(1, 0, "x");
    table.setCell(2, 0, "y");
    auto text = [](double v) { return QString::number(v, 'g', 17).toStdString(); };
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        table.setCell(0, row, text(points_[i].time));
        table.setCell(1, row, text(points_[i].x));
        table.setCell(2, row, text(points_[i].y));
    }
    const io::FileKind target = io::kindForSaveFilter(filterIndex);
    io::saveTable(table, io::withExtension(fileName, target), target);
}

void PortraitSection::exportClick()
{
    QFileDialog dialog(window_, QStringLiteral("Export section"));
    dialog.setObjectName(QStringLiteral("SectionDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(io::saveFilters());
    const std::optional<ui::FileChoice> choice = ui::runFileDialog(dialog);
    if (!choice || choice->fileName.isEmpty())
        return;
    exportTo(choice->fileName, choice->filterIndex);
}
