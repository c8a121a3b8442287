// The Options dialog of the analysis program.
#pragma once

#include <QDialog>

class QGroupBox;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    // Reads the stored options and applies the stored language (first showing
    // of the main window).
    void rulang();
    // Writes the eleven stored numbers from the dialog's controls (main window close).
    void storeOptions();

    // "Language": disabled while a column is read and a view builds or animates.
    QGroupBox* GroupBox3 = nullptr;
};

// The program's Options dialog (replaced once during start-up).
extern TForm4* Form4;
