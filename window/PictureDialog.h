// The picture dialog: what a picture holds and how large it is, the choice it
// asks for when a chart is saved as PNG, SVG or PDF, kept in the settings
// store between runs; and the hooks through which a test (or a scripted run)
// answers the picture dialog and the print dialog instead of a user. The
// pictures themselves are drawn by the chart layer (charts/pictures.h).
#pragma once

#include "charts/pictures.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace pictures {

// What goes into the picture.
enum class Subject {
    CurrentChart,  // the chart of the current tab (the five graphs: the first)
    ThreeCharts,   // the Graph, phase and pseudo-phase charts as three files
    WholeView,     // every chart of the current tab in one file (five stacked)
};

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
    // SVG and PDF: every point of a long curve, not only what the picture's
    // pixels show (pictures::Detail).
    bool fullDetail = false;

    // One line for the settings store, and back (fields it does not know,
    // or out of range, keep their defaults).
    QString toText() const;
    static Choice fromText(const QString& text);
    bool operator==(const Choice&) const = default;
};

// The geometry of a picture chosen so, of charts of size onScreen as shown.
Geometry geometryFor(const Choice& choice, const QSize& onScreen);
// What a picture chosen so keeps of long curves in format.
Detail detailFor(const Choice& choice, Format format);

// The dialog: what, and the size. Its texts are set by the language table
// (lang::applyPicture); objectNames: PictureDialog, ChartRadio, ThreeRadio,
// ViewRadio, PixelsRadio, ScreenSizeCheck, WidthSpin, HeightSpin,
// MillimetresRadio, WidthMmSpin, HeightMmSpin, DpiSpin, the note DetailNote
// and FullDetailCheck (enabled for SVG and PDF), OkButton, CancelButton, and
// the group boxes WhatGroup, SizeGroup and DetailGroup.
class PictureDialog : public QDialog {
    Q_OBJECT
public:
    // chartAvailable: the current tab has a chart (not the data table).
    PictureDialog(const Choice& proposed, const QSize& onScreen, bool chartAvailable, QWidget* parent = nullptr);

    Choice choice() const;
    // The size of the whole view on screen, shown "as on screen" while the
    // whole view is chosen (else the chart's, onScreen).
    void setWholeViewSize(const QSize& size);
    // The picture is an SVG or PDF drawing: its detail can be chosen.
    void setDrawing(bool drawing);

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
    QLabel* DetailNote = nullptr;
    QCheckBox* FullDetailCheck = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void follow();
    QSize onScreen_;
    QSize wholeView_;
};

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
