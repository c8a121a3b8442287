// The Options dialog of the analysis program.
#pragma once

#include <QDialog>

class QGroupBox;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    // "Language": disabled while a column is read and a view builds or animates.
    QGroupBox* GroupBox3 = nullptr;
};

// The program's Options dialog (replaced once during start-up).
extern TForm4* Form4;
