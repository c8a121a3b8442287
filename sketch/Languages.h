// Skorvel's two interface languages. The window is built in English; Russian
// is applied at start when the toolset's stored language (the "Languages"
// value of the per-user settings file the analysis program keeps) is "Rus".
#pragma once

#include <QString>

namespace sketch {

enum class Language { English, Russian };

enum class Text {
    // Menus, tabs and the tool bars' hints.
    File, Close, Edit, Clear, Help, About, DrawingTab, DigitingTab,
    SaveAs, OpenPicture, Digitize, GraphColor, SaveTitle,
    // Messages of the two tabs.
    Ready, ChooseColor,
    CannotReadPicture,               // %1 file, %2 the reader's reason
    // Calibration and tolerance.
    Calibrate, LogX, LogY, Tolerance,
    PickX1, PickX2, PickY1, PickY2, Calibrated, NotCalibrated,
    ValueTitle, ValueLabel,          // %1 axis name, %2 column, %3 row
    AxisX, AxisY,
    NotANumber,                      // %1 the text typed
    NotPositive,                     // %1 axis
    SamePixel, SameValue,            // %1 axis
    Parallel,
    NotFinished, NothingInPlotArea, NothingOfTheColour,
    LogMark,                         // after a logarithmic axis's range
    TableFilter,
    BitmapFilter, PictureFilter,     // the Open picture dialog's filters
    // The plot area and the zoom.
    PlotAreaTool, PlotAreaHint, MarkArea,
    ZoomFit, ZoomFitHint, ZoomActual, ZoomActualHint,
    AreaFound, AreaMarked, AreaWhole,  // what the plot area is
    PlotAreaIs,                      // %1 one of the three above
    Traced,                          // %1 columns traced, %2 of the picture, %3 the area
    LeftOut,                         // %1 the ranges and reasons
    OutsideArea, NoColour, AtEdge,   // why columns were left out
    AndMore,                         // %1 ranges not listed
    // The About box: its caption and its four credit lines.
    AboutTitle, AboutIdea, AboutCode, AboutDigitizing, AboutTests,
};

QString text(Language language, Text which);

// The language stored in the toolset's settings file; English when there is
// no file, no value or another one.
Language storedLanguage();

}  // namespace sketch
