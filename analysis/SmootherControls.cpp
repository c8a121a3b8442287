/*
 * Builds the widgets of the two smoothers inside a group box and translates between them, the
 * choice of smoothing and the text a project records. The struct holds plain pointers, so each
 * copy of it refers to the same widgets and stays usable only while those exist. A toggle of
 * either radio button runs setEnabled, which makes just the chosen smoother's parameters editable.
 * Reading the controls changes nothing; restore sets them from recorded text.
 */
#include "analysis/SmootherControls.h"

#include "analysis/Controls.h"

#include "core/smoothers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>

using namespace controls;

// Positions count from y: with y = 100 the rows start at 100, 119, 140 and 159, and the last spin
// boxes end at 178, within the 180 that y + kHeight gives.
SmootherControls SmootherControls::build(QGroupBox* g, int y, int firstRadio, int k)
{
    const QString n = QString::number(k);
    SmootherControls c;
    // Wider than the choices above: the Russian caption is long.
    c.smoothingSpline = radio(g, "RadioButton" + QString::number(firstRadio), "Smoothing spline", 2, y);
    c.smoothingSpline->resize(g->width() - 2, c.smoothingSpline->height());
    c.lambdaLabel = label(g, "LambdaLabel" + n, QStringLiteral("λ"), 26, y + 21, 10);
    c.lambdaEdit = place(new QLineEdit(QStringLiteral("auto"), g), "LambdaEdit" + n, 38, y + 19, 40, 19);
    c.lambdaEdit->setToolTip(QStringLiteral("auto, or a positive number"));
    c.lambdaValue = label(g, "LambdaValue" + n, QString(), 80, y + 21, 47);
    setLabelColour(c.lambdaValue, kGreyText);
    c.savgol = radio(g, "RadioButton" + QString::number(firstRadio + 1), "Savitzky-Golay", 2, y + 40);
    c.savgol->resize(g->width() - 2, c.savgol->height());
    c.windowLabel = label(g, "WindowLabel" + n, "W", 26, y + 61, 10);
    c.window = place(new QSpinBox(g), "WindowSpin" + n, 38, y + 59, 44, 19);
    c.window->setRange(3, 100001);
    // Steps of 2 keep the arrows on odd windows when they start from one: 21, 23, 25.
    c.window->setSingleStep(2);
    c.window->setValue(21);
    c.orderLabel = label(g, "OrderLabel" + n, "P", 86, y + 61, 8);
    c.order = place(new QSpinBox(g), "OrderSpin" + n, 96, y + 59, 30, 19);
    c.order->setRange(0, core::kSavgolMaxOrder);
    c.order->setValue(3);
    c.setEnabled(true);
    // The handlers capture the struct by value, so they are connected after its pointers are set.
    // Passing on the button's own enabled state lets a toggle change which parameters are editable
    // without enabling a disabled pair.
    QObject::connect(c.smoothingSpline, &QRadioButton::toggled, g, [c]() mutable { c.setEnabled(c.smoothingSpline->isEnabled()); });
    QObject::connect(c.savgol, &QRadioButton::toggled, g, [c]() mutable { c.setEnabled(c.savgol->isEnabled()); });
    return c;
}

std::optional<io::Smoothing> SmootherControls::chosen() const
{
    if (smoothingSpline->isChecked())
        return io::Smoothing::SmoothingSpline;
    if (savgol->isChecked())
        return io::Smoothing::Savgol;
    return std::nullopt;
}

// Returns none for an empty text as well as for "auto" in either case. The sign of a number is not
// checked here.
std::optional<double> SmootherControls::lambda() const
{
    const QString text = lambdaEdit->text().trimmed();
    if (text.isEmpty() || text.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    bool ok = false;
    double v = QLocale().toDouble(text, &ok);
    // The user's locale goes first, so "0,5" is read where the comma is the decimal sign; the C
    // locale is tried only if that fails.
    if (!ok)
        v = QLocale::c().toDouble(text, &ok);
    if (!ok)
        throw core::BadSmoothingParameter("the smoothing spline's lambda \"" + text.toStdString() +
                                          "\" is neither \"auto\" nor a number.");
    return v;
}

void SmootherControls::showLambda(double used)
{
    // Three significant digits suit the narrow label; the tooltip carries fifteen.
    lambdaValue->setText(QStringLiteral("=") + QLocale().toString(used, 'g', 3));
    lambdaValue->setToolTip(QStringLiteral("λ = ") + QLocale().toString(used, 'g', 15));
}

void SmootherControls::setEnabled(bool enabled)
{
    smoothingSpline->setEnabled(enabled);
    savgol->setEnabled(enabled);
    const bool spline = enabled && smoothingSpline->isChecked();
    const bool sg = enabled && savgol->isChecked();
    lambdaEdit->setEnabled(spline);
    lambdaLabel->setEnabled(spline);
    window->setEnabled(sg);
    order->setEnabled(sg);
    windowLabel->setEnabled(sg);
    orderLabel->setEnabled(sg);
}

// The lambda is recorded as typed, without being parsed; for Savitzky-Golay the window comes first
// and the order second, as restore expects.
io::SmoothingParameters SmootherControls::parameters(io::Smoothing s) const
{
    if (s == io::Smoothing::SmoothingSpline) {
        const QString text = lambdaEdit->text().trimmed();
        return {text.isEmpty() ? QStringLiteral("auto") : text, QString()};
    }
    if (s == io::Smoothing::Savgol)
        return {QString::number(window->value()), QString::number(order->value())};
    return {};
}

void SmootherControls::restore(io::Smoothing s, const io::SmoothingParameters& p)
{
    if (s == io::Smoothing::SmoothingSpline) {
        smoothingSpline->setChecked(true);
        lambdaEdit->setText(p.first.isEmpty() ? QStringLiteral("auto") : p.first);
    } else if (s == io::Smoothing::Savgol) {
        savgol->setChecked(true);
        bool ok = false;
        // A text that is not an integer leaves the spin box as it was, and setValue brings a
        // number outside the range to the nearest limit.
        if (const int w = p.first.toInt(&ok); ok)
            window->setValue(w);
        if (const int o = p.second.toInt(&ok); ok)
            order->setValue(o);
    }
}
