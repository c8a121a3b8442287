#include "charts/time_graph.h"

#include "charts/drawn_curves.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Samples begin .. end-1 of a line are thinned when they are this many or
// more: two a pixel column on average, as the library decides it.
int thinningFrom(const QCPAxis& keyAxis, double firstKey, double lastKey)
{
    const double keyPixelSpan = std::abs(keyAxis.coordToPixel(firstKey) - keyAxis.coordToPixel(lastKey));
    if (2 * keyPixelSpan + 2 < static_cast<double>(std::numeric_limits<int>::max()))
        return int(2 * keyPixelSpan + 2);
    return std::numeric_limits<int>::max();
}

// The points a long line is drawn through, a pixel column at a time (the
// columns as the library's sampling finds them): of the samples that fall in
// one column its first, its lowest and highest in the order they come, and
// its last, each at its own place. The line then joins the columns through
// real samples and spans each column's values in the order the curve does,
// so it looks like the stroke of every sample: as thin falling as rising
// (the library puts the lowest before the highest, a zigzag over the whole
// column wherever the curve falls). key(i) and stored(i) give sample i as
// compared, value(i) as drawn; next(first, bound) the first sample after
// first whose key is not below bound.
template <class Key, class Stored, class Value, class Next>
void thinByColumns(QVector<QCPGraphData>& out, const QCPAxis& keyAxis, int begin, int end, Key key, Stored stored,
                   Value value, Next next)
{
    const int reversedFactor = keyAxis.pixelOrientation();
    const int reversedRound = reversedFactor == -1 ? 1 : 0;
    auto columnStart = [&](double k) { return keyAxis.pixelToCoord(int(keyAxis.coordToPixel(k) + reversedRound)); };
    double start = columnStart(key(begin));
    const double keyEpsilon =
        std::abs(start - keyAxis.pixelToCoord(keyAxis.coordToPixel(start) + 1.0 * reversedFactor));
    auto add = [&](int i) { out.append(QCPGraphData(key(i), value(i))); };
    int first = begin;
    while (first < end) {
        const int after = next(first, start + keyEpsilon);
        const int last = after - 1;
        int lo = first, hi = first;
        double least = stored(first), most = least;
        for (int i = first + 1; i < after; ++i) {
            const double v = stored(i);
            if (v < least) {
                least = v;
                lo = i;
            } else if (v > most) {
                most = v;
                hi = i;
            }
        }
        add(first);
        const int a = std::min(lo, hi), b = std::max(lo, hi);
        if (a != first && a != last)
            add(a);
        if (b != a && b != first && b != last)
            add(b);
        if (last != first)
            add(last);
        if (after >= end)
            break;
        first = after;
        start = columnStart(key(after));
    }
}

}  // namespace

void LineSeries::TimeGraph::setEven(QVector<double>&& y, double divisor)
{
    evenY_ = std::move(y);
    lentY_ = nullptr;
    count_ = static_cast<int>(evenY_.size());
    divisor_ = divisor;
    even_ = true;
}

void LineSeries::TimeGraph::setLent(const double* y, int n, double scale, double divisor)
{
    QVector<double>().swap(evenY_);
    lentY_ = y;
    lentScale_ = std::fabs(scale);
    count_ = n;
    divisor_ = divisor;
    even_ = true;
}

void LineSeries::TimeGraph::ownCopy()
{
    if (!even_ || !lentY_)
        return;
    QVector<double> y;
    y.reserve(count_);
    for (int i = 0; i < count_; ++i)
        y.push_back(evenValue(i));
    evenY_ = std::move(y);
    lentY_ = nullptr;
    ++version_;
}

void LineSeries::TimeGraph::plain()
{
    if (!even_)
        return;
    QVector<QCPGraphData> points(count_);
    for (int i = 0; i < count_; ++i)
        points[i] = QCPGraphData(key(i), evenValue(i));
    forget();
    container().set(points, true);
}

void LineSeries::TimeGraph::forget()
{
    QVector<double>().swap(evenY_);
    lentY_ = nullptr;
    count_ = 0;
    even_ = false;
    divisor_ = 1;
}

QCPRange LineSeries::TimeGraph::dataValueRange(int index) const
{
    if (!even_)
        return QCPGraph::dataValueRange(index);
    const double v = dataMainValue(index);
    return QCPRange(v, v);
}

QPointF LineSeries::TimeGraph::dataPixelPosition(int index) const
{
    if (!even_)
        return QCPGraph::dataPixelPosition(index);
    if (index < 0 || index >= count_)
        return {};
    return coordsToPixels(evenKey(index), evenValue(index));
}

int LineSeries::TimeGraph::findBegin(double sortKey, bool expandedRange) const
{
    if (!even_)
        return QCPGraph::findBegin(sortKey, expandedRange);
    const int n = count_;
    if (n == 0)
        return 0;
    int i = firstNotBelow(sortKey);
    if (expandedRange && i != 0)
        --i;
    return i;
}

int LineSeries::TimeGraph::findEnd(double sortKey, bool expandedRange) const
{
    if (!even_)
        return QCPGraph::findEnd(sortKey, expandedRange);
    const int n = count_;
    if (n == 0)
        return 0;
    int i = firstAbove(sortKey);
    if (expandedRange && i != n)
        ++i;
    return i;
}

QCPRange LineSeries::TimeGraph::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const
{
    if (!even_)
        return QCPGraph::getKeyRange(foundRange, inSignDomain);
    QCPGraphDataContainer keys;
    const int n = count_;
    if (n > 0) {
        keys.add(QCPGraphData(key(0), 0));
        keys.add(QCPGraphData(key(n - 1), 0));
    }
    return keys.keyRange(foundRange, inSignDomain);
}

QCPRange LineSeries::TimeGraph::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                               const QCPRange& inKeyRange) const
{
    if (!even_)
        return QCPGraph::getValueRange(foundRange, inSignDomain, inKeyRange);
    foundRange = false;
    const bool restricted = inKeyRange != QCPRange();
    const int n = count_;
    const int from = restricted ? firstNotBelow(inKeyRange.lower) : 0;
    const int to = restricted ? firstAbove(inKeyRange.upper) : n;
    double lo = 0, hi = 0;
    for (int i = from; i < to; ++i) {
        const double v = evenValue(i);
        if (std::isnan(v) || (inSignDomain == QCP::sdNegative && !(v < 0)) ||
            (inSignDomain == QCP::sdPositive && !(v > 0)))
            continue;
        if (!foundRange) {
            lo = hi = v;
            foundRange = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return QCPRange(lo, hi);
}

void LineSeries::TimeGraph::paint(QCPPainter* painter)
{
    reused_ = false;
    if (everyPoint_ && painter->modes().testFlag(QCPPainter::pmVectorized) && adaptiveSampling()) {
        // Every sample in view, drawn as the library draws a graph unsampled.
        setAdaptiveSampling(false);
        paint(painter);
        setAdaptiveSampling(true);
        return;
    }
    const int n = dataCount();
    if (n < charts::StrokeCache::kFromPoints || !keyAxis() || !valueAxis()) {
        cache_.drop();
        return drawData(painter);
    }
    const void* data = !even_ ? static_cast<const void*>(&container())
                       : lentY_ ? static_cast<const void*>(lentY_)
                                : static_cast<const void*>(evenY_.constData());
    if (cache_.reuse(painter, charts::strokeInputs(*this, painter, n, data, version_))) {
        reused_ = true;
        return;
    }
    drawData(painter);
    cache_.made(painter);
}

bool LineSeries::TimeGraph::takeLine(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    return painter->modes().testFlag(QCPPainter::pmVectorized) &&
           pictures::drawLongPolyline(painter, lines.constData(), static_cast<int>(lines.size()));
}

int LineSeries::TimeGraph::firstNotBelow(double x) const
{
    int lo = 0, hi = count_;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (evenKey(mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int LineSeries::TimeGraph::firstAbove(double x) const
{
    int lo = 0, hi = count_;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (!(x < evenKey(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void LineSeries::TimeGraph::drawData(QCPPainter* painter)
{
    if (!even_)
        return drawAsLibrary(painter);
    QCPAxis* keyAxis = this->keyAxis();
    const QBrush fill = brush();
    const bool line = lineStyle() == lsLine && scatterStyle().isNone() &&
                      (fill.style() == Qt::NoBrush || fill.color().alpha() == 0) && selection().isEmpty();
    if (!line || keyAxis->scaleType() != QCPAxis::stLinear) {
        plain();  // a look the drawing below does not cover
        return drawAsLibrary(painter);
    }
    if (keyAxis->range().size() <= 0 || count_ == 0)
        return;
    const int begin = findBegin(keyAxis->range().lower);
    const int end = findEnd(keyAxis->range().upper);
    QVector<QCPGraphData> lineData;
    if (begin != end)
        sampledLineData(lineData, begin, end);
    if (keyAxis->rangeReversed() != (keyAxis->orientation() == Qt::Vertical))
        std::reverse(lineData.begin(), lineData.end());
    const QVector<QPointF> lines = linesOf(lineData);
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    strokeLines(painter, lines);
}

void LineSeries::TimeGraph::sampledLineData(QVector<QCPGraphData>& out, int begin, int end) const
{
    QCPAxis* keyAxis = this->keyAxis();
    const int dataCount = end - begin;
    if (!(adaptiveSampling() && dataCount >= thinningFrom(*keyAxis, key(begin), key(end - 1)))) {
        out.resize(dataCount);
        for (int i = begin; i < end; ++i)
            out[i - begin] = QCPGraphData(key(i), evenValue(i));
        return;
    }
    // A column's samples are found from the column's end by their index (X
    // exact at the edge), and their lowest and highest value compared as
    // stored (dividing by a positive scale keeps their order).
    const double* raw = lentY_ ? lentY_ : evenY_.constData();
    const auto next = [this, end](int first, double bound) {
        int next = first + 1;
        const double guess = std::ceil(bound * divisor_);
        if (guess > next)
            next = guess < end ? static_cast<int>(guess) : end;
        while (next > first + 1 && !(evenKey(next - 1) < bound))
            --next;
        while (next < end && evenKey(next) < bound)
            ++next;
        return next;
    };
    thinByColumns(out, *keyAxis, begin, end, [this](int i) { return evenKey(i); },
                  [raw](int i) { return raw[i]; }, [this](int i) { return evenValue(i); }, next);
}

void LineSeries::TimeGraph::lineThrough(QVector<QCPGraphData>& out, DataIterator begin, DataIterator end) const
{
    QCPAxis* keyAxis = this->keyAxis();
    const int dataCount = static_cast<int>(end - begin);
    if (!keyAxis || !adaptiveSampling() || keyAxis->scaleType() != QCPAxis::stLinear ||
        dataCount < thinningFrom(*keyAxis, begin->key, (end - 1)->key))
        return GraphBase::lineThrough(out, begin, end);
    const auto at = [begin](int i) -> const QCPGraphData& { return *(begin + i); };
    const auto next = [&at, dataCount](int first, double bound) {
        int next = first + 1;
        while (next < dataCount && at(next).key < bound)
            ++next;
        return next;
    };
    thinByColumns(out, *keyAxis, 0, dataCount, [&at](int i) { return at(i).key; },
                  [&at](int i) { return at(i).value; }, [&at](int i) { return at(i).value; }, next);
}
