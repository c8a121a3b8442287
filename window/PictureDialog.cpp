#include "window/PictureDialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace pictures {

// ------------------------------------------------------------------ Choice

QString Choice::toText() const
{
    const char* what = subject == Subject::ThreeCharts ? "three" : subject == Subject::WholeView ? "view" : "chart";
    return QStringLiteral("what=%1;unit=%2;screen=%3;px=%4x%5;mm=%6x%7;dpi=%8;detail=%9")
        .arg(QLatin1String(what), millimetres ? QStringLiteral("mm") : QStringLiteral("px"),
             screenSize ? QStringLiteral("1") : QStringLiteral("0"))
        .arg(widthPx)
        .arg(heightPx)
        .arg(widthMm, 0, 'g', 8)
        .arg(heightMm, 0, 'g', 8)
        .arg(dpi)
        .arg(fullDetail ? QStringLiteral("full") : QStringLiteral("decimated"));
}

Choice Choice::fromText(const QString& text)
{
    Choice c;
    for (const QString& field : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = field.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = field.left(eq).trimmed();
        const QString value = field.mid(eq + 1).trimmed();
        auto pair = [&value](auto convert, auto& a, auto& b, auto low, auto high) {
            const QStringList parts = value.split(QLatin1Char('x'));
            if (parts.size() != 2)
                return;
            bool ok1 = false, ok2 = false;
            const auto x = convert(parts[0], &ok1);
            const auto y = convert(parts[1], &ok2);
            if (ok1 && ok2 && x >= low && x <= high && y >= low && y <= high) {
                a = x;
                b = y;
            }
        };
        if (key == QLatin1String("what")) {
            if (value == QLatin1String("chart"))
                c.subject = Subject::CurrentChart;
            else if (value == QLatin1String("three"))
                c.subject = Subject::ThreeCharts;
            else if (value == QLatin1String("view"))
                c.subject = Subject::WholeView;
        } else if (key == QLatin1String("unit")) {
            if (value == QLatin1String("mm") || value == QLatin1String("px"))
                c.millimetres = value == QLatin1String("mm");
        } else if (key == QLatin1String("screen")) {
            if (value == QLatin1String("0") || value == QLatin1String("1"))
                c.screenSize = value == QLatin1String("1");
        } else if (key == QLatin1String("px")) {
            pair([](const QString& s, bool* ok) { return s.toInt(ok); }, c.widthPx, c.heightPx, 1, kMaxPixels);
        } else if (key == QLatin1String("mm")) {
            pair([](const QString& s, bool* ok) { return s.toDouble(ok); }, c.widthMm, c.heightMm, 1.0, 5000.0);
        } else if (key == QLatin1String("detail")) {
            if (value == QLatin1String("full") || value == QLatin1String("decimated"))
                c.fullDetail = value == QLatin1String("full");
        } else if (key == QLatin1String("dpi")) {
            bool ok = false;
            const int d = value.toInt(&ok);
            if (ok && d >= 30 && d <= 2400)
                c.dpi = d;
        }
    }
    return c;
}

// ---------------------------------------------------------------- geometry

Geometry geometryFor(const Choice& choice, const QSize& onScreen)
{
    if (!choice.millimetres) {
        Geometry g;
        g.layout = g.pixels = choice.screenSize ? onScreen : QSize(choice.widthPx, choice.heightPx);
        return g;
    }
    const auto px = [&](double mm) { return std::max(1, int(std::lround(mm / 25.4 * choice.dpi))); };
    return geometryForPixels(QSize(px(choice.widthMm), px(choice.heightMm)), choice.dpi);
}

Detail detailFor(const Choice& choice, Format format)
{
    return choice.fullDetail && isDrawing(format) ? Detail::Full : Detail::Decimated;
}

// ------------------------------------------------------------------ dialog

PictureDialog::PictureDialog(const Choice& proposed, const QSize& onScreen, bool chartAvailable, QWidget* parent)
    : QDialog(parent), onScreen_(onScreen)
{
    setObjectName("PictureDialog");
    setWindowTitle("Picture");
    auto* what = new QGroupBox("What", this);
    what->setObjectName("WhatGroup");
    ChartRadio = new QRadioButton("The chart of this tab", what);
    ThreeRadio = new QRadioButton("The Graph, phase and pseudo-phase charts (three files)", what);
    ViewRadio = new QRadioButton("The whole view of this tab in one file", what);
    auto* whatLayout = new QVBoxLayout(what);
    for (QRadioButton* b : {ChartRadio, ThreeRadio, ViewRadio})
        whatLayout->addWidget(b);
    ChartRadio->setObjectName("ChartRadio");
    ThreeRadio->setObjectName("ThreeRadio");
    ViewRadio->setObjectName("ViewRadio");

    auto* size = new QGroupBox("Size", this);
    size->setObjectName("SizeGroup");
    auto* grid = new QGridLayout(size);
    PixelsRadio = new QRadioButton("Pixels", size);
    PixelsRadio->setObjectName("PixelsRadio");
    ScreenSizeCheck = new QCheckBox("As on screen", size);
    ScreenSizeCheck->setObjectName("ScreenSizeCheck");
    auto spin = [size](const char* name, int value) {
        auto* s = new QSpinBox(size);
        s->setObjectName(name);
        s->setRange(1, kMaxPixels);
        s->setValue(value);
        return s;
    };
    WidthSpin = spin("WidthSpin", proposed.widthPx);
    HeightSpin = spin("HeightSpin", proposed.heightPx);
    MillimetresRadio = new QRadioButton("Millimetres", size);
    MillimetresRadio->setObjectName("MillimetresRadio");
    auto mmSpin = [size](const char* name, double value) {
        auto* s = new QDoubleSpinBox(size);
        s->setObjectName(name);
        s->setRange(1, 5000);
        s->setDecimals(1);
        s->setValue(value);
        return s;
    };
    WidthMmSpin = mmSpin("WidthMmSpin", proposed.widthMm);
    HeightMmSpin = mmSpin("HeightMmSpin", proposed.heightMm);
    DpiSpin = new QSpinBox(size);
    DpiSpin->setObjectName("DpiSpin");
    DpiSpin->setRange(30, 2400);
    DpiSpin->setValue(proposed.dpi);
    auto* times1 = new QLabel(QStringLiteral("×"), size);
    auto* times2 = new QLabel(QStringLiteral("×"), size);
    auto* dpiLabel = new QLabel("dots per inch", size);
    dpiLabel->setObjectName("DpiLabel");
    grid->addWidget(PixelsRadio, 0, 0);
    grid->addWidget(WidthSpin, 0, 1);
    grid->addWidget(times1, 0, 2);
    grid->addWidget(HeightSpin, 0, 3);
    grid->addWidget(ScreenSizeCheck, 1, 1, 1, 3);
    grid->addWidget(MillimetresRadio, 2, 0);
    grid->addWidget(WidthMmSpin, 2, 1);
    grid->addWidget(times2, 2, 2);
    grid->addWidget(HeightMmSpin, 2, 3);
    grid->addWidget(DpiSpin, 3, 1);
    grid->addWidget(dpiLabel, 3, 2, 1, 2);

    auto* detail = new QGroupBox("Detail of SVG and PDF drawings", this);
    detail->setObjectName("DetailGroup");
    auto* detailLayout = new QVBoxLayout(detail);
    DetailNote = new QLabel("A long curve keeps, in each column of the picture's pixels, its lowest and highest "
                            "point (a portrait: a point a pixel): every pixel is drawn as with every point and the "
                            "file stays small, but zooming into it shows no more.",
                            detail);
    DetailNote->setObjectName("DetailNote");
    DetailNote->setWordWrap(true);
    FullDetailCheck = new QCheckBox("Full detail: every point (larger files, slower to open)", detail);
    FullDetailCheck->setObjectName("FullDetailCheck");
    FullDetailCheck->setChecked(proposed.fullDetail);
    detailLayout->addWidget(DetailNote);
    detailLayout->addWidget(FullDetailCheck);

    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(size);
    layout->addWidget(detail);
    layout->addLayout(buttons);

    ChartRadio->setEnabled(chartAvailable);
    ViewRadio->setEnabled(chartAvailable);
    Subject subject = proposed.subject;
    if (!chartAvailable)
        subject = Subject::ThreeCharts;
    (subject == Subject::ThreeCharts ? ThreeRadio : subject == Subject::WholeView ? ViewRadio : ChartRadio)
        ->setChecked(true);
    (proposed.millimetres ? MillimetresRadio : PixelsRadio)->setChecked(true);
    ScreenSizeCheck->setChecked(proposed.screenSize);
    if (proposed.screenSize && onScreen.isValid()) {
        WidthSpin->setValue(onScreen.width());
        HeightSpin->setValue(onScreen.height());
    }

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(PixelsRadio), static_cast<QAbstractButton*>(MillimetresRadio),
                               static_cast<QAbstractButton*>(ScreenSizeCheck), static_cast<QAbstractButton*>(ViewRadio)})
        connect(b, &QAbstractButton::toggled, this, &PictureDialog::follow);
    follow();
}

void PictureDialog::follow()
{
    const bool mm = MillimetresRadio->isChecked();
    ScreenSizeCheck->setEnabled(!mm);
    WidthSpin->setEnabled(!mm && !ScreenSizeCheck->isChecked());
    HeightSpin->setEnabled(!mm && !ScreenSizeCheck->isChecked());
    const QSize shown = ViewRadio->isChecked() && wholeView_.isValid() ? wholeView_ : onScreen_;
    if (ScreenSizeCheck->isChecked() && shown.isValid()) {
        WidthSpin->setValue(shown.width());
        HeightSpin->setValue(shown.height());
    }
    WidthMmSpin->setEnabled(mm);
    HeightMmSpin->setEnabled(mm);
    DpiSpin->setEnabled(mm);
}

void PictureDialog::setWholeViewSize(const QSize& size)
{
    wholeView_ = size;
    follow();
}

void PictureDialog::setDrawing(bool drawing)
{
    FullDetailCheck->setEnabled(drawing);
    DetailNote->setEnabled(drawing);
}

Choice PictureDialog::choice() const
{
    Choice c;
    c.subject = ThreeRadio->isChecked() ? Subject::ThreeCharts
                : ViewRadio->isChecked() ? Subject::WholeView
                                         : Subject::CurrentChart;
    c.millimetres = MillimetresRadio->isChecked();
    c.screenSize = ScreenSizeCheck->isChecked();
    c.widthPx = WidthSpin->value();
    c.heightPx = HeightSpin->value();
    c.widthMm = WidthMmSpin->value();
    c.heightMm = HeightMmSpin->value();
    c.dpi = DpiSpin->value();
    c.fullDetail = FullDetailCheck->isChecked();
    return c;
}

PictureDialogHook& pictureDialogHook()
{
    static PictureDialogHook hook;
    return hook;
}

std::optional<Choice> runPictureDialog(PictureDialog& dialog)
{
    if (pictureDialogHook())
        return pictureDialogHook()(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

PrintDialogHook& printDialogHook()
{
    static PrintDialogHook hook;
    return hook;
}

bool runPrintDialog(QPrinter& printer, int pageCount, QWidget* parent)
{
    if (printDialogHook())
        return printDialogHook()(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName("PrintDialog");
    dialog.setMinMax(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace pictures
