#include "window/Controls.h"

#include <QAction>

namespace controls {

QColor designColour(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void setLabelColour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h)
{
    return place(new QLabel(text, parent), name, x, y, w, h);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h)
{
    return place(new QPushButton(text, parent), name, x, y, w, h);
}

QRadioButton* radio(QWidget* parent, const QString& name, const QString& text, int x, int y, bool checked)
{
    auto* r = place(new QRadioButton(text, parent), name, x, y, 110, 17);
    r->setChecked(checked);
    return r;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& text, int x, int y, int w)
{
    return place(new QCheckBox(text, parent), name, x, y, w, 17);
}

QComboBox* combo(QWidget* parent, const QString& name, int x, int y, int w, bool editable)
{
    auto* c = place(new QComboBox(parent), name, x, y, w, 22);
    c->setEditable(editable);
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QSlider* trackBar(QWidget* parent, const QString& name, int x, int y, int w, bool ticks)
{
    auto* t = place(new QSlider(Qt::Horizontal, parent), name, x, y, w, 24);
    t->setRange(1, 100);
    t->setValue(50);
    t->setTickPosition(ticks ? QSlider::TicksBelow : QSlider::NoTicks);
    t->setTickInterval(10);
    return t;
}

QProgressBar* progressBar(QWidget* parent, const QString& name, int x, int y, int w)
{
    auto* p = place(new QProgressBar(parent), name, x, y, w, 14);
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    return p;
}

UpDown* upDown(QWidget* parent, const QString& name, int x, int y, bool enabled)
{
    auto* u = new UpDown(name, parent);
    u->setGeometry(x, y, 17, 24);
    u->setRange(1, 10);
    u->setPosition(7);
    u->setEnabled(enabled);
    return u;
}

QGroupBox* group(QWidget* parent, const QString& name, const QString& title, int x, int y, int w, int h)
{
    return place(new QGroupBox(title, parent), name, x, y, w, h);
}

std::optional<int> chosenColumn(QComboBox* list, lang::ColumnList which, int chart, lang::Language language,
                                QWidget* messageParent)
{
    const int index = list->currentIndex();
    const QString text = list->currentText();
    if (index >= 0 && list->itemText(index) == text)
        return index;
    if (index < 0 && text.isEmpty())
        return -1;
    // Typed text: the column whose header it is.
    const int typed = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (typed >= 0) {
        list->setCurrentIndex(typed);
        return typed;
    }
    ui::showMessage(messageParent, lang::pickColumnText(language, which, chart, text));
    return std::nullopt;
}

void execute(QAction* action)
{
    if (action && action->isEnabled())
        action->trigger();
}

void bindButton(QPushButton* button, QAction* action)
{
    auto sync = [button, action]() {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, action, [action]() { execute(action); });
}

}  // namespace controls
