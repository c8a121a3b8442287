// What a picture holds and how large it is: the choice the picture dialog asks
// for when a chart is saved as PNG, SVG or PDF, kept in the settings store
// between runs; and the hooks through which a test (or a scripted run) answers
// the picture dialog and the print dialog instead of a user.
#pragma once

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class Chart;
class QCheckBox;
class QDoubleSpinBox;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace pictures {

enum class Format { Bmp, Png, Svg, Pdf };

// The file extension of a format, without the point ("png").
QString extension(Format format);
// The format of a file name's extension (any case); none for anything else.
std::optional<Format> formatOfName(const QString& fileName);

// What goes into the picture.
enum class Subject {
    CurrentChart,  // the chart of the current tab (the five graphs: the first)
    ThreeCharts,   // the Graph, phase and pseudo-phase charts as three files
    WholeView,     // every chart of the current tab in one file (five stacked)
};

// The largest side of a picture in pixels.
constexpr int kMaxPixels = 20000;
// The resolution the screen's pixels stand for.
constexpr int kScreenDpi = 96;

struct Choice {
    Subject subject = Subject::CurrentChart;
    // Millimetres with a resolution, else pixels.
    bool millimetres = false;
    // Pixels: the size on screen, else widthPx x heightPx.
    bool screenSize = true;
    int widthPx = 1600;
    int heightPx = 1000;
    double widthMm = 160;
    double heightMm = 100;
    int dpi = 300;

    // One line for the settings store, and back (fields it does not know,
    // or out of range, keep their defaults).
    QString toText() const;
    static Choice fromText(const QString& text);
    bool operator==(const Choice&) const = default;
};

// The size a picture is laid out at (logical pixels, as on screen) and the
// factor from those to the picture's own pixels. onScreen is the size of what
// is drawn as it is shown.
struct Geometry {
    QSize layout;
    QSize pixels;
    int dpi = kScreenDpi;
    double scaleX() const { return layout.width() > 0 ? double(pixels.width()) / layout.width() : 1.0; }
    double scaleY() const { return layout.height() > 0 ? double(pixels.height()) / layout.height() : 1.0; }
};
// pixels drawn for dpi: laid out at the size they make at the screen's
// resolution, so texts and lines keep their size on paper.
Geometry geometryForPixels(const QSize& pixels, int dpi);
Geometry geometryFor(const Choice& choice, const QSize& onScreen);
// Whether a size in pixels can be made (1 to kMaxPixels on each side).
bool validPixels(const QSize& size);

// The dialog: what, and the size. Its texts are set by the language table
// (lang::applyPicture); objectNames: PictureDialog, ChartRadio, ThreeRadio,
// ViewRadio, PixelsRadio, ScreenSizeCheck, WidthSpin, HeightSpin,
// MillimetresRadio, WidthMmSpin, HeightMmSpin, DpiSpin, OkButton,
// CancelButton, and the group boxes WhatGroup and SizeGroup.
class PictureDialog : public QDialog {
    Q_OBJECT
public:
    // chartAvailable: the current tab has a chart (not the data table).
    PictureDialog(const Choice& proposed, const QSize& onScreen, bool chartAvailable, QWidget* parent = nullptr);

    Choice choice() const;
    // The size of the whole view on screen, shown "as on screen" while the
    // whole view is chosen (else the chart's, onScreen).
    void setWholeViewSize(const QSize& size);

    QRadioButton* ChartRadio = nullptr;
    QRadioButton* ThreeRadio = nullptr;
    QRadioButton* ViewRadio = nullptr;
    QRadioButton* PixelsRadio = nullptr;
    QCheckBox* ScreenSizeCheck = nullptr;
    QSpinBox* WidthSpin = nullptr;
    QSpinBox* HeightSpin = nullptr;
    QRadioButton* MillimetresRadio = nullptr;
    QDoubleSpinBox* WidthMmSpin = nullptr;
    QDoubleSpinBox* HeightMmSpin = nullptr;
    QSpinBox* DpiSpin = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void follow();
    QSize onScreen_;
    QSize wholeView_;
};

// One picture file of charts stacked top to bottom in equal bands (one chart:
// the whole picture), in format at geometry g; whole or not at all.
void writeChartsPicture(const QString& fileName, Format format, const QList<Chart*>& charts, const Geometry& g);
// The size the charts take on screen, stacked.
QSize shownSize(const QList<Chart*>& charts);

// Answers the picture dialog instead of the user: the dialog fully set up
// (proposed choice, language) is passed in; nothing means "cancelled".
using PictureDialogHook = std::function<std::optional<Choice>(PictureDialog& dialog)>;
PictureDialogHook& pictureDialogHook();
// Runs the dialog (or its hook).
std::optional<Choice> runPictureDialog(PictureDialog& dialog);

// Answers the print dialog instead of the user: it may set the printer
// (orientation, page range, output file) and returns false for "cancelled".
using PrintDialogHook = std::function<bool(QPrinter& printer)>;
PrintDialogHook& printDialogHook();
// The system's print dialog over printer, its pages 1 to pageCount; false
// when cancelled.
bool runPrintDialog(QPrinter& printer, int pageCount, QWidget* parent);

}  // namespace pictures
