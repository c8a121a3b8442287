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
#include <QVariant>

#include <algorithm>
#include <cmath>

using namespace controls;
using Kind = core::SmootherParameter::Kind;

namespace {

QString fromView(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The radio buttons' design names in the four views' groups, by method; a
// method (or a view) added to its list gets a name made of the group's number
// and the method's word.
constexpr const char* kRadioNames[4][5] = {
    {"RadioButton3", "RadioButton1", "RadioButton2", "RadioButton11", "RadioButton12"},
    {nullptr, "RadioButton4", "RadioButton5", "RadioButton13", "RadioButton14"},
    {nullptr, "RadioButton6", "RadioButton7", "RadioButton15", "RadioButton16"},
    {"RadioButton8", "RadioButton9", "RadioButton10", "RadioButton17", "RadioButton18"},
};

// The names of a parameter's controls: "WindowSpin1", "WindowLabel1", ...
const char* stem(core::SmootherParameter::Kind kind)
{
    switch (kind) {
    case Kind::Lambda: return "Lambda";
    case Kind::Window: return "Window";
    case Kind::Order: return "Order";
    case Kind::Degree: break;
    }
    return "Degree";
}

// The window spin box's marks: set by the user or a project (no more
// proposals), being set by a proposal, and the column length proposed for.
const char* const kChosen = "windowChosen";
const char* const kProposing = "windowProposing";
const char* const kProposedFor = "windowProposedFor";
// The lambdas a readout shows, kept on it to say them again in another language.
const char* const kShown = "lambdasShown";

// The height of the row of m's parameters below its radio button (0: none);
// with several columns the lambdas used go on lines of their own below it.
int parameterRowHeight(const core::Smoother& m, int columns = 1)
{
    int height = 0;
    for (const core::SmootherParameter& p : m.parameters) {
        if (p.kind != Kind::Degree)
            height = 21;
        if (p.kind == Kind::Lambda && columns > 1)
            return 21 + SmootherControls::kLambdaLineHeight * columns;
    }
    return height;
}

// Places the in-group controls of m's parameters on the row below its radio
// button at y, from x 26 on; with several columns, the lambdas used below.
void parameterRow(SmootherControls& c, QGroupBox* g, const core::Smoother& m, int y, int k, int columns)
{
    int x = 26;
    for (const core::SmootherParameter& p : m.parameters) {
        if (p.kind == Kind::Degree)
            continue;  // the view's own up-down
        // The first parameter of its kind in the group has the plain name.
        QString suffix = QString::number(k);
        for (const SmootherControls::Parameter& other : c.parameterControls)
            if (other.parameter->kind == p.kind)
                suffix = QString::number(k) + QLatin1Char('_') + fromView(m.word);
        SmootherControls::Parameter pc{m.method, &p};
        const QString name = QString::fromLatin1(stem(p.kind));
        pc.label = label(g, name + "Label" + suffix, fromView(p.symbol), x, y + 21, p.kind == Kind::Order ? 8 : 10);
        x += p.kind == Kind::Order ? 10 : 12;
        if (p.kind == Kind::Lambda) {
            pc.edit = place(new QLineEdit(QStringLiteral("auto"), g), name + "Edit" + suffix, x, y + 19, 40, 19);
            pc.edit->setToolTip(QStringLiteral("auto, or a positive number"));
            if (columns > 1) {
                pc.value = label(g, name + "Value" + suffix, QString(), 26, y + 40, g->width() - 28,
                                 SmootherControls::kLambdaLineHeight * columns);
                pc.value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            } else {
                pc.value = label(g, name + "Value" + suffix, QString(), x + 42, y + 21, 47);
            }
            setLabelColour(pc.value, kGreyText);
            x += 42 + 47;
        } else {
            const int w = p.kind == Kind::Window ? 44 : 30;
            pc.spin = place(new QSpinBox(g), name + "Spin" + suffix, x, y + 19, w, 19);
            pc.spin->setRange(p.min, p.max);
            pc.spin->setSingleStep(p.kind == Kind::Window ? 2 : 1);
            pc.spin->setValue(p.byDefault);
            if (p.kind == Kind::Window)
                // A value set by anything but a proposal is the user's.
                QObject::connect(pc.spin, &QSpinBox::valueChanged, pc.spin, [box = pc.spin] {
                    if (!box->property(kProposing).toBool())
                        box->setProperty(kChosen, true);
                });
            x += w + 4;
        }
        c.parameterControls.push_back(pc);
    }
}

}  // namespace

namespace {

int groupNumber(ViewId view)
{
    return static_cast<int>(view) + 1;
}

}  // namespace

QString SmootherControls::radioName(ViewId view, core::Method m)
{
    const auto v = static_cast<std::size_t>(view);
    const auto i = static_cast<std::size_t>(m);
    if (v < std::size(kRadioNames) && i < std::size(kRadioNames[0]) && kRadioNames[v][i])
        return QString::fromLatin1(kRadioNames[v][i]);
    return QStringLiteral("SmootherRadio%1_").arg(groupNumber(view)) + fromView(core::smoother(m).word);
}

bool SmootherControls::offers(ViewId view, core::Method m)
{
    return viewInfo(view).offersNone ? true : core::smoother(m).inPortraits;
}

int SmootherControls::extraHeight()
{
    int height = 0;
    for (const core::Smoother& m : core::smootherList())
        if (m.method > core::Method::Spline)
            height += 19 + parameterRowHeight(m);
    return height;
}

int SmootherControls::extraHeight(ViewId view)
{
    int height = 0;
    for (const core::Smoother& m : core::smootherList())
        if (m.method > core::Method::Spline && offers(view, m.method))
            height += 19 + parameterRowHeight(m, viewInfo(view).columns);
    return height;
}

SmootherControls SmootherControls::build(QGroupBox* g, ViewId view)
{
    const int k = groupNumber(view);
    SmootherControls c;
    int y = kFirstY;
    bool first = true;
    for (const core::Smoother& m : core::smootherList()) {
        if (!offers(view, m.method))
            continue;
        QRadioButton* r = controls::radio(g, radioName(view, m.method), fromView(m.caption), kRadioX, y, first);
        // As wide as the group lets it be: the Russian captions are long.
        r->resize(g->width() - kRadioX - 2, r->height());
        // The whole name, where the button's caption is shortened.
        r->setToolTip(r->text());
        c.radios[static_cast<std::size_t>(m.method)] = r;
        first = false;
        parameterRow(c, g, m, y, k, viewInfo(view).columns);
        y += 19 + parameterRowHeight(m, viewInfo(view).columns);
    }
    // The first controls of each kind by their names.
    for (const Parameter& p : c.parameterControls) {
        if (p.edit && !c.lambdaEdit) {
            c.lambdaLabel = p.label;
            c.lambdaEdit = p.edit;
            c.lambdaValue = p.value;
        } else if (p.parameter->kind == Kind::Window && !c.window) {
            c.windowLabel = p.label;
            c.window = p.spin;
        } else if (p.parameter->kind == Kind::Order && !c.order) {
            c.orderLabel = p.label;
            c.order = p.spin;
        }
    }
    c.setEnabled(true);
    for (QRadioButton* r : c.radios)
        if (r)
            QObject::connect(r, &QRadioButton::toggled, g, [c, r]() mutable { c.setEnabled(r->isEnabled()); });
    // Another order proposes its window for the same column.
    if (c.window && c.order)
        QObject::connect(c.order, &QSpinBox::valueChanged, c.window, [c]() mutable {
            const QVariant n = c.window->property(kProposedFor);
            if (n.isValid())
                c.proposeWindow(n.toULongLong());
        });
    return c;
}

std::vector<const SmootherControls::Parameter*> SmootherControls::of(core::Method m) const
{
    std::vector<const Parameter*> own;
    for (const Parameter& p : parameterControls)
        if (p.method == m)
            own.push_back(&p);
    return own;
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
    for (const Parameter* p : of(chosen())) {
        if (p->edit)
            s.lambda = lambda();
        else
            s.*p->parameter->field = p->spin->value();
    }
    return s;
}

std::optional<double> SmootherControls::lambda() const
{
    const QString text = lambdaEdit->text().trimmed();
    if (text.isEmpty() || lang::isAutoLambda(text))
        return std::nullopt;
    // Read as every number of the toolset, whatever the locale: a project
    // keeps the text as typed and may be opened under another one.
    const std::optional<double> v = core::parseNumber(text.toStdString());
    if (!v)
        throw core::BadSmoothingParameter("the smoothing spline's lambda \"" + text.toStdString() +
                                          "\" is neither \"auto\" nor a number.");
    return *v;
}

QString SmootherControls::lambdaText(double lambda)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const double size = std::fabs(lambda);
    int digits = 3;
    if (size >= 1000 && size < 1e7)
        digits = static_cast<int>(std::floor(std::log10(size))) + 1;  // written out whole
    return locale.toString(lambda, 'g', digits);
}

void SmootherControls::showLambdas(const QList<LambdaShown>& shown, lang::Language language)
{
    QVariantList kept;
    for (const LambdaShown& l : shown)
        kept << QVariantMap{{"column", l.column},
                            {"header", l.header},
                            {"lambda", l.lambda},
                            {"followsSteps", l.choice.followsSteps},
                            {"step", l.choice.step},
                            {"gcvLambda", l.choice.gcvLambda}};
    lambdaValue->setProperty(kShown, kept);
    sayLambdas(lambdaValue, language);
}

void SmootherControls::sayLambdas(QLabel* lambdaValue, lang::Language language)
{
    const QVariantList kept = lambdaValue->property(kShown).toList();
    if (kept.isEmpty())
        return;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QStringList lines, hints, notes;
    for (const QVariant& v : kept) {
        const QVariantMap l = v.toMap();
        const QString column = l.value("column").toString();
        const QString header = l.value("header").toString();
        const double lambda = l.value("lambda").toDouble();
        const bool followsSteps = l.value("followsSteps").toBool();
        const QString mark = followsSteps ? QStringLiteral("*") : QString();
        lines << (column.isEmpty() ? QString() : column + QStringLiteral(": λ")) + QStringLiteral("=")
                     + lambdaText(lambda) + mark;
        QString hint = QStringLiteral("λ = ") + locale.toString(lambda, 'g', 15);
        if (!column.isEmpty())
            hint = column + (header.isEmpty() ? QString() : QStringLiteral(" (") + header + QLatin1Char(')'))
                   + QStringLiteral(": ") + hint;
        hints << hint + mark;
        if (followsSteps)
            notes << (column.isEmpty() ? QString() : column + QStringLiteral(": "))
                         + lang::quantisedColumnNote(language, locale.toString(l.value("step").toDouble(), 'g', 6),
                                                     lambdaText(l.value("gcvLambda").toDouble()));
    }
    lambdaValue->setText(lines.join(QLatin1Char('\n')));
    QString tip = hints.join(QLatin1Char('\n'));
    if (!notes.isEmpty())
        tip += QStringLiteral("\n\n* ") + notes.join(QStringLiteral("\n* "));
    lambdaValue->setToolTip(tip);
}

void SmootherControls::proposeWindow(std::size_t n)
{
    if (!window)
        return;
    window->setProperty(kProposedFor, QVariant::fromValue<qulonglong>(n));
    if (windowChosen())
        return;
    const int proposed = core::savgolProposedWindow(n, order ? order->value() : 3);
    if (proposed <= 0)
        return;
    window->setProperty(kProposing, true);
    window->setValue(std::clamp(proposed, window->minimum(), window->maximum()));
    window->setProperty(kProposing, false);
}

bool SmootherControls::windowChosen() const
{
    return window && window->property(kChosen).toBool();
}

void SmootherControls::setEnabled(bool enabled)
{
    for (QRadioButton* r : radios)
        if (r)
            r->setEnabled(enabled);
    const core::Method m = chosen();
    for (const Parameter& p : parameterControls) {
        const bool on = enabled && p.method == m;
        for (QWidget* w : std::initializer_list<QWidget*>{p.label, p.spin, p.edit})
            if (w)
                w->setEnabled(on);
    }
}

io::SmoothingParameters SmootherControls::parameters(core::Method m) const
{
    // As the project records them: the lambda as typed, the whole numbers.
    QStringList texts;
    for (const Parameter* p : of(m)) {
        if (p->edit) {
            const QString text = p->edit->text().trimmed();
            texts << (text.isEmpty() || lang::isAutoLambda(text) ? QStringLiteral("auto") : text);
        } else {
            texts << QString::number(p->spin->value());
        }
    }
    return {texts.value(0), texts.value(1)};
}

void SmootherControls::restore(core::Method m, const io::SmoothingParameters& parameters)
{
    choose(m);
    const std::vector<const Parameter*> own = of(m);
    for (std::size_t i = 0; i < own.size() && i < 2; ++i) {
        const QString& text = i == 0 ? parameters.first : parameters.second;
        if (own[i]->edit) {
            // "auto" in the interface's language.
            const QString word = own[i]->edit->property(kAutoWord).toString();
            own[i]->edit->setText(text.isEmpty() || lang::isAutoLambda(text)
                                      ? (word.isEmpty() ? QStringLiteral("auto") : word)
                                      : text);
        } else {
            // The project's window stays, whatever the columns propose.
            if (own[i]->parameter->kind == Kind::Window)
                own[i]->spin->setProperty(kChosen, true);
            // Read as a project's whole numbers are (and checked when it opens).
            if (const std::optional<int> v = core::parseInteger(text.toStdString()))
                own[i]->spin->setValue(*v);
        }
    }
}
