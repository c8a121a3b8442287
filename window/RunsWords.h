// The texts of comparing runs in both interface languages (their table is
// in Languages.cpp with every other text): the frame's
// actions, menu items and the data tab's run selector (rows of the main
// window), the "Compare runs" dialog's controls, and its messages.
#pragma once

#include "window/Languages.h"

#include <QString>

#include <vector>

namespace lang {

// Rows of the main window and of the runs dialog (applied to the dialog as
// its own window).
const std::vector<Row>& runsMainTable();
const std::vector<Row>& runsDialogTable();
void applyRuns(Language language, QWidget* mainWindow, QWidget* dialog);

// "Offset 0.37 s (+- 0.001 s), confidence 0.998 (correlation coefficient)."
QString alignedText(Language language, const QString& offset, const QString& uncertainty, const QString& confidence);
// "Run NAME: offset set to S s."
QString offsetSetText(Language language, const QString& run, const QString& offset);
// The two columns are of one run: nothing to shift.
QString sameRunText(Language language);
// "count N, mean M, RMS R, min A, max B" of the difference (between the cursors).
QString differenceStatisticsText(Language language, qsizetype count, const QString& mean, const QString& rms,
                                 const QString& min, const QString& max, bool betweenCursors);
// The difference needs two curves of the Graph tab.
QString noDifferenceText(Language language);
// "Apply to another file": headers the new run does not have.
QString missingHeadersText(Language language, const QString& headers);
// Nothing drawn that could be applied to another file.
QString nothingToApplyText(Language language);
// Why two columns cannot be compared (core::CompareError's English) in that
// language.
QString compareErrorText(Language language, const char* message);
// The run list's entry of run n ("1: first.csv").
QString runEntry(int n, const QString& name);

}  // namespace lang
