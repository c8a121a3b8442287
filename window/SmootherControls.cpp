#include "window/SmootherControls.h"

#include "window/Controls.h"

#include "core/numbers.h"
#include "core/smoothers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>

using namespace controls;
using Kind = core::SmootherParameter::Kind;

namespace {

QString fromView(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A spin box of a whole-number parameter.
QSpinBox* spin(QGroupBox* g, const QString& name, const core::SmootherParameter& p, int x, int y, int w)
{
    auto* box = place(new QSpinBox(g), name, x, y, w, 19);
    box->setRange(p.min, p.max);
    box->setSingleStep(p.kind == Kind::Window ? 2 : 1);
    box->setValue(p.byDefault);
    return box;
}

// Places the in-group controls of m's parameters on the row below its radio
// button at y; returns the height of that row (0: none).
int parameterRow(SmootherControls& c, QGroupBox* g, const core::Smoother& m, int y, const QString& n)
{
    int height = 0;
    for (const core::SmootherParameter& p : m.parameters) {
        switch (p.kind) {
        case Kind::Degree:
            break;  // the view's own up-down
        case Kind::Lambda:
            c.lambdaLabel = label(g, "LambdaLabel" + n, fromView(p.symbol), 26, y + 21, 10);
            c.lambdaEdit = place(new QLineEdit(QStringLiteral("auto"), g), "LambdaEdit" + n, 38, y + 19, 40, 19);
            c.lambdaEdit->setToolTip(QStringLiteral("auto, or a positive number"));
            c.lambdaValue = label(g, "LambdaValue" + n, QString(), 80, y + 21, 47);
            setLabelColour(c.lambdaValue, kGreyText);
            height = 21;
            break;
        case Kind::Window:
            c.windowLabel = label(g, "WindowLabel" + n, fromView(p.symbol), 26, y + 21, 10);
            c.window = spin(g, "WindowSpin" + n, p, 38, y + 19, 44);
            height = 21;
            break;
        case Kind::Order:
            c.orderLabel = label(g, "OrderLabel" + n, fromView(p.symbol), 86, y + 21, 8);
            c.order = spin(g, "OrderSpin" + n, p, 96, y + 19, 30);
            height = 21;
            break;
        }
    }
    return height;
}

}  // namespace

SmootherControls SmootherControls::build(QGroupBox* g, const RadioNames& names, int k)
{
    const QString n = QString::number(k);
    SmootherControls c;
    int y = kFirstY;
    bool first = true;
    for (const core::Smoother& m : core::smootherList()) {
        const char* name = names[static_cast<std::size_t>(m.method)];
        if (!name)
            continue;
        QRadioButton* r = controls::radio(g, QString::fromLatin1(name), fromView(m.caption), kRadioX, y, first);
        // As wide as the group lets it be: the Russian captions are long.
        r->resize(g->width() - kRadioX - 2, r->height());
        // The whole name, where the button's caption is shortened.
        r->setToolTip(r->text());
        c.radios[static_cast<std::size_t>(m.method)] = r;
        first = false;
        y += 19 + parameterRow(c, g, m, y, n);
    }
    c.setEnabled(true);
    for (QRadioButton* r : c.radios)
        if (r)
            QObject::connect(r, &QRadioButton::toggled, g, [c, r]() mutable { c.setEnabled(r->isEnabled()); });
    return c;
}

core::Method SmootherControls::chosen() const
{
    std::optional<core::Method> firstOffered;
    for (const core::Smoother& m : core::smootherList()) {
        if (QRadioButton* r = radio(m.method)) {
            if (r->isChecked())
                return m.method;
            if (!firstOffered)
                firstOffered = m.method;
        }
    }
    return firstOffered.value_or(core::Method::None);
}

void SmootherControls::choose(core::Method m)
{
    if (QRadioButton* r = radio(m))
        r->setChecked(true);
}

core::SmootherSettings SmootherControls::settings(int degree) const
{
    core::SmootherSettings s;
    s.degree = degree;
    const core::Method m = chosen();
    if (m == core::Method::SmoothingSpline)
        s.lambda = lambda();
    if (window)
        s.window = window->value();
    if (order)
        s.order = order->value();
    return s;
}

std::optional<double> SmootherControls::lambda() const
{
    const QString text = lambdaEdit->text().trimmed();
    if (text.isEmpty() || text.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    // Read as every number of the toolset, whatever the locale: a project
    // keeps the text as typed and may be opened under another one.
    const std::optional<double> v = core::parseNumber(text.toStdString());
    if (!v)
        throw core::BadSmoothingParameter("the smoothing spline's lambda \"" + text.toStdString() +
                                          "\" is neither \"auto\" nor a number.");
    return *v;
}

void SmootherControls::showLambda(double used)
{
    lambdaValue->setText(QStringLiteral("=") + QLocale().toString(used, 'g', 3));
    lambdaValue->setToolTip(QStringLiteral("λ = ") + QLocale().toString(used, 'g', 15));
}

void SmootherControls::setEnabled(bool enabled)
{
    for (QRadioButton* r : radios)
        if (r)
            r->setEnabled(enabled);
    const core::Method m = chosen();
    const bool spline = enabled && m == core::Method::SmoothingSpline;
    const bool sg = enabled && m == core::Method::Savgol;
    for (QWidget* w : std::initializer_list<QWidget*>{lambdaEdit, lambdaLabel})
        if (w)
            w->setEnabled(spline);
    for (QWidget* w : std::initializer_list<QWidget*>{window, order, windowLabel, orderLabel})
        if (w)
            w->setEnabled(sg);
}

io::SmoothingParameters SmootherControls::parameters(core::Method m) const
{
    if (m == core::Method::SmoothingSpline) {
        const QString text = lambdaEdit->text().trimmed();
        return {text.isEmpty() ? QStringLiteral("auto") : text, QString()};
    }
    if (m == core::Method::Savgol)
        return {QString::number(window->value()), QString::number(order->value())};
    return {};
}

void SmootherControls::restore(core::Method m, const io::SmoothingParameters& p)
{
    choose(m);
    if (m == core::Method::SmoothingSpline) {
        lambdaEdit->setText(p.first.isEmpty() ? QStringLiteral("auto") : p.first);
    } else if (m == core::Method::Savgol) {
        // Read as a project's whole numbers are (and checked when it opens).
        if (const std::optional<int> w = core::parseInteger(p.first.toStdString()))
            window->setValue(*w);
        if (const std::optional<int> o = core::parseInteger(p.second.toStdString()))
            order->setValue(*o);
    }
}
