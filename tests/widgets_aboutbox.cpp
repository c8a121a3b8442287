// The shared About box, built from a design: what the design sets shows in the
// box, the product name fits its place, "OK" closes the box.
#include "widgets/aboutbox.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QPixmap filled(QSize size, QColor colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// Baseline design that a test copies and then changes. It is returned by value, so one test's
// edits can't reach another. The numbers differ on purpose: the name starts at 142 and the lines
// at 150, and the box font is 11 px against 20 px for the name, so a mixed-up field shows in a
// comparison.
ui::AboutBoxDesign sample()
{
    ui::AboutBoxDesign d;
    d.size = QSize(340, 180);
    d.background = QColor(10, 200, 30);
    d.font = QFont(QStringLiteral("DejaVu Sans"));
    d.font.setPixelSize(11);
    d.picture = filled(QSize(64, 40), Qt::red);
    d.productName = QStringLiteral("Sample");
    d.productNameGeometry = QRect(142, 10, 180, 26);
    d.productNameFont = QFont(QStringLiteral("DejaVu Sans"));
    d.productNameFont.setPixelSize(20);
    // The tops are 20 px apart while a line is 15 px high, so a version line placed by line height
    // instead of by pitch would land at 95, not 100.
    d.lines = {{"First", "one", 40}, {"Second", "two", 60}, {"Third", "www.example", 80}};
    d.linesLeft = 150;
    d.lineHeight = 15;
    d.okPosition = QPoint(30, 145);
    return d;
}

TEST(SharedAboutBox, ShowsItsDesign)
{
    const ui::AboutBoxDesign d = sample();
    ui::AboutBox box(d);
    EXPECT_EQ(box.objectName(), "AboutBox");
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.size(), d.size);
    // Equal minimum and maximum sizes mean the user can't resize the box.
    EXPECT_EQ(box.minimumSize(), d.size);
    EXPECT_EQ(box.maximumSize(), d.size);
    EXPECT_TRUE(box.autoFillBackground());
    EXPECT_EQ(box.palette().color(QPalette::Window), d.background);
    EXPECT_EQ(box.ProductName->text(), "Sample");
    EXPECT_EQ(box.ProductName->geometry(), d.productNameGeometry);
    EXPECT_EQ(box.OKButton->text(), "OK");
    EXPECT_EQ(box.OKButton->geometry(), QRect(30, 145, 75, 25));
    EXPECT_TRUE(box.OKButton->isDefault());

    // An assertion that stops the test, because the loop below reads entries 0 to 2 by index.
    ASSERT_EQ(box.lines().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QLabel* line = box.lines().at(i);
        EXPECT_EQ(line->objectName(), d.lines[i].objectName);
        EXPECT_EQ(line->text(), d.lines[i].text);
        // Each line runs from the lines' left edge to 4 px before the box's edge.
        EXPECT_EQ(line->geometry(), QRect(150, d.lines[i].top, 340 - 150 - 4, 15));
        EXPECT_EQ(line->font().pixelSize(), 11) << "a line without its own font takes the box's";
        // The name must lead back to the very same label, since a program that translates the box
        // finds its lines by object name.
        EXPECT_EQ(box.findChild<QLabel*>(d.lines[i].objectName), line);
    }
}

// The line font is 13 px, unlike both the box's 11 and the name's 20, so the checks tell which of
// the three fonts a label ended up with.
TEST(SharedAboutBox, LinesTakeTheirOwnFontWhenTheDesignGivesOne)
{
    ui::AboutBoxDesign d = sample();
    QFont lineFont(QStringLiteral("DejaVu Sans Condensed"));
    lineFont.setPixelSize(13);
    d.lineFont = lineFont;
    ui::AboutBox box(d);
    for (const QLabel* line : box.lines())
        EXPECT_EQ(line->font().pixelSize(), 13);
    EXPECT_EQ(box.ProductName->font().pixelSize(), 20);
}

TEST(SharedAboutBox, PictureAtItsOwnSizeOrStretchedIntoItsPlace)
{
    struct Case {
        const char* what;
        QSize pictureSize;
        bool stretch;
        QRect geometry;
    } cases[] = {
        {"own size", QSize(), false, QRect(8, 8, 64, 40)},
        {"own size, stretched", QSize(), true, QRect(8, 8, 64, 40)},
        {"stretched into 128 x 128", QSize(128, 128), true, QRect(8, 8, 128, 128)},
    };
    for (const Case& c : cases) {
        ui::AboutBoxDesign d = sample();
        // A default QSize counts as empty, so the first two cases fall back to the picture's own
        // 64 x 40.
        d.pictureSize = c.pictureSize;
        d.stretchPicture = c.stretch;
        ui::AboutBox box(d);
        EXPECT_EQ(box.ProgramIcon->geometry(), c.geometry) << c.what;
        EXPECT_EQ(box.ProgramIcon->hasScaledContents(), c.stretch) << c.what;
        ASSERT_FALSE(box.ProgramIcon->pixmap().isNull()) << c.what;
        // What the user sees: the label painted is the picture's colour.
        const QImage shown = box.ProgramIcon->grab().toImage();
        // The centre also tells stretched from unstretched. In the 128 x 128 case it is (64, 64),
        // just right of where a 64 px wide picture drawn at its own size would end, so red there
        // means the picture really fills its place.
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red)) << c.what;
    }
}

TEST(SharedAboutBox, TheNameTakesTheLargestSizeUpToItsDesignThatFitsItsPlace)
{
    // The cases cover a name that fits at once, one that must shrink, and a place only 20 px wide,
    // where the name may still be too wide at the 12 px floor.
    struct Case {
        const char* name;
        int placeWidth;
        bool shrinks;
    } cases[] = {
        {"Short", 180, false},
        {"A much longer product name than the place holds", 180, true},
        {"Wide", 20, true},
    };
    for (const Case& c : cases) {
        ui::AboutBoxDesign d = sample();
        d.productName = QString::fromLatin1(c.name);
        d.productNameGeometry.setWidth(c.placeWidth);
        ui::AboutBox box(d);
        const QFont font = box.ProductName->font();
        if (!c.shrinks) {
            EXPECT_EQ(font.pixelSize(), 20) << c.name;
            continue;
        }
        EXPECT_LT(font.pixelSize(), 20) << c.name;
        EXPECT_GE(font.pixelSize(), 12) << c.name;
        const int advance = QFontMetrics(font).horizontalAdvance(d.productName);
        // At 12 px the shrinking stops whether or not the name fits, so its width proves something
        // only above that size.
        if (font.pixelSize() > 12) {
            EXPECT_LE(advance, c.placeWidth) << c.name;
            // Fitting alone would also hold for a name shrunk too far. The next size up must
            // overflow, which shows that the shrinking stopped at the first size that fits.
            QFont larger = font;
            larger.setPixelSize(font.pixelSize() + 1);
            EXPECT_GT(QFontMetrics(larger).horizontalAdvance(d.productName), c.placeWidth)
                << c.name << ": one size larger would fit too";
        }
    }
}

TEST(SharedAboutBox, WindowFlagsOfTheDesignReplaceTheDefaultFrame)
{
    ui::AboutBoxDesign d = sample();
    // Built before the flags are set on the design, so this box keeps the default frame and serves
    // as the comparison for the one below.
    ui::AboutBox plain(d);
    d.windowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    ui::AboutBox framed(d);
    // (The platform may add the system menu a close button needs.)
    EXPECT_EQ(framed.windowFlags() & *d.windowFlags, *d.windowFlags);
    // With the requested flags and the system menu masked out nothing may remain, so a default
    // flag that survived the replacement would show here.
    EXPECT_EQ(framed.windowFlags() & ~(*d.windowFlags | Qt::WindowSystemMenuHint), Qt::WindowFlags());
    EXPECT_FALSE(plain.windowFlags() & Qt::CustomizeWindowHint);
}

TEST(SharedAboutBox, TheVersionLineContinuesTheLinesInsideTheBox)
{
    // Expected tops: with lines at 60 and 80 the pitch is 20, giving 80 + 20 = 100. A single line
    // at 40 uses 15 + 2 as its pitch, giving 57. Lines at 120 and 150 would give 180, which is cut
    // to 180 - 15 - 2 = 163.
    struct Case {
        const char* what;
        std::vector<ui::AboutBoxLine> lines;
        int height;
        int top;
    } cases[] = {
        {"one pitch below the last line", {{"A", "a", 40}, {"B", "b", 60}, {"C", "c", 80}}, 180, 100},
        {"just below a single line", {{"A", "a", 40}}, 180, 57},
        {"moved up where the box ends first", {{"A", "a", 120}, {"B", "b", 150}}, 180, 163},
    };
    for (const Case& c : cases) {
        ui::AboutBoxDesign d = sample();
        d.lines = c.lines;
        d.size.setHeight(c.height);
        d.okPosition = QPoint(30, c.height - 30);
        ui::AboutBox box(d);
        ASSERT_NE(box.VersionLine, nullptr) << c.what;
        EXPECT_EQ(box.VersionLine->objectName(), "VersionLine");
        EXPECT_EQ(box.VersionLine->text(), ui::versionText(false)) << c.what;
        EXPECT_EQ(box.VersionLine->geometry(), QRect(150, c.top, 340 - 150 - 4, 15)) << c.what;
        EXPECT_TRUE(box.rect().contains(box.VersionLine->geometry())) << c.what;
    }
    EXPECT_TRUE(ui::versionText(false).startsWith("Version "));
    EXPECT_TRUE(ui::versionText(true).startsWith(QString::fromUtf8("Версия ")));
    // Everything after the first space is compared, so both languages must carry the same version
    // number and differ only in the word before it.
    EXPECT_EQ(ui::versionText(false).section(' ', 1), ui::versionText(true).section(' ', 1));
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+").match(ui::versionText(false).section(' ', 1)).hasMatch());
}

TEST(SharedAboutBox, OKClosesTheBoxAccepted)
{
    ui::AboutBox box(sample());
    box.show();
    ASSERT_TRUE(box.isVisible());
    // The click runs the connected slot before it returns, so the result and the visibility can be
    // read at once, without an event loop.
    box.OKButton->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
