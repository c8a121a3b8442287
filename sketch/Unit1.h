// Skorvel's main window: a "Drawing" tab where a curve is sketched with the
// mouse and a "Digiting" tab where a picture of a graph is traced by its
// curve's colour; both save the heights file (heights.h).
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QRgb>
#include <QStringList>

class QAction;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace sketch {
class ColorSwatch;
class DrawingArea;
class PictureView;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Main menu.
    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* About1 = nullptr;

    QTabWidget* PageControl1 = nullptr;

    // "Drawing" tab.
    QWidget* TabSheet1 = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QToolButton* save1 = nullptr;
    QToolButton* ToolButton8 = nullptr;
    sketch::DrawingArea* PaintBox1 = nullptr;

    // "Digiting" tab.
    QWidget* TabSheet2 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QToolButton* ToolButton9 = nullptr;
    sketch::ColorSwatch* Panel1 = nullptr;
    sketch::PictureView* Image1 = nullptr;

    // Sketch state.
    bool Drawing = false;
    QStringList SketchList;

    // Digitizing state.
    QImage Picture;
    QRgb GraphColor = qRgb(0, 0, 0);
    QString OutFileName;
    QStringList DigitList;

    // The swatch's colour.
    QColor swatchColor() const;

public slots:
    void FormCreate();
    void PaintBox1MouseDown(QPoint pos);
    void PaintBox1MouseMove(QPoint pos);
    void PaintBox1MouseUp(QPoint pos);
    void save1Click();
    void ToolButton8Click();
    void Clear1Click();
    void Close1Click();
    void About1Click();

    void ToolButton1Click();
    void Image1MouseDown(QPoint pos);
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton9Click();

private:
    void buildMenus();
    QWidget* buildDrawingTab();
    QWidget* buildDigitizingTab();
    void paintSwatch(const QColor& color);
    void limitSizeToPicture();
};
