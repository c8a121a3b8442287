// The About box of the analysis program: its picture, the product name, four
// credit lines, the web site and the e-mail, and "OK". The caption and the six
// lines follow the interface language; the name and "OK" never change.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // Closes the box with the result OK.
    void OKButtonClick();

    QLabel* ProgramIcon = nullptr;  // the 128 x 128 picture
    QLabel* ProductName = nullptr;  // "QUORVEX system"
    QLabel* Lab10 = nullptr;        // four credit lines
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;       // web site
    QLabel* Label4 = nullptr;       // e-mail
    QPushButton* OKButton = nullptr;

    // The box's picture: a phase portrait spiralling over a measured curve.
    static QPixmap picture();
};

extern TAboutBox* AboutBox;
