#include "window/AxesControls.h"

#include "window/Controls.h"

#include "core/numbers.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace controls;

AxesControls AxesControls::build(QWidget* parent, int k, int x, int y)
{
    AxesControls a;
    const QString n = QString::number(k);
    a.group = controls::group(parent, QStringLiteral("AxesGroup") + n, QStringLiteral("Axes"), x, y, 129, kHeight);
    a.normalised = controls::radio(a.group, QStringLiteral("NormalisedRadio") + n, QStringLiteral("Normalised"), 8, 17, true);
    a.normalised->resize(117, 17);
    a.inUnits = controls::radio(a.group, QStringLiteral("UnitsRadio") + n, QStringLiteral("In units"), 8, 36);
    a.inUnits->resize(117, 17);
    a.limits = controls::button(a.group, QStringLiteral("LimitsButton") + n, QStringLiteral("Limits..."), 8, 56, 113, 21);
    a.limits->setEnabled(false);
    return a;
}

bool AxesControls::unitsChosen() const
{
    return inUnits && inUnits->isChecked();
}

void AxesControls::choose(bool units)
{
    if (!group)
        return;
    (units ? inUnits : normalised)->setChecked(true);
    limits->setEnabled(units && group->isEnabled());
}

void AxesControls::setEnabled(bool enabled)
{
    if (!group)
        return;
    group->setEnabled(enabled);
    limits->setEnabled(enabled && unitsChosen());
}

void AxesControls::moveTo(int y)
{
    if (group)
        group->move(group->x(), y);
}

LimitsHook& limitsHook()
{
    static LimitsHook hook;
    return hook;
}

namespace {

QString numberText(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 15) : QString();
}

// An empty field is automatic; anything else must be a number.
bool readField(QLineEdit* edit, std::optional<double>& into)
{
    const QString t = edit->text().trimmed();
    if (t.isEmpty()) {
        into.reset();
        return true;
    }
    into = core::parseNumber(t.toStdString());
    return into.has_value();
}

}  // namespace

std::optional<units::Limits> askLimits(QWidget* parent, const units::Limits& current, const QString& xTitle,
                                       const QString& yTitle, const LimitsWords& words)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("LimitsDialog"));
    dialog.setWindowTitle(words.title);
    auto* grid = new QGridLayout(&dialog);
    auto edit = [&](const char* name, const std::optional<double>& v) {
        auto* e = new QLineEdit(numberText(v), &dialog);
        e->setObjectName(QString::fromLatin1(name));
        e->setPlaceholderText(words.automatic);
        return e;
    };
    QLineEdit* xFrom = edit("XFromEdit", current.xFrom);
    QLineEdit* xTo = edit("XToEdit", current.xTo);
    QLineEdit* yFrom = edit("YFromEdit", current.yFrom);
    QLineEdit* yTo = edit("YToEdit", current.yTo);
    grid->addWidget(new QLabel(words.from, &dialog), 0, 1);
    grid->addWidget(new QLabel(words.to, &dialog), 0, 2);
    grid->addWidget(new QLabel(xTitle, &dialog), 1, 0);
    grid->addWidget(xFrom, 1, 1);
    grid->addWidget(xTo, 1, 2);
    grid->addWidget(new QLabel(yTitle, &dialog), 2, 0);
    grid->addWidget(yFrom, 2, 1);
    grid->addWidget(yTo, 2, 2);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName(QStringLiteral("LimitsProblem"));
    grid->addWidget(problem, 3, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    grid->addWidget(buttons, 4, 0, 1, 3);
    units::Limits typed;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (readField(xFrom, typed.xFrom) && readField(xTo, typed.xTo) && readField(yFrom, typed.yFrom) &&
            readField(yTo, typed.yTo))
            dialog.accept();
        else
            problem->setText(words.notANumber);
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const bool ok = limitsHook() ? limitsHook()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return std::nullopt;
    // A hook that accepts without the OK button's check: read the fields now.
    if (!(readField(xFrom, typed.xFrom) && readField(xTo, typed.xTo) && readField(yFrom, typed.yFrom) &&
          readField(yTo, typed.yTo)))
        return std::nullopt;
    return typed;
}
