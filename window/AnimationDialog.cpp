#include "window/AnimationDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace animation {

// ------------------------------------------------------------------ Choice

QString Choice::toText() const
{
    return QStringLiteral("format=%1;what=%2;screen=%3;px=%4x%5;fps=%6;pace=%7;seconds=%8")
        .arg(encoders::extension(format), wholeView ? QStringLiteral("view") : QStringLiteral("chart"),
             screenSize ? QStringLiteral("1") : QStringLiteral("0"))
        .arg(widthPx)
        .arg(heightPx)
        .arg(fps)
        .arg(ownPace ? QStringLiteral("own") : QStringLiteral("seconds"))
        .arg(seconds, 0, 'g', 8);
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
        bool ok = false;
        if (key == QLatin1String("format")) {
            if (const auto f = encoders::formatOfName(QStringLiteral("a.") + value))
                c.format = *f;
        } else if (key == QLatin1String("what")) {
            if (value == QLatin1String("view") || value == QLatin1String("chart"))
                c.wholeView = value == QLatin1String("view");
        } else if (key == QLatin1String("screen")) {
            if (value == QLatin1String("0") || value == QLatin1String("1"))
                c.screenSize = value == QLatin1String("1");
        } else if (key == QLatin1String("px")) {
            const QStringList parts = value.split(QLatin1Char('x'));
            bool ok2 = false;
            const int w = parts.size() == 2 ? parts[0].toInt(&ok) : 0;
            const int h = parts.size() == 2 ? parts[1].toInt(&ok2) : 0;
            if (ok && ok2 && w >= 1 && h >= 1 && w <= encoders::kMaxSide && h <= encoders::kMaxSide) {
                c.widthPx = w;
                c.heightPx = h;
            }
        } else if (key == QLatin1String("fps")) {
            const int fps = value.toInt(&ok);
            if (ok && fps >= 1 && fps <= encoders::kMaxFps)
                c.fps = fps;
        } else if (key == QLatin1String("pace")) {
            if (value == QLatin1String("own") || value == QLatin1String("seconds"))
                c.ownPace = value == QLatin1String("own");
        } else if (key == QLatin1String("seconds")) {
            const double s = value.toDouble(&ok);
            if (ok && s >= 0.1 && s <= kMaxSeconds)
                c.seconds = s;
        }
    }
    return c;
}

// ------------------------------------------------------------------ dialog

AnimationDialog::AnimationDialog(const Choice& proposed, const QSize& onScreen, const QSize& wholeView, bool oneChart,
                                 QWidget* parent)
    : QDialog(parent), onScreen_(onScreen), wholeView_(wholeView)
{
    setObjectName("AnimationDialog");
    setWindowTitle("Save animation");

    auto* formatLabel = new QLabel("Format", this);
    formatLabel->setObjectName("FormatLabel");
    FormatCombo = new QComboBox(this);
    FormatCombo->setObjectName("FormatCombo");
    for (const encoders::FormatRow& row : encoders::kFormats)
        FormatCombo->addItem(QString::fromUtf8(row.caption));
    formatLabel->setBuddy(FormatCombo);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(FormatCombo, 1);

    auto* what = new QGroupBox("What", this);
    what->setObjectName("WhatGroup");
    ChartRadio = new QRadioButton("The chart", what);
    ChartRadio->setObjectName("ChartRadio");
    ViewRadio = new QRadioButton("Every chart of this tab", what);
    ViewRadio->setObjectName("ViewRadio");
    auto* whatLayout = new QVBoxLayout(what);
    whatLayout->addWidget(ChartRadio);
    whatLayout->addWidget(ViewRadio);

    auto* size = new QGroupBox("Size in pixels", this);
    size->setObjectName("SizeGroup");
    ScreenSizeCheck = new QCheckBox("As on screen", size);
    ScreenSizeCheck->setObjectName("ScreenSizeCheck");
    auto spin = [size](const char* name, int value) {
        auto* s = new QSpinBox(size);
        s->setObjectName(name);
        s->setRange(1, encoders::kMaxSide);
        s->setValue(value);
        return s;
    };
    WidthSpin = spin("WidthSpin", proposed.widthPx);
    HeightSpin = spin("HeightSpin", proposed.heightPx);
    auto* sizeLayout = new QGridLayout(size);
    sizeLayout->addWidget(WidthSpin, 0, 0);
    sizeLayout->addWidget(new QLabel(QStringLiteral("×"), size), 0, 1);
    sizeLayout->addWidget(HeightSpin, 0, 2);
    sizeLayout->addWidget(ScreenSizeCheck, 1, 0, 1, 3);
    sizeLayout->setColumnStretch(3, 1);

    auto* rateLabel = new QLabel("Frames a second", this);
    rateLabel->setObjectName("RateLabel");
    FpsSpin = new QSpinBox(this);
    FpsSpin->setObjectName("FpsSpin");
    FpsSpin->setRange(1, encoders::kMaxFps);
    FpsSpin->setValue(proposed.fps);
    rateLabel->setBuddy(FpsSpin);
    FpsNote = new QLabel("GIF keeps delays in hundredths of a second: at most 50 frames a second.", this);
    FpsNote->setObjectName("FpsNote");
    FpsNote->setWordWrap(true);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(rateLabel);
    rateRow->addWidget(FpsSpin);
    rateRow->addStretch();

    auto* duration = new QGroupBox("Duration", this);
    duration->setObjectName("DurationGroup");
    PaceRadio = new QRadioButton("The animation's own pace (its steps × the ms a step set on the tab)", duration);
    PaceRadio->setObjectName("PaceRadio");
    SecondsRadio = new QRadioButton("A length of", duration);
    SecondsRadio->setObjectName("SecondsRadio");
    SecondsSpin = new QDoubleSpinBox(duration);
    SecondsSpin->setObjectName("SecondsSpin");
    SecondsSpin->setRange(0.1, kMaxSeconds);
    SecondsSpin->setDecimals(1);
    SecondsSpin->setValue(proposed.seconds);
    auto* secondsLabel = new QLabel("seconds", duration);
    secondsLabel->setObjectName("SecondsLabel");
    auto* durationLayout = new QGridLayout(duration);
    durationLayout->addWidget(PaceRadio, 0, 0, 1, 3);
    durationLayout->addWidget(SecondsRadio, 1, 0);
    durationLayout->addWidget(SecondsSpin, 1, 1);
    durationLayout->addWidget(secondsLabel, 1, 2);
    durationLayout->setColumnStretch(2, 1);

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
    layout->addLayout(formatRow);
    layout->addWidget(what);
    layout->addWidget(size);
    layout->addLayout(rateRow);
    layout->addWidget(FpsNote);
    layout->addWidget(duration);
    layout->addLayout(buttons);

    FormatCombo->setCurrentIndex(static_cast<int>(proposed.format));
    (proposed.wholeView || oneChart ? ViewRadio : ChartRadio)->setChecked(true);
    ChartRadio->setEnabled(!oneChart);
    ScreenSizeCheck->setChecked(proposed.screenSize);
    (proposed.ownPace ? PaceRadio : SecondsRadio)->setChecked(true);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FormatCombo, &QComboBox::currentIndexChanged, this, &AnimationDialog::follow);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ScreenSizeCheck), static_cast<QAbstractButton*>(ViewRadio),
                               static_cast<QAbstractButton*>(SecondsRadio)})
        connect(b, &QAbstractButton::toggled, this, &AnimationDialog::follow);
    follow();
}

void AnimationDialog::follow()
{
    const encoders::Format format = encoders::formatOfIndex(FormatCombo->currentIndex()).value_or(encoders::Format::Gif);
    // GIF plays 50 frames a second at most; the spin box says so and keeps to it.
    FpsSpin->setMaximum(encoders::cappedFps(format, encoders::kMaxFps));
    FpsNote->setVisible(encoders::rowOf(format).maxFps < encoders::kMaxFps);
    const bool screen = ScreenSizeCheck->isChecked();
    WidthSpin->setEnabled(!screen);
    HeightSpin->setEnabled(!screen);
    const QSize shown = ViewRadio->isChecked() && wholeView_.isValid() ? wholeView_ : onScreen_;
    if (screen && shown.isValid()) {
        WidthSpin->setValue(shown.width());
        HeightSpin->setValue(shown.height());
    }
    SecondsSpin->setEnabled(SecondsRadio->isChecked());
}

Choice AnimationDialog::choice() const
{
    Choice c;
    c.format = encoders::formatOfIndex(FormatCombo->currentIndex()).value_or(encoders::Format::Gif);
    c.wholeView = ViewRadio->isChecked();
    c.screenSize = ScreenSizeCheck->isChecked();
    c.widthPx = WidthSpin->value();
    c.heightPx = HeightSpin->value();
    c.fps = encoders::cappedFps(c.format, FpsSpin->value());
    c.ownPace = PaceRadio->isChecked();
    c.seconds = SecondsSpin->value();
    return c;
}

DialogHook& dialogHook()
{
    static DialogHook hook;
    return hook;
}

std::optional<Choice> runDialog(AnimationDialog& dialog)
{
    if (dialogHook())
        return dialogHook()(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

}  // namespace animation
