// Pictures of charts: each row of the table of picture formats names its
// extension in both filters and is found again by name and by filter index,
// and each format writes a file of its own kind.
#include "charts/chart.h"
#include "charts/pictures.h"
#include "charts/probes.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cmath>
#include <iterator>

using namespace pictures;

TEST(PictureFormats, EachRowNamesItsExtensionAndIsFoundAgain)
{
    for (std::size_t i = 0; i < std::size(kFormats); ++i) {
        const FormatRow& row = kFormats[i];
        const QString ext = extension(row.format);
        SCOPED_TRACE(ext.toStdString());
        EXPECT_EQ(formatOfFilter(static_cast<int>(i)), row.format);
        EXPECT_EQ(formatOfName("chart." + ext), row.format);
        EXPECT_EQ(formatOfName("CHART." + ext.toUpper()), row.format);
        const QString pattern = "(*." + ext + ")";
        EXPECT_TRUE(QString::fromUtf8(row.filter).endsWith(pattern)) << row.filter;
        EXPECT_TRUE(QString::fromUtf8(row.filterRussian).endsWith(pattern)) << row.filterRussian;
    }
    EXPECT_EQ(formatOfFilter(-1), std::nullopt);
    EXPECT_EQ(formatOfFilter(static_cast<int>(std::size(kFormats))), std::nullopt);
    EXPECT_EQ(formatOfName("chart.jpg"), std::nullopt);
    EXPECT_EQ(formatOfName("png"), std::nullopt) << "an extension needs its point";
}

TEST(PictureFormats, EachFormatWritesAFileOfItsKind)
{
    Chart chart("Chart");
    chart.resize(320, 200);
    chart.setFixedRanges(0, 1, -1, 1);
    LineSeries* s = chart.addSeries("Series", Qt::red);
    for (int i = 0; i <= 50; ++i)
        s->addXY(i / 50.0, (i % 10) / 10.0 - 0.5);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Geometry g = geometryForPixels(QSize(320, 200), kScreenDpi);
    struct Kind {
        Format format;
        QByteArray head;  // what a file of the kind starts with (SVG: holds)
    };
    const Kind kinds[] = {{Format::Bmp, "BM"},
                          {Format::Png, "\x89PNG\r\n\x1a\n"},
                          {Format::Svg, "<svg"},
                          {Format::Pdf, "%PDF-"}};
    ASSERT_EQ(std::size(kinds), std::size(kFormats));
    for (const Kind& k : kinds) {
        const QString ext = extension(k.format);
        SCOPED_TRACE(ext.toStdString());
        const QString file = dir.filePath("chart." + ext);
        writeChartsPicture(file, k.format, {&chart}, g);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (k.format == Format::Svg)
            EXPECT_TRUE(bytes.contains(k.head));
        else
            EXPECT_TRUE(bytes.startsWith(k.head));
        if (k.format != Format::Pdf)  // a PDF names the second it was made in
            EXPECT_EQ(bytes, chartsPicture(k.format, {&chart}, g, file)) << "the file holds the picture's bytes";
        if (rowOf(k.format).encoder) {
            QImageReader reader(file);
            EXPECT_EQ(reader.format(), ext.toLatin1());
            EXPECT_EQ(reader.read().size(), QSize(320, 200));
        }
    }
}

namespace {

// The points of the longest polyline of an SVG drawing.
qsizetype longestPolyline(const QByteArray& svg)
{
    qsizetype most = 0;
    static const QRegularExpression points(QStringLiteral("<polyline[^>]* points=\"([^\"]*)\""));
    for (auto it = points.globalMatch(QString::fromUtf8(svg)); it.hasNext();)
        most = std::max(most, it.next().captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    return most;
}

}  // namespace

// SVG and PDF keep what a long curve's pixels show unless full detail is
// asked for: a time curve of steep noise its lowest and highest point in each
// pixel column, a portrait a point a pixel; in full detail every point of
// both is in the drawing (a portrait's polylines broken only where they leave
// the plot). Bitmaps, and the chart on screen afterwards, do not change.
TEST(PictureDetail, FullDetailKeepsEveryPointOfLongCurvesInDrawings)
{
    const int n = 60000;
    Chart time("Chart");
    time.resize(400, 250);
    time.setFixedRanges(0, 1, -1, 1);
    LineSeries* t = time.addSeries("Time", Qt::red);
    t->addPointsFrom(n, [n](int i) { return std::pair{double(i) / n, std::sin(i * 1.7) * 0.9}; });
    Chart phase("Chart");
    phase.resize(400, 250);
    phase.setFixedRanges(-1.01, 1.01, -1.01, 1.01);
    LineSeries* p = phase.addSeries("Portrait", QColor(64, 0, 0), LineSeries::Order::Insertion);
    p->addPointsFrom(n, [n](int i) { return std::pair{0.9 * std::sin(6.0 * i / n), 0.9 * std::cos(4.0 * i / n)}; });
    const Geometry g = geometryForPixels(QSize(400, 250), kScreenDpi);
    for (Chart* c : {&time, &phase}) {
        SCOPED_TRACE(c == &time ? "time curve" : "portrait");
        c->show();
        c->replot(QCustomPlot::rpImmediateRefresh);
        const int drawnOnScreen = probes::pointsDrawn(c->series(0));
        const QByteArray decimated = chartsPicture(Format::Svg, {c}, g, "d", {}, Detail::Decimated);
        const QByteArray full = chartsPicture(Format::Svg, {c}, g, "f", {}, Detail::Full);
        EXPECT_LT(longestPolyline(decimated), n / 10);
        EXPECT_GE(longestPolyline(full), n) << "every point in one polyline";
        // The drawing is whole and shows the curve the decimated one shows.
        EXPECT_FALSE(full.contains("#fe01")) << "no stand-in left";
        QSvgRenderer fullSvg(full), decimatedSvg(decimated);
        ASSERT_TRUE(fullSvg.isValid());
        QImage a(400, 250, QImage::Format_RGB32), b(400, 250, QImage::Format_RGB32);
        a.fill(Qt::white);
        b.fill(Qt::white);
        {
            QPainter pa(&a), pb(&b);
            fullSvg.render(&pa);
            decimatedSvg.render(&pb);
        }
        int inked = 0, apart = 0;
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 400; ++x) {
                const QColor ca = a.pixelColor(x, y), cb = b.pixelColor(x, y);
                inked += ca != QColor(Qt::white) || cb != QColor(Qt::white);
                apart += std::abs(ca.lightness() - cb.lightness()) > 96;
            }
        EXPECT_GT(inked, 3000);
        EXPECT_LT(apart, inked / 20);
        // A PDF holds them too: more than twice the bytes, compressed.
        EXPECT_GT(chartsPicture(Format::Pdf, {c}, g, "f", {}, Detail::Full).size(),
                  2 * chartsPicture(Format::Pdf, {c}, g, "d", {}, Detail::Decimated).size());
        EXPECT_EQ(chartsPicture(Format::Png, {c}, g, "f", {}, Detail::Full), chartsPicture(Format::Png, {c}, g, "d"));
        c->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_EQ(probes::pointsDrawn(c->series(0)), drawnOnScreen);
        EXPECT_EQ(chartsPicture(Format::Svg, {c}, g, "d"), decimated) << "the picture's detail is not kept";
    }
    // Zoomed in, a portrait in full detail keeps what runs through the
    // plot, and no point wholly outside it.
    phase.xAxis->setRange(0.75, 0.9);
    phase.yAxis->setRange(0.55, 0.7);
    const QByteArray zoomed = chartsPicture(Format::Svg, {&phase}, g, "z", {}, Detail::Full);
    EXPECT_GT(longestPolyline(zoomed), 100);
    EXPECT_LT(longestPolyline(zoomed), n / 4);
}
