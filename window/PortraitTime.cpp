#include "window/PortraitTime.h"

#include "window/Controls.h"

#include "charts/chart.h"
#include "charts/series.h"
#include "io/ioerror.h"
#include "io/textlines.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>

#include <cmath>

namespace {

constexpr int kMostTrail = 100000000;

}  // namespace

PortraitTime::PortraitTime(QWidget* tab, int k, int x, int y, Chart* chart, LineSeries* series, QString blockName,
                           QObject* parent)
    : QObject(parent), chart_(chart), series_(series), blockName_(std::move(blockName))
{
    using namespace controls;
    const QString s = QString::number(k);
    group = controls::group(tab, "TimeGroup" + s, "Time", x, y, 129, kHeight);
    colour = check(group, "ColourByTime" + s, "Colour by time", 6, 16, 117);
    trailLabel = label(group, "TrailLabel" + s, "Trail", 6, 40, 40);
    trail = place(new QSpinBox(group), "TrailSpin" + s, 48, 37, 75, 20);
    trail->setRange(0, kMostTrail);
    trail->setSpecialValueText(QStringLiteral("-"));
    trail->setSuffix(QStringLiteral(" p"));
    trailOr = label(group, "TrailOrLabel" + s, "or", 6, 62, 40);
    trailSeconds = place(new QDoubleSpinBox(group), "TrailSecondsSpin" + s, 48, 59, 75, 20);
    trailSeconds->setRange(0, 1e9);
    trailSeconds->setDecimals(3);
    trailSeconds->setSpecialValueText(QStringLiteral("-"));
    trailSeconds->setSuffix(QStringLiteral(" s"));
    fade = check(group, "FadeCheck" + s, "Fade", 6, 82, 117);
    markers = check(group, "MarkersCheck" + s, "Start, end", 6, 100, 117);
    cues = new charts::TimeCues(chart);
    for (QCheckBox* c : {colour, fade, markers})
        connect(c, &QCheckBox::toggled, this, [this] { apply(); });
    connect(trail, &QSpinBox::valueChanged, this, [this] { apply(); });
    connect(trailSeconds, &QDoubleSpinBox::valueChanged, this, [this] { apply(); });
    chart->installEventFilter(this);
}

int PortraitTime::wholeCount() const { return held_ ? cues->count() : series_->count(); }

QPointF PortraitTime::wholePoint(int p) const
{
    return held_ ? QPointF(cues->x(p), cues->y(p)) : QPointF(series_->drawnX(p), series_->drawnY(p));
}

void PortraitTime::markPoint(std::optional<int> p)
{
    marked_ = p && *p >= 0 && *p < wholeCount() ? p : std::nullopt;
    const std::optional<QPointF> at = marked_ ? std::optional<QPointF>(wholePoint(*marked_)) : std::nullopt;
    if (at == cues->linkedMarker())
        return;
    cues->setLinkedMarker(at);
    chart_->refresh();
}

std::optional<int> PortraitTime::nearestPoint(const QPointF& pixel) const
{
    // The points shown (a trail's alone), nearest in the plot's pixels.
    const int n = wholeCount();
    const int from = held_ ? cues->shownFrom() : 0, to = held_ ? cues->shownTo() : n;
    std::optional<int> best;
    double bestDistance = 0;
    for (int i = from; i < to; ++i) {
        const QPointF q = wholePoint(i);
        const double dx = chart_->xAxis->coordToPixel(q.x()) - pixel.x();
        const double dy = chart_->yAxis->coordToPixel(q.y()) - pixel.y();
        const double d = dx * dx + dy * dy;
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

bool PortraitTime::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != chart_)
        return false;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse || mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        pressedAt_ = mouse->position();
    } else if (event->type() == QEvent::MouseButtonRelease && pressedAt_) {
        const QPointF moved = mouse->position() - *pressedAt_;
        pressedAt_.reset();
        if (std::abs(moved.x()) <= 2 && std::abs(moved.y()) <= 2)
            if (const std::optional<int> p = nearestPoint(mouse->position()))
                emit pointPicked(*p);
    }
    return false;  // the chart's own handling goes on
}

charts::TimeCueSettings PortraitTime::settings() const
{
    charts::TimeCueSettings s;
    s.colourByTime = colour->isChecked();
    s.trail = trail->value();
    s.trailSeconds = trailSeconds->value();
    s.fade = fade->isChecked();
    s.markers = markers->isChecked();
    return s;
}

void PortraitTime::setSettings(const charts::TimeCueSettings& s)
{
    applying_ = true;
    colour->setChecked(s.colourByTime);
    trail->setValue(std::clamp(s.trail, 0, kMostTrail));
    trailSeconds->setValue(std::isfinite(s.trailSeconds) ? std::clamp(s.trailSeconds, 0.0, 1e9) : 0.0);
    fade->setChecked(s.fade);
    markers->setChecked(s.markers);
    applying_ = false;
    apply();
}

void PortraitTime::moveTo(int y) { group->move(group->x(), y); }

void PortraitTime::setEnabled(bool enabled) { group->setEnabled(enabled); }

void PortraitTime::cleared()
{
    animating_ = false;
    held_ = false;
    cues->clear();
    marked_.reset();
    cues->setLinkedMarker(std::nullopt);
    if (series_->plottable())
        series_->plottable()->setVisible(true);
}

bool PortraitTime::animationStarted(QVector<double> xs, QVector<double> ys, int pointsPerSample)
{
    animating_ = false;
    const charts::TimeCueSettings s = settings();
    if (!s.any())
        return false;
    held_ = false;
    // The chart's own incremental drawing keeps every point drawn: the cues
    // draw the trail instead, from the whole curve up to the step.
    chart_->endIncremental();
    if (series_->plottable())
        series_->plottable()->setVisible(false);
    cues->setSettings(s);
    cues->setPen(series_->color(), series_->lineWidth());
    cues->setPointsPerSample(pointsPerSample);
    cues->setPoints(std::move(xs), std::move(ys));
    cues->setDrawingCurve(true);
    cues->setEnd(0);
    animating_ = true;
    return true;
}

void PortraitTime::animationStep(int drawnPoints)
{
    if (animating_)
        cues->setEnd(drawnPoints);
}

void PortraitTime::drawn(const QString& firstTime, const QString& lastTime, int pointsPerSample)
{
    animating_ = false;
    held_ = false;
    cues->clear();
    marked_.reset();
    cues->setLinkedMarker(std::nullopt);
    cues->setPointsPerSample(pointsPerSample);
    cues->setTimeTexts(firstTime, lastTime);
    apply();
}

void PortraitTime::sayTimes()
{
    if (!timeOf_)
        return;
    readout::SeriesUnits u = series_->units();
    u.pointTime = [timeOf = timeOf_, offset = seriesOffset_](int i) { return timeOf(i + offset); };
    series_->setUnits(u);
}

void PortraitTime::apply()
{
    if (applying_ || animating_)
        return;
    const charts::TimeCueSettings s = settings();
    cues->setSettings(s);
    QCPAbstractPlottable* plottable = series_->plottable();
    if (!held_ && s.any() && series_->count() > 0) {
        // The whole portrait, as drawn, for the cues and for giving it back.
        const int n = series_->count();
        QVector<double> xs(n), ys(n);
        for (int i = 0; i < n; ++i) {
            xs[i] = series_->drawnX(i);
            ys[i] = series_->drawnY(i);
        }
        cues->setPoints(std::move(xs), std::move(ys));
        held_ = true;
    }
    if (held_) {
        cues->setPen(series_->color(), series_->lineWidth());
        // What the series draws: all of it, the trail's points, or nothing.
        const int n = cues->count();
        const int from = s.trailing() && !s.drawsCurve() ? cues->shownFrom() : 0;
        if (series_->count() != n - from || (n > 0 && series_->drawnX(0) != cues->x(from))) {
            series_->clear();
            series_->addPointsFrom(n - from, [this, from](int i) {
                return std::pair<double, double>(cues->x(from + i), cues->y(from + i));
            });
        }
        seriesOffset_ = from;
        if (!s.any()) {
            held_ = false;
            cues->clear();
        }
    } else {
        seriesOffset_ = 0;
    }
    sayTimes();
    if (plottable)
        plottable->setVisible(!s.drawsCurve() || !held_);
    chart_->refresh();
    emit changed();
}

QStringList PortraitTime::blockLines(const charts::TimeCueSettings& s)
{
    QStringList lines{QStringLiteral("colour-by-time %1").arg(s.colourByTime ? 1 : 0),
                      QStringLiteral("trail %1").arg(s.trail), QStringLiteral("fade %1").arg(s.fade ? 1 : 0),
                      QStringLiteral("markers %1").arg(s.markers ? 1 : 0)};
    // Only when chosen: a block without it is what it was.
    if (s.trailSeconds > 0)
        lines << QStringLiteral("trail-seconds %1").arg(s.trailSeconds, 0, 'g', 17);
    return lines;
}

charts::TimeCueSettings PortraitTime::fromBlockLines(const QStringList& lines, int firstLine)
{
    charts::TimeCueSettings s;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList words = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        auto refuse = [&](const QString& why) {
            throw io::IoError(QStringLiteral("line %1: %2").arg(firstLine + i).arg(why).toStdString());
        };
        if (words.size() != 2)
            refuse(QStringLiteral("a time cue is a word and a number, not '%1'").arg(lines[i]));
        if (words[0] == QLatin1String("trail-seconds")) {
            bool number = false;
            const double t = words[1].toDouble(&number);
            if (!number || !std::isfinite(t) || t < 0 || t > 1e9)
                refuse(QStringLiteral("a trail is 0 to 1e9 seconds, not '%1'").arg(words[1]));
            s.trailSeconds = t;
            continue;
        }
        bool ok = false;
        const long long v = words[1].toLongLong(&ok);
        if (!ok)
            refuse(QStringLiteral("'%1' is not a whole number").arg(words[1]));
        const QString& word = words[0];
        if (word == QLatin1String("trail")) {
            if (v < 0 || v > kMostTrail)
                refuse(QStringLiteral("a trail is 0 to %1 points, not %2").arg(kMostTrail).arg(v));
            s.trail = static_cast<int>(v);
            continue;
        }
        if (v != 0 && v != 1)
            refuse(QStringLiteral("%1 is 0 or 1, not %2").arg(word).arg(v));
        if (word == QLatin1String("colour-by-time"))
            s.colourByTime = v == 1;
        else if (word == QLatin1String("fade"))
            s.fade = v == 1;
        else if (word == QLatin1String("markers"))
            s.markers = v == 1;
        // Words of a newer program are passed over.
    }
    return s;
}

QList<io::ProjectBlock> PortraitTime::projectBlocks() const
{
    const charts::TimeCueSettings s = settings();
    if (s == charts::TimeCueSettings{})
        return {};
    return {io::ProjectBlock{blockName_, blockLines(s)}};
}

void PortraitTime::checkProjectBlocks(const io::ProjectLines& lines) const
{
    if (const io::ProjectBlock* b = lines.block(blockName_)) {
        try {
            fromBlockLines(b->lines, lines.blockFirstLine(blockName_) + 1);
        } catch (const io::IoError& e) {
            throw io::IoError(io::displayName(lines.fileName()) + ": " + blockName_.toStdString() + ": " + e.what());
        }
    }
}

void PortraitTime::takeProjectBlocks(const io::ProjectLines& lines)
{
    const io::ProjectBlock* b = lines.block(blockName_);
    held_ = false;
    cues->clear();
    setSettings(b ? fromBlockLines(b->lines, lines.blockFirstLine(blockName_) + 1) : charts::TimeCueSettings{});
}
