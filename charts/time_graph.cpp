#include "charts/time_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    int maxCount = std::numeric_limits<int>::max();
    if (adaptiveSampling()) {
        const double keyPixelSpan = qAbs(keyAxis->coordToPixel(key(begin)) - keyAxis->coordToPixel(key(end - 1)));
        if (2 * keyPixelSpan + 2 < static_cast<double>(std::numeric_limits<int>::max()))
            maxCount = int(2 * keyPixelSpan + 2);
    }
    if (!(adaptiveSampling() && dataCount >= maxCount)) {
        out.resize(dataCount);
        for (int i = begin; i < end; ++i)
            out[i - begin] = QCPGraphData(key(i), evenValue(i));
        return;
    }
    // The rules of the library's sampling, a pixel column at a time: a
    // column's samples are found from the column's end by their index
    // (X exact at the edge), and their lowest and highest value in one
    // pass over the stored values (dividing by a positive scale keeps
    // their order, so the scaled extremes are the extremes scaled).
    const double* raw = lentY_ ? lentY_ : evenY_.constData();
    auto scaled = [this](double v) { return !lentY_ ? v : lentScale_ == 0.0 ? 0.0 : v / lentScale_; };
    const int reversedFactor = keyAxis->pixelOrientation();
    const int reversedRound = reversedFactor == -1 ? 1 : 0;
    double intervalStartKey = keyAxis->pixelToCoord(int(keyAxis->coordToPixel(evenKey(begin)) + reversedRound));
    double lastIntervalEndKey = intervalStartKey;
    const double keyEpsilon =
        qAbs(intervalStartKey - keyAxis->pixelToCoord(keyAxis->coordToPixel(intervalStartKey) + 1.0 * reversedFactor));
    int first = begin;
    while (true) {
        // next: the first sample after first whose X is not below the
        // column's end.
        const double bound = intervalStartKey + keyEpsilon;
        int next = first + 1;
        const double guess = std::ceil(bound * divisor_);
        if (guess > next)
            next = guess < end ? static_cast<int>(guess) : end;
        while (next > first + 1 && !(evenKey(next - 1) < bound))
            --next;
        while (next < end && evenKey(next) < bound)
            ++next;
        double lo = raw[first], hi = raw[first];
        for (int i = first + 1; i < next; ++i) {
            const double v = raw[i];
            if (v < lo)
                lo = v;
            else if (v > hi)
                hi = v;
        }
        const int intervalDataCount = next - first;
        if (intervalDataCount >= 2) {
            if (lastIntervalEndKey < intervalStartKey - keyEpsilon)
                out.append(QCPGraphData(intervalStartKey + keyEpsilon * 0.2, scaled(raw[first])));
            out.append(QCPGraphData(intervalStartKey + keyEpsilon * 0.25, scaled(lo)));
            out.append(QCPGraphData(intervalStartKey + keyEpsilon * 0.75, scaled(hi)));
            if (next < end && evenKey(next) > intervalStartKey + keyEpsilon * 2)
                out.append(QCPGraphData(intervalStartKey + keyEpsilon * 0.8, scaled(raw[next - 1])));
        } else {
            out.append(QCPGraphData(evenKey(first), scaled(raw[first])));
        }
        if (next >= end)
            break;
        lastIntervalEndKey = evenKey(next - 1);
        first = next;
        intervalStartKey = keyAxis->pixelToCoord(int(keyAxis->coordToPixel(evenKey(next)) + reversedRound));
    }
}
