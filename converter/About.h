// The converter's About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QPushButton* OKButton = nullptr;

    // The box's picture: a table with an arrow into a workbook.
    static QPixmap picture();

public slots:
    void OKButtonClick();
};

// The program's About box, created at start-up.
extern TAboutBox* AboutBox;
