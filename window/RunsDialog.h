// "Compare runs" (Service menu): the runs open with their offsets (typed;
// closing a run), the offset between two columns found by cross-correlation
// with its confidence (and given to B's run), and the difference A - B of two
// curves of the Graph tab with its statistics between Chart1's cursors. Not
// modal: the window stays in use beside it. The frame does the work; the
// dialog holds the controls.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TForm1;

class RunsDialog : public QDialog {
    Q_OBJECT
public:
    explicit RunsDialog(TForm1& frame);

    QGroupBox* RunsGroup = nullptr;
    QComboBox* RunList = nullptr;
    QDoubleSpinBox* OffsetEdit = nullptr;
    QPushButton* CloseRunButton = nullptr;
    QCheckBox* DragOffsetBox = nullptr;  // dragging on the Graph chart moves the run
    QGroupBox* AlignGroup = nullptr;
    QComboBox* AlignColumnA = nullptr;
    QComboBox* AlignColumnB = nullptr;
    QPushButton* FindOffsetButton = nullptr;
    QPushButton* ApplyOffsetButton = nullptr;
    QLabel* AlignResult = nullptr;
    QGroupBox* DifferenceGroup = nullptr;
    QComboBox* DifferenceA = nullptr;
    QComboBox* DifferenceB = nullptr;
    QPushButton* DrawDifferenceButton = nullptr;
    QPushButton* RemoveDifferenceButton = nullptr;
    QLabel* DifferenceStatistics = nullptr;
    QPushButton* RunsCloseButton = nullptr;

    // Shows the runs, the Graph tab's curves and the difference as they are now.
    void refresh();

private:
    void findOffset();
    void applyOffset();
    void offsetTyped();
    void showStatistics();

    TForm1& frame_;
    bool filling_ = false;
    // The offset found last, for "Shift B's run".
    int alignedRun_ = -1;
    double alignedOffset_ = 0;
    // The Graph tab's slots chosen for A and B (-1: none yet), kept while the
    // curves are drawn again one by one and the lists are refilled.
    int chosenA_ = -1, chosenB_ = -1;
};
