// Skorvel's main window: a "Drawing" tab where a curve is sketched with the
// mouse and a "Digiting" tab where a picture of a graph is traced by its
// curve's colour; both save the heights file (heights.h).
#pragma once

#include "core/digitize.h"
#include "sketch/Languages.h"

#include <QImage>
#include <QRect>
#include <QMainWindow>
#include <QRgb>
#include <QStringList>
#include <array>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QSlider;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace sketch {
class ColorSwatch;
class DrawingArea;
class PictureScroller;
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
    QToolButton* ToolButton10 = nullptr;  // "Calibrate"
    // The bar below: logarithmic axes, the colour tolerance, what to click.
    QToolBar* ToolBar3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // logarithmic x axis
    QCheckBox* CheckBox2 = nullptr;  // logarithmic y axis
    QLabel* Label1 = nullptr;        // "Tolerance"
    QSlider* TrackBar1 = nullptr;    // the tolerance, 0 (the exact colour) to 100
    QLabel* Label2 = nullptr;        // its value
    QLabel* Label3 = nullptr;        // the calibration's state, or the point to click
    QToolButton* ToolButton11 = nullptr;  // "Plot area": drag a rectangle to trace
    QToolButton* ToolButton12 = nullptr;  // "Fit": the whole picture
    QToolButton* ToolButton13 = nullptr;  // "1:1": the natural size
    sketch::PictureScroller* ScrollBox1 = nullptr;  // scroll bars round the picture
    sketch::PictureView* Image1 = nullptr;

    // Sketch state.
    bool Drawing = false;
    QStringList SketchList;

    // Digitizing state.
    QImage Picture;
    QRgb GraphColor = qRgb(0, 0, 0);
    QString OutFileName;
    QStringList DigitList;

    // Calibration: the points picked (x axis first and second, then y axis),
    // the index of the next one to click (-1 when not calibrating), and the
    // map they define once all four are picked and define one.
    std::array<std::optional<core::AxisPoint>, 4> CalibrationPoints;
    int CalibrationStep = -1;
    std::optional<core::Calibration> GraphCalibration;

    // The plot area a calibrated trace covers: the rectangle the user marked,
    // else (once calibrated) the axes' frame found in the picture, else the
    // whole picture. The calibration points do not bound it.
    std::optional<core::PlotArea> MarkedArea;
    core::PlotArea plotArea(bool* found = nullptr) const;

    // The swatch's colour.
    QColor swatchColor() const;

    // Sets every text of the window in that language (English at start).
    void setLanguage(sketch::Language language);
    sketch::Language language() const { return language_; }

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
    void ToolButton10Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void TrackBar1Change();
    void ToolButton11Click();
    void ToolButton12Click();
    void ToolButton13Click();
    void Image1AreaMarked(QRect pixels);

private:
    QString t(sketch::Text which) const;
    void pickCalibrationPoint(QPoint pos);
    void resetCalibration();
    void showCalibration();
    void buildCalibration();
    void logScaleChanged(int axis);
    core::AxisCalibration axisCalibration(int axis) const;
    sketch::Language language_ = sketch::Language::English;

    void buildMenus();
    QWidget* buildDrawingTab();
    QWidget* buildDigitizingTab();
    void paintSwatch(const QColor& color);
    void limitSizeToPicture();
    void showPictureWhole();
    QString areaName(bool found) const;
    QString leftOutText(const std::vector<core::LeftOutColumns>& leftOut) const;
};
