// Pictures of charts: each row of the table of picture formats names its
// extension in both filters and is found again by name and by filter index,
// and each format writes a file of its own kind.
#include "charts/chart.h"
#include "charts/pictures.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
