// The converter window: opens a workbook, a data base file or a text file into
// the grid with the shared readers, and converts the grid into a data base file
// or a workbook with the shared writers.
#pragma once

#include "io/datatable.h"
#include "io/filekinds.h"

#include <QMainWindow>
#include <QString>

#include <optional>

class QAction;
class QMenu;
class QTableView;
class QToolBar;

namespace io {
class DataTableModel;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // The grid: the cells and the read-only view over them.
    io::DataTable Cells;
    io::DataTableModel* CellsModel = nullptr;
    QTableView* StringGrid1 = nullptr;

    QToolBar* ToolBar1 = nullptr;

    // ActionList1.
    QAction* OpenAction = nullptr;
    QAction* ConvQSDBAction = nullptr;
    QAction* ConvXLSAction = nullptr;
    QAction* SaveAction = nullptr;
    QAction* ConvertAction = nullptr;

    // MainMenu1 (Open1, Browse1 and Conver1 are the actions above).
    QMenu* File1 = nullptr;
    QMenu* ools1 = nullptr;
    QMenu* Service1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Hidetoolbar1 = nullptr;
    QAction* About1 = nullptr;

    // A file has been opened into the grid.
    bool FileLoaded = false;
    // The decimal mark of the grid's numbers: the one delimited text was read
    // with, the locale's for a workbook (whose numbers the reader writes with
    // it); none for a data base or text file (either mark is taken). An .xlsx
    // target gets the cells that read as numbers under it as numbers.
    std::optional<char> DecimalMark;
    // The file to convert to, with its extension.
    QString TargetFileName;
    // The filter chosen at the last "Save as..." (from 0): data base, .xls, .xlsx.
    int TargetFilter = 0;

    // After a change of Cells: tells the view.
    void refreshGrid();
    // Loads a file as Open does once it is chosen: delimited text through its
    // preview (false when it was cancelled), any other kind read aside.
    bool openFile(const QString& fileName, io::FileKind kind);

public slots:
    void FormCreate();
    void OpenActionExecute();
    void SaveActionExecute();
    void ConvertActionExecute();
    void ConvQSDBActionExecute();
    void ConvXLSActionExecute();
    void Hidetoolbar1Click();
    void About1Click();
    void Exit1Click();

protected:
    // A file dropped on the window opens by its kind, as Open would.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The filter chosen last in the open and in the save dialog (from 0).
    int lastOpenFilter_ = 0;
    int lastSaveFilter_ = 0;

    void buildActions();
    void buildMenus();
    void buildToolBar();
};

// The name the target gets from the name chosen and the filter chosen (from 0):
// the filter's extension is added unless the name already ends with it, in any case.
QString targetFileName(const QString& chosen, int filterIndex);
