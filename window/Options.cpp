#include "window/Options.h"

#include "window/UiFont.h"

#include "window/Languages.h"
#include "charts/readout.h"
#include "io/settings.h"
#include "widgets/errorhandler.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <cmath>
#include <cstdint>
#include <utility>


namespace {

// Selects or deselects a radio button. Deselecting the selected button of a
// pair leaves neither selected, which the stored settings can ask for.
void setSelected(QRadioButton* button, bool on)
{
    if (button->isChecked() == on)
        return;
    if (on) {
        button->setChecked(true);
    } else {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

QGroupBox* frame(QWidget* parent, const char* name, const QString& title, int x, int y, int w, int h)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    box->setGeometry(x, y, w, h);
    return box;
}

template <class Button>
Button* button(QWidget* parent, const char* name, const QString& text, int top)
{
    auto* b = new Button(text, parent);
    b->setObjectName(name);
    b->setGeometry(6, top, parent->width() - 8, 17);
    return b;
}

// Line pen width of a chart's curves for the "Thin" and "Fat" line types.
constexpr int kThin = 1;
constexpr int kFat = 2;

}  // namespace

TForm4::TForm4(QWidget* parent) : QDialog(parent)
{
    setObjectName("Form4");
    setWindowTitle("Options");
    // The system menu's border: its close box, and a minimize box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(405, 219);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(227, 242, 251));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(ui::interfaceFont());

    // Four groups of two frames; in each group the left frame and the right one.
    GroupBox8 = frame(this, "GroupBox8", "General", 8, 8, 201, 82);
    GroupBox3 = frame(GroupBox8, "GroupBox3", "Language", 5, 14, 88, 62);
    RadioButton3 = button<QRadioButton>(GroupBox3, "RadioButton3", "English", 16);
    RadioButton4 = button<QRadioButton>(GroupBox3, "RadioButton4", "Russian", 39);
    GroupBox7 = frame(GroupBox8, "GroupBox7", "Menu", 96, 14, 100, 62);
    CheckBox3 = button<QCheckBox>(GroupBox7, "CheckBox3", "Hide Toolbar", 16);

    GroupBox4 = frame(this, "GroupBox4", "Graph", 215, 8, 175, 81);
    GroupBox1 = frame(GroupBox4, "GroupBox1", "Visual", 6, 14, 80, 62);
    CheckBox2 = button<QCheckBox>(GroupBox1, "CheckBox2", "Legend", 16);
    CheckBox1 = button<QCheckBox>(GroupBox1, "CheckBox1", "3D", 39);
    GroupBox2 = frame(GroupBox4, "GroupBox2", "Line type", 89, 14, 80, 62);
    RadioButton1 = button<QRadioButton>(GroupBox2, "RadioButton1", "Thin", 16);
    RadioButton2 = button<QRadioButton>(GroupBox2, "RadioButton2", "Fat", 39);

    GroupBox5 = frame(this, "GroupBox5", "Phase portrait", 8, 96, 175, 81);
    GroupBox9 = frame(GroupBox5, "GroupBox9", "Visual", 6, 14, 80, 62);
    CheckBox4 = button<QCheckBox>(GroupBox9, "CheckBox4", "Legend", 16);
    GroupBox6 = frame(GroupBox5, "GroupBox6", "Line type", 89, 14, 80, 62);
    RadioButton5 = button<QRadioButton>(GroupBox6, "RadioButton5", "Thin", 16);
    RadioButton6 = button<QRadioButton>(GroupBox6, "RadioButton6", "Fat", 39);

    GroupBox10 = frame(this, "GroupBox10", "Pseudo-phase portrait", 189, 96, 175, 81);
    GroupBox12 = frame(GroupBox10, "GroupBox12", "Visual", 6, 14, 80, 62);
    CheckBox5 = button<QCheckBox>(GroupBox12, "CheckBox5", "Legend", 16);
    GroupBox11 = frame(GroupBox10, "GroupBox11", "Line type", 89, 14, 80, 62);
    RadioButton7 = button<QRadioButton>(GroupBox11, "RadioButton7", "Thin", 16);
    RadioButton8 = button<QRadioButton>(GroupBox11, "RadioButton8", "Fat", 39);

    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(316, 186, 74, 25);
    Button1->setDefault(true);

    // The sampling rate, beside OK: the time of sample i is i / rate seconds.
    SamplesPerSecondLabel = new QLabel("Samples per second:", this);
    SamplesPerSecondLabel->setObjectName("SamplesPerSecondLabel");
    SamplesPerSecondLabel->setGeometry(8, 190, 130, 17);
    SamplesPerSecondEdit = new QLineEdit(readout::formatSamplesPerSecond(samplesPerSecond_), this);
    SamplesPerSecondEdit->setObjectName("SamplesPerSecondEdit");
    SamplesPerSecondEdit->setGeometry(140, 188, 64, 21);

    // Design states: as the main window is designed.
    RadioButton3->setChecked(true);
    CheckBox2->setChecked(true);
    RadioButton1->setChecked(true);
    RadioButton5->setChecked(true);
    RadioButton7->setChecked(true);

    // A check box acts on every change of its state, by the user or by the
    // program; a radio button each time it becomes selected. An error of a
    // handler (the store at a language switch) is shown by the general error
    // message and goes no further than the handler.
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    const std::pair<QCheckBox*, void (TForm4::*)()> boxes[] = {
        {CheckBox1, &TForm4::CheckBox1Click}, {CheckBox2, &TForm4::CheckBox2Click},
        {CheckBox3, &TForm4::CheckBox3Click}, {CheckBox4, &TForm4::CheckBox4Click},
        {CheckBox5, &TForm4::CheckBox5Click}};
    // (Named copies: clang 14 cannot capture a structured binding.)
    for (const auto& [box, boxHandler] : boxes)
        connect(box, &QCheckBox::toggled, this,
                ui::guard(this, [this, handler = boxHandler](bool) { (this->*handler)(); }));
    const std::pair<QRadioButton*, void (TForm4::*)()> radios[] = {
        {RadioButton1, &TForm4::RadioButton1Click}, {RadioButton2, &TForm4::RadioButton2Click},
        {RadioButton3, &TForm4::RadioButton3Click}, {RadioButton4, &TForm4::RadioButton4Click},
        {RadioButton5, &TForm4::RadioButton5Click}, {RadioButton6, &TForm4::RadioButton6Click},
        {RadioButton7, &TForm4::RadioButton7Click}, {RadioButton8, &TForm4::RadioButton8Click}};
    for (const auto& [radio, radioHandler] : radios)
        connect(radio, &QRadioButton::toggled, this, ui::guard(this, [this, handler = radioHandler](bool on) {
                    if (on)
                        (this->*handler)();
                }));
    connect(SamplesPerSecondEdit, &QLineEdit::editingFinished, this,
            ui::guard(this, [this]() { SamplesPerSecondEditExit(); }));

    // The window the options act on, told of its dialog.
    host_ = dynamic_cast<OptionsHost*>(parent);
    if (host_)
        host_->attachOptions(this);
}

void TForm4::Button1Click()
{
    accept();
}

// --- effects on the main window ---------------------------------------------
// The dialog acts on the main window that owns it.

void TForm4::CheckBox1Click()
{
    if (OptionsHost* m = host())
        m->setChart3D(!m->chart3D());
}

void TForm4::CheckBox2Click()
{
    if (OptionsHost* m = host())
        m->setLegendVisible(ViewId::Graph, !m->legendVisible(ViewId::Graph));
}

void TForm4::CheckBox3Click()
{
    if (OptionsHost* m = host())
        m->setToolBarHidden(!m->toolBarHidden());
}

void TForm4::CheckBox4Click()
{
    if (OptionsHost* m = host())
        m->setLegendVisible(ViewId::Phase, !m->legendVisible(ViewId::Phase));
}

void TForm4::CheckBox5Click()
{
    if (OptionsHost* m = host())
        m->setLegendVisible(ViewId::PseudoPhase, !m->legendVisible(ViewId::PseudoPhase));
}

void TForm4::RadioButton1Click()
{
    if (OptionsHost* m = host())
        m->setLineWidth(ViewId::Graph, kThin);
}

void TForm4::RadioButton2Click()
{
    if (OptionsHost* m = host())
        m->setLineWidth(ViewId::Graph, kFat);
}

void TForm4::RadioButton5Click()
{
    if (OptionsHost* m = host())
        m->setLineWidth(ViewId::Phase, kThin);
}

void TForm4::RadioButton6Click()
{
    if (OptionsHost* m = host())
        m->setLineWidth(ViewId::Phase, kFat);
}

void TForm4::RadioButton7Click()
{
    if (OptionsHost* m = host())
        m->setLineWidth(ViewId::PseudoPhase, kThin);
}

void TForm4::RadioButton8Click()
{
    if (OptionsHost* m = host())
        m->setLineWidth(ViewId::PseudoPhase, kFat);
}

void TForm4::setSamplesPerSecond(double rate)
{
    if (!(rate > 0))
        return;
    samplesPerSecond_ = rate;
    SamplesPerSecondEdit->setText(readout::formatSamplesPerSecond(rate));
    SamplesPerSecondEdit->setModified(false);
    if (OptionsHost* m = host())
        m->setSamplesPerSecond(rate);
}

void TForm4::SamplesPerSecondEditExit()
{
    // The message box takes the focus, which would end the editing again.
    if (checkingRate_)
        return;
    const std::optional<double> rate = readout::parseSamplesPerSecond(SamplesPerSecondEdit->text());
    if (rate) {
        setSamplesPerSecond(*rate);
        return;
    }
    checkingRate_ = true;
    const QString typed = SamplesPerSecondEdit->text();
    SamplesPerSecondEdit->setText(readout::formatSamplesPerSecond(samplesPerSecond_));
    const lang::Language language = Lang == QLatin1String("Rus") ? lang::Language::Russian : lang::Language::English;
    ui::showMessage(this, lang::badSamplesPerSecondText(language, typed), ui::MessageKind::Error);
    checkingRate_ = false;
}

// --- stored settings ----------------------------------------------------------

std::vector<TForm4::StoredOption> TForm4::storedOptions() const
{
    // The eleven stored numbers in the order they are read and written. Each
    // "Fat" value is written as the complement of its "Thin" button; the reader
    // asks for the portrait legends as "PPlegend"/"PPPlegend" and the writer
    // stores "PPLegend"/"PPPLegend", one value as names match without case.
    return {
        {"HT", "HT", CheckBox3, CheckBox3, false},
        {"GraphLegend", "GraphLegend", CheckBox2, CheckBox2, false},
        {"Graph3D", "Graph3D", CheckBox1, CheckBox1, false},
        {"PPlegend", "PPLegend", CheckBox4, CheckBox4, false},
        {"PPPlegend", "PPPLegend", CheckBox5, CheckBox5, false},
        {"GraphLineTypeThin", "GraphLineTypeThin", RadioButton1, RadioButton1, false},
        {"GraphLineTypeFat", "GraphLineTypeFat", RadioButton2, RadioButton1, true},
        {"PPLineTypeThin", "PPLineTypeThin", RadioButton5, RadioButton5, false},
        {"PPLineTypeFat", "PPLineTypeFat", RadioButton6, RadioButton5, true},
        {"PPPLineTypeThin", "PPPLineTypeThin", RadioButton7, RadioButton7, false},
        {"PPPLineTypeFat", "PPPLineTypeFat", RadioButton8, RadioButton7, true},
    };
}

bool TForm4::readStoredOptions()
{
    const auto store = settings::Store::open();
    if (!store) {
        RadioButton3->setEnabled(false);
        RadioButton4->setEnabled(false);
        return false;
    }
    Lang = store->readString("Languages");
    // Each control is set as soon as its value is read, so an error stops with
    // the options before it applied and the ones after it untouched.
    for (const StoredOption& option : storedOptions()) {
        const bool on = store->readNumber(option.readName) != 0;
        if (auto* radio = qobject_cast<QRadioButton*>(option.control))
            setSelected(radio, on);
        else
            option.control->setChecked(on);
    }
    rateError_ = readSamplesPerSecond(*store);
    return true;
}

QString TForm4::readSamplesPerSecond(const settings::Store& store)
{
    // Written as text ("2", "0.5"); a 32-bit number is taken too. Missing: 2.
    const QString name = QStringLiteral("SamplesPerSecond");
    std::optional<double> rate;
    QString held;
    if (!store.contains(name)) {
        rate = readout::kDefaultSamplesPerSecond;
    } else if (store.holdsNumber(name)) {
        const auto n = static_cast<std::int32_t>(store.readNumber(name));
        held = QString::number(n);
        if (n > 0)
            rate = n;
    } else {
        held = store.readString(name);
        rate = readout::parseSamplesPerSecond(held);
    }
    setSamplesPerSecond(rate ? *rate : readout::kDefaultSamplesPerSecond);
    if (rate)
        return QString();
    return QStringLiteral("The stored setting \"SamplesPerSecond\" is not a number above 0: it holds \"%1\" (%2); "
                          "2 samples per second are used.")
        .arg(held, store.fileName());
}

void TForm4::storeOptions()
{
    auto store = settings::Store::open();
    if (!store)
        return;
    for (const StoredOption& option : storedOptions())
        store->writeNumber(option.writeName, option.source->isChecked() != option.complement ? 1 : 0);
    // The rate only once it is stored or differs from the default, so a store
    // that never had it is written as before.
    const QString rate = QStringLiteral("SamplesPerSecond");
    if (store->contains(rate) || samplesPerSecond_ != readout::kDefaultSamplesPerSecond) {
        const double whole = std::floor(samplesPerSecond_);
        if (store->holdsNumber(rate) && whole == samplesPerSecond_ && whole <= 2147483647.0)
            store->writeNumber(rate, static_cast<std::uint32_t>(whole));
        else
            store->writeString(rate, readout::formatSamplesPerSecond(samplesPerSecond_));
    }
    store->save();
}

void TForm4::storeLanguage(const QString& code)
{
    auto store = settings::Store::open();
    if (!store)
        return;
    store->writeString("Languages", code);
    store->save();
}

void TForm4::rulang()
{
    if (!readStoredOptions())
        return;
    if (Lang == QLatin1String("Rus")) {
        applyLanguage(true);
        RadioButton4->setChecked(true);
    }
    // A stored rate that is no rate is said once everything else is read.
    if (!rateError_.isEmpty())
        throw settings::SettingsError(std::exchange(rateError_, QString()).toStdString());
}

void TForm4::showLanguageInForce()
{
    const QSignalBlocker english(RadioButton3);
    const QSignalBlocker russian(RadioButton4);
    (Lang == QLatin1String("Rus") ? RadioButton4 : RadioButton3)->setChecked(true);
}

void TForm4::englang()
{
    if (Lang != QLatin1String("Rus"))
        return;
    try {
        storeLanguage("Eng");
    } catch (...) {
        // The language stays as it is, and the buttons say so.
        showLanguageInForce();
        throw;
    }
    Lang = "Eng";
    applyLanguage(false);
}

void TForm4::RadioButton3Click()
{
    englang();
}

void TForm4::RadioButton4Click()
{
    if (Lang != QLatin1String("Eng"))
        return;
    try {
        storeLanguage("Rus");
    } catch (...) {
        showLanguageInForce();
        throw;
    }
    Lang = "Rus";
    rulang();
}

void TForm4::applyLanguage(bool russian)
{
    OptionsHost* m = host();
    const lang::Language language = russian ? lang::Language::Russian : lang::Language::English;
    lang::apply(language, lang::Windows{m ? m->mainWindow() : nullptr, this, m ? m->aboutBox() : nullptr});
    if (m)
        m->setLanguage(language);
}
