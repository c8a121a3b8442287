#include "window/Languages.h"

#include "window/PortraitSection.h"
#include "window/RunsWords.h"
#include "window/SmootherControls.h"

#include "charts/chart.h"
#include "charts/pictures.h"
#include "io/filekinds.h"
#include "widgets/delimitedpreview.h"
#include "widgets/aboutbox.h"
#include "widgets/qttranslations.h"
#include "widgets/timebasebox.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <span>

namespace lang {

namespace {

QStringList names(const char* spaceSeparated)
{
    return QString::fromUtf8(spaceSeparated).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

Row row(Window window, const char* objects, Property property, const char* design, const char* english,
        const char* russian)
{
    return Row{window, names(objects), property, QString::fromUtf8(design), QString::fromUtf8(english),
               QString::fromUtf8(russian)};
}

Row same(Window window, const char* objects, Property property, const char* english, const char* russian)
{
    return row(window, objects, property, english, english, russian);
}

constexpr Property C = Property::Caption;
constexpr Property H = Property::Hint;
constexpr Property CH = Property::CaptionAndHint;
constexpr Window M = Window::Main;
constexpr Window O = Window::Options;
constexpr Window A = Window::About;
constexpr Window P = Window::Preview;
constexpr Window G = Window::Picture;
constexpr Window N = Window::Animation;

// The Russian names of the smoothers, by their command-line word: on the radio
// buttons (short enough for the group's one column) and whole in their hints.
struct SmootherWords {
    const char* word;
    const char* caption;
    const char* hint;
};
constexpr SmootherWords kSmootherWords[] = {
    {"none", "Нет", "Нет"},
    {"lsm", "МНК", "Метод наименьших квадратов"},
    {"spline", "Сплайн", "Сплайн"},
    {"smoothing-spline", "Сглаж. сплайн", "Сглаживающий сплайн"},
    {"savgol", "Савицкий-Голей", "Савицкий-Голей"},
};

// The rows of the smoothing groups' radio buttons, from the list of
// smoothers: each method's buttons in every group that offers it.
std::vector<Row> smootherRows()
{
    std::vector<Row> rows;
    for (const core::Smoother& m : core::smootherList()) {
        QStringList buttons;
        for (const ViewInfo& v : viewList())
            if (v.smoothingGroup && SmootherControls::offers(v.id, m.method))
                buttons << SmootherControls::radioName(v.id, m.method);
        const QString english = QString::fromUtf8(m.caption.data(), static_cast<qsizetype>(m.caption.size()));
        const SmootherWords* words = nullptr;
        for (const SmootherWords& w : kSmootherWords)
            if (m.word == w.word)
                words = &w;
        const QString caption = words ? QString::fromUtf8(words->caption) : english;
        const QString hint = words ? QString::fromUtf8(words->hint) : english;
        rows.push_back(Row{Window::Main, buttons, Property::Caption, english, english, caption});
        rows.push_back(Row{Window::Main, buttons, Property::Hint, english, english, hint});
    }
    return rows;
}

std::vector<Row> buildTable()
{
    std::vector<Row> rows = {
        // Main window: the menus, and the menu items given texts of their own.
        same(M, "File1", C, "File", "Файл"),
        same(M, "Edit7", C, "Edit", "Правка"),
        same(M, "Servise1", C, "Service", "Сервис"),
        same(M, "Help2", C, "Help", "Помощь"),
        row(M, "Open1", C, "&Open data base", "Open data base", "Открыть базу данных"),
        row(M, "Save1", C, "&Save as a picture", "Save as a picture", "Сохранить как картинку"),
        row(M, "Print1", C, "&Print", "Print", "Печать"),
        row(M, "Exit1", C, "E&xit", "Exit", "Выход"),
        same(M, "Options1", C, "Options", "Опции"),
        row(M, "Help1", C, "&About", "About", "О программе"),

        // Main window: actions (hints show on the tool bar, captions in menus).
        same(M, "OpenAction", H, "Open data base", "Открыть базу данных"),
        same(M, "SaveToBitmapAction", H, "Save as a picture", "Сохранить как картинку"),
        same(M, "PrintAction", H, "Print", "Печать"),
        same(M, "OptionsAction", H, "Options", "Опции"),
        same(M, "AboutAction", H, "About", "О программе"),
        same(M, "ExitAction", H, "Exit", "Выход"),
        same(M, "HelpAction", H, "Help", "Помощь"),
        same(M, "OpenProjectAction", CH, "Open project", "Открыть проект"),
        same(M, "SaveProjectasAction", CH, "Save project as", "Сохранить проект как"),
        same(M, "SaveProjectAction", CH, "Save project", "Сохранить проект"),
        same(M, "ClearAction", C, "Clear", "Очистить"),
        same(M, "AbortAction", C, "Abort", "Прервать"),
        same(M, "SSAction", C, "Stop", "Пауза"),
        same(M, "UndoAction", C, "Undo", "Отмена"),
        same(M, "RedoAction", C, "Redo", "Вперёд"),

        // Main window: file dialog titles.
        same(M, "OpenDialog1", C, "Open", "Открыть"),
        same(M, "OpenDialog2", C, "Open project", "Открыть проект"),
        same(M, "SaveDialog1", C, "Save", "Сохранить"),
        same(M, "SaveDialog2", C, "Save project as", "Сохранить проект как"),

        // Main window: saving the construction as an animation file (the File
        // menu and the charts' pop-up menus), and its file dialog.
        same(M, "SaveAnimationAction SaveAnimation1 SaveAnimation2 SaveAnimation3", C, "Save animation...",
             "Сохранить анимацию..."),
        same(M, "SaveAnimationAction", H, "Save the construction as an animation file",
             "Сохранить построение как файл анимации"),
        same(M, "SaveDialog3", C, "Save animation", "Сохранить анимацию"),

        // Main window: copying a chart's picture (Ctrl+C on a chart, and its pop-up menu).
        same(M, "CopyPictureAction CopyPicture1 CopyPicture2", C, "Copy picture", "Копировать рисунок"),

        // Main window: tabs and the views' controls.
        row(M, "TabSheet1", C, "Data Base", "Data base", "База данных"),
        same(M, "TabSheet2", C, "Graph", "График"),
        same(M, "TabSheet3", C, "Phase portrait", "Фазовый портрет"),
        same(M, "TabSheet4", C, "Pseudo-phase portrait", "Псевдо-фазовый портрет"),
        row(M, "TabSheet5", C, "5 Graphs", "5 graphs", "5 графиков"),
        same(M, "consGraph Button5 Button6 Button9 SpectrumConstruct", C, "Construct", "Построить"),
        same(M, "Button4 Button7 Button11", C, "Abort", "Прервать"),
        same(M, "Button3 Button8 Button10", C, "Stop", "Пауза"),
        same(M, "CheckBox1", C, "Animate:", "Анимация:"),
        row(M, "CheckBox3", C, "Animate", "Animate:", "Анимация:"),
        row(M, "CheckBox2", C, "Animate:", "Animate", "Анимация"),
        same(M, "Label18", C, "Animate", "Анимация"),
        same(M, "CheckBox5", C, "Derivative", "Производная"),
        same(M, "Label3 Label8 Label17 SpectrumDegreeLabel", C, "LSM degree", "Степень МНК"),
        same(M, "GroupBox5 GroupBox6 GroupBox7 GroupBox8 SpectrumSmoothing", C, "Smoothing", "Сглаживание"),
        // The Spectrum tab.
        same(M, "TabSheet7", C, "Spectrum", "Спектр"),
        same(M, "SpectrumSettings", C, "Spectrum", "Спектр"),
        same(M, "SpectrumScalingLabel", C, "Scale", "Шкала"),
        same(M, "SpectrumWindowLabel", C, "Window", "Окно"),
        same(M, "SpectrumDetrendLabel", C, "Detrend", "Тренд"),
        same(M, "SpectrumSegmentLabel", C, "Segment, s", "Сегмент, с"),
        same(M, "SpectrumOverlapLabel", C, "Overlap", "Перекрытие"),
        same(M, "SpectrumPeaksLabel", C, "Peaks", "Пики"),
        same(M, "SpectrumLogX", C, "Log f", "Лог. f"),
        same(M, "SpectrumLogY", C, "Log y", "Лог. y"),
        same(M, "SpectrumDb", C, "dB", "дБ"),
        same(M, "SpectrumResample", C, "Resample", "Интерпол."),
        same(M, "SpectrumShowSpectrogram", C, "Spectrogram", "Спектрограмма"),
        same(M, "SpectrumRange", C, "Whole record", "Вся запись"),
        same(M, "DampingGroup", C, "Damping", "Затухание"),
        same(M, "DampingBaselineLabel", C, "Baseline", "Базовая"),
        same(M, "DampingFit", C, "Fit", "Подобрать"),
        same(M, "DampingCopy", C, "Copy", "Копировать"),
        same(M, "GroupBox3", C, "Graph info", "Информация о графике"),
        // Every view's axes, and the data tab's time base.
        same(M, "AxesGroup1 AxesGroup2 AxesGroup3 AxesGroup4 AxesGroup5 AxesGroup6", C, "Axes", "Оси"),
        same(M, "NormalisedRadio1 NormalisedRadio2 NormalisedRadio3 NormalisedRadio4 NormalisedRadio5 NormalisedRadio6", C, "Normalised", "Нормированные"),
        same(M, "UnitsRadio1 UnitsRadio2 UnitsRadio3 UnitsRadio4 UnitsRadio5 UnitsRadio6", C, "In units", "В единицах"),
        same(M, "LimitsButton1 LimitsButton2 LimitsButton3 LimitsButton4 LimitsButton5 LimitsButton6", C, "Limits...", "Пределы..."),
        same(M, "TimeBaseLabel", C, "Time base", "Время"),
        // The portraits' time cues.
        same(M, "TimeGroup2 TimeGroup3 TimeGroup5", C, "Time", "Время"),
        same(M, "ColourByTime2 ColourByTime3 ColourByTime5", C, "Colour by time", "Цвет по времени"),
        same(M, "TrailLabel2 TrailLabel3 TrailLabel5", C, "Trail", "След"),
        same(M, "TrailOrLabel2 TrailOrLabel3 TrailOrLabel5", C, "or", "или"),
        same(M, "FadeCheck2 FadeCheck3 FadeCheck5", C, "Fade", "Затухание"),
        same(M, "MarkersCheck2 MarkersCheck3 MarkersCheck5", C, "Start, end", "Начало, конец"),
        same(M, "SectionGroup2 SectionGroup3", C, "Section", "Сечение"),
        same(M, "SectionExport2 SectionExport3", C, "Export...", "Экспорт..."),
        // The delay embedding tab.
        same(M, "TabSheet6", C, "Delay embedding", "Вложение с задержкой"),
        same(M, "TauLabel", C, "Delay", "Задержка"),
        same(M, "DelayConstruct", C, "Construct", "Построить"),
        same(M, "SuggestTau", C, "Suggest tau", "Подобрать задержку"),
        same(M, "UseMiTau", C, "Use MI's", "По ВИ"),
        same(M, "UseAcfTau", C, "Use ACF's", "По АКФ"),
        same(M, "TimeBaseUnitLabel", C, "Unit", "Единица"),
        same(M, "TimeBaseZoneLabel", C, "Time zone", "Часовой пояс"),

        // Options dialog. Its "Graph" frame, "3D" box and "OK" stay English.
        same(O, "Form4", C, "Options", "Опции"),
        same(O, "GroupBox8", C, "General", "Общие"),
        same(O, "GroupBox3", C, "Language", "Язык"),
        same(O, "RadioButton3", C, "English", "Английский"),
        same(O, "RadioButton4", C, "Russian", "Русский"),
        same(O, "GroupBox7", C, "Menu", "Меню"),
        same(O, "CheckBox3", C, "Hide Toolbar", "Скрыть панель"),
        same(O, "GroupBox1 GroupBox9 GroupBox12", C, "Visual", "Визуальные"),
        same(O, "CheckBox2 CheckBox4 CheckBox5", C, "Legend", "Легенда"),
        same(O, "GroupBox2 GroupBox6 GroupBox11", C, "Line type", "Тип линии"),
        same(O, "RadioButton1 RadioButton5 RadioButton7", C, "Thin", "Тонкая"),
        same(O, "RadioButton2 RadioButton6 RadioButton8", C, "Fat", "Толстая"),
        same(O, "GroupBox5", C, "Phase portrait", "Фазовый портрет"),
        // The pseudo-phase frame reads as the main window's pseudo-phase tab.
        same(O, "GroupBox10", C, "Pseudo-phase portrait", "Псевдо-фазовый портрет"),
        same(O, "SamplesPerSecondLabel", C, "Samples per second:", "Отсчётов в секунду:"),

        // About box: caption, four credit lines, the web site and the e-mail.
        // The product name and "OK" stay as they are.
        same(A, "AboutBox", C, "About", "О программе"),
        same(A, "Lab10", C, "Mathematics: QUORVEX team", "Методы: команда QUORVEX"),
        same(A, "Label2", C, "Programming: QUORVEX team", "Программа: команда QUORVEX"),
        same(A, "Label1", C, "Graphics: QUORVEX team", "Графика: команда QUORVEX"),
        same(A, "Label5", C, "Testing: QUORVEX users", "Тесты: пользователи QUORVEX"),
        same(A, "Label3", C, "Web: www.quorvex.example", "Сайт: www.quorvex.example"),
        same(A, "Label4", C, "E-mail: help@quorvex.example", "Почта: help@quorvex.example"),
    };
    // With the main window's rows, before the Options dialog's.
    const auto options = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.window != Window::Main; });
    const std::vector<Row> smoothers = smootherRows();
    rows.insert(options, smoothers.begin(), smoothers.end());
    return rows;
}

// The window a control belongs to: its nearest ancestor that is a window of its
// own. Pop-up menus are windows only in the toolkit's sense and are passed over.
const QWidget* ownerWindow(const QObject* control)
{
    for (const QObject* o = control->parent(); o; o = o->parent()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (w && w->isWindow() && !qobject_cast<const QMenu*>(w))
            return w;
    }
    return nullptr;
}

// A page of a tab widget, and the tab widget it is shown in.
QTabWidget* tabWidgetOf(const QObject* control)
{
    const auto* page = qobject_cast<const QWidget*>(control);
    if (!page || !qobject_cast<const QStackedWidget*>(page->parentWidget()))
        return nullptr;
    return qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
}

}  // namespace

const std::vector<Row>& table()
{
    static const std::vector<Row> rows = buildTable();
    return rows;
}

QObject* findControl(QWidget* window, const QString& name)
{
    if (!window)
        return nullptr;
    if (window->objectName() == name)
        return window;
    for (QObject* o : window->findChildren<QObject*>(name))
        if (ownerWindow(o) == window)
            return o;
    return nullptr;
}

QString caption(const QObject* control)
{
    if (const auto* action = qobject_cast<const QAction*>(control))
        return action->text();
    if (const auto* menu = qobject_cast<const QMenu*>(control))
        return menu->title();
    if (const auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (QTabWidget* tabs = tabWidgetOf(control))
        return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(qobject_cast<const QWidget*>(control))));
    if (const auto* w = qobject_cast<const QWidget*>(control); w && w->isWindow())
        return w->windowTitle();
    return QString();
}

void setCaption(QObject* control, const QString& text)
{
    if (auto* action = qobject_cast<QAction*>(control))
        action->setText(text);
    else if (auto* menu = qobject_cast<QMenu*>(control))
        menu->setTitle(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (QTabWidget* tabs = tabWidgetOf(control))
        tabs->setTabText(tabs->indexOf(qobject_cast<QWidget*>(control)), text);
    else if (auto* w = qobject_cast<QWidget*>(control); w && w->isWindow())
        w->setWindowTitle(text);
}

QString hint(const QObject* control)
{
    if (const auto* action = qobject_cast<const QAction*>(control))
        return action->toolTip();
    if (const auto* w = qobject_cast<const QWidget*>(control))
        return w->toolTip();
    return QString();
}

void setHint(QObject* control, const QString& text)
{
    if (auto* action = qobject_cast<QAction*>(control)) {
        action->setToolTip(text);
        action->setStatusTip(text);
    } else if (auto* w = qobject_cast<QWidget*>(control)) {
        w->setToolTip(text);
    }
}

void apply(Language language, const Windows& windows)
{
    ui::useQtTranslations(language == Language::Russian);
    // The file dialogs are made once, with the window: their side bar's
    // places ("Computer") keep the names they were given then until the
    // places are set again, now under the language's translation.
    if (windows.main)
        for (QFileDialog* dialog : windows.main->findChildren<QFileDialog*>())
            dialog->setSidebarUrls(dialog->sidebarUrls());
    if (auto* about = qobject_cast<ui::AboutBox*>(windows.about); about && about->VersionLine)
        about->VersionLine->setText(ui::versionText(language == Language::Russian));
    if (windows.main)
        for (QLabel* readout : windows.main->findChildren<QLabel*>())
            if (readout->objectName().startsWith(QStringLiteral("LambdaValue")))
                SmootherControls::sayLambdas(readout, language);
    // The lambda fields say "auto" in the language (a number stays as typed).
    if (windows.main)
        for (QLineEdit* edit : windows.main->findChildren<QLineEdit*>())
            if (edit->objectName().startsWith(QStringLiteral("LambdaEdit"))) {
                edit->setProperty(SmootherControls::kAutoWord, autoLambdaWord(language));
                edit->setToolTip(lambdaHint(language));
                if (isAutoLambda(edit->text()))
                    edit->setText(autoLambdaWord(language));
            }
    if (windows.main) {
        for (Chart* chart : windows.main->findChildren<Chart*>()) {
            chart->setWords(readoutWords(language));
            chart->setDrawingText(drawingText(language));
        }
        for (auto* box : windows.main->findChildren<ui::TimeBaseBox*>())
            if (lang::findControl(windows.main, box->objectName()) == box)
                box->setWords(timeBaseWords(language));
        // The portraits' section choices.
        for (QComboBox* box : windows.main->findChildren<QComboBox*>())
            if (box->objectName().startsWith(QLatin1String("SectionKind")) ||
                box->objectName().startsWith(QLatin1String("SectionDirection")))
                PortraitSection::sayChoices(box, language);
    }
    for (const Row& r : table()) {
        QWidget* window = r.window == Window::Main ? windows.main
                          : r.window == Window::Options ? windows.options
                                                        : windows.about;
        if (!window)
            continue;
        const QString& text = r.text(language);
        for (const QString& name : r.objects) {
            QObject* control = findControl(window, name);
            if (!control)
                continue;
            if (r.property != Property::Hint)
                setCaption(control, text);
            if (r.property != Property::Caption)
                setHint(control, text);
        }
    }
}

namespace {

// Gives the captions of a dialog's table (rows of captions only) to its controls.
void setCaptions(const std::vector<Row>& rows, Language language, QWidget* dialog)
{
    for (const Row& r : rows)
        for (const QString& name : r.objects)
            if (QObject* control = findControl(dialog, name))
                setCaption(control, r.text(language));
}

}  // namespace

const std::vector<Row>& previewTable()
{
    static const std::vector<Row> rows{
        same(P, "EncodingLabel", C, "Encoding", "Кодировка"),
        same(P, "DelimiterLabel", C, "Delimiter", "Разделитель"),
        same(P, "DecimalLabel", C, "Decimal mark", "Десятичный знак"),
        same(P, "HeaderLineLabel", C, "Header line", "Строка заголовков"),
        same(P, "FirstDataLineLabel", C, "First data line", "Первая строка данных"),
        same(P, "NotesLabel", C, "Notes", "Примечания"),
        same(P, "TimeBaseLabel", C, "Time base", "Время"),
        same(P, "TimeBaseUnitLabel", C, "Unit", "Единица"),
        same(P, "TimeBaseZoneLabel", C, "Time zone", "Часовой пояс"),
        same(P, "OkButton", C, "OK", "OK"),
        same(P, "CancelButton", C, "Cancel", "Отмена"),
    };
    return rows;
}

LimitsWords limitsWords(Language language)
{
    LimitsWords w;  // English
    if (language == Language::English)
        return w;
    w.title = QStringLiteral("Пределы осей");
    w.automatic = QStringLiteral("авто");
    w.from = QStringLiteral("от");
    w.to = QStringLiteral("до");
    w.notANumber = QStringLiteral("Пределы - числа или пусто (авто).");
    return w;
}

namespace {

// What the delimited text reader and the time base say of a file, in Russian:
// each row replaces the English phrase its pattern matches, in order (longer
// phrases before the words they hold). A phrase the table does not know stays
// English (a test runs the reader's lines through it).
struct ReportPhrase {
    const char* english;  // a regular expression
    const char* russian;  // its replacement (\1 ... the captures)
};
constexpr ReportPhrase kReportPhrases[] = {
    // The encoding.
    {"^encoding: ", "кодировка: "},
    {"its byte-order mark", "по метке порядка байтов"},
    {"every other byte is zero", "каждый второй байт нулевой"},
    {"not UTF-8; uchardet finds (.+) likeliest", "не UTF-8; по uchardet вероятнее всего \\1"},
    {"not UTF-8, and uchardet cannot tell: Windows-1251, the toolset's 8-bit encoding",
     "не UTF-8, и uchardet не может определить: Windows-1251, 8-битная кодировка программ"},
    {"valid UTF-8", "корректный UTF-8"},
    // The delimiter.
    {"^delimiter: tab", "разделитель: табуляция"},
    {"^delimiter: semicolon", "разделитель: точка с запятой"},
    {"^delimiter: comma", "разделитель: запятая"},
    {"^delimiter: pipe", "разделитель: вертикальная черта"},
    {"^delimiter: blanks", "разделитель: пробелы"},
    {"^delimiter: none", "разделитель: нет"},
    {"(\\d+) field\\(s\\) on (\\d+) of (\\d+) sampled data lines",
     "полей: \\1 в \\2 из \\3 просмотренных строк данных"},
    {"(\\d+) numeric column\\(s\\)", "числовых столбцов: \\1"},
    {"; double quotes read as text", "; двойные кавычки читаются как текст"},
    // The header.
    {"^header: line (\\d+)", "заголовок: строка \\1"},
    {"^header: none", "заголовок: нет"},
    {"its cells are text where the columns below hold numbers",
     "в её ячейках текст там, где в столбцах ниже числа"},
    {"every column holds text, and the first line is taken as the names",
     "во всех столбцах текст, и первая строка взята как названия"},
    {"the last comment line above the data has a name for every column",
     "в последней строке комментария над данными есть название каждого столбца"},
    {"the first data line holds numbers where the lines below do",
     "в первой строке данных числа там же, где в строках ниже"},
    {"no line above the data names the columns", "ни одна строка над данными не называет столбцы"},
    // The decimal mark and the thousands separator.
    {"^decimal mark \"(.)\"", "десятичный знак «\\1»"},
    {": (\\d+) sampled number\\(s\\) with a decimal point, (\\d+) with a decimal comma",
     ": чисел с десятичной точкой в выборке: \\1, с десятичной запятой: \\2"},
    {"; thousands separator \"(.)\" in (\\d+) sampled cell\\(s\\) such as (\\S+), read without it",
     "; разделитель тысяч «\\1» в ячейках выборки (\\2), например \\3, читается без него"},
    {"^cells such as \"1,000\" may hold a thousands separator or a decimal comma, and no other number tells: read "
     "with a decimal comma \\(choose the decimal mark \"\\.\" to read them as thousands\\)$",
     "в ячейках вида «1,000» может быть разделитель тысяч или десятичная запятая, и другие числа этого не "
     "решают: прочитаны с десятичной запятой (выберите десятичный знак «.», чтобы читать их как тысячи)"},
    // Warnings.
    {"^a close choice: the (\\w+) split explains the lines as well as the (\\w+) split \\((\\d+) against "
     "(\\d+)\\); choose the delimiter if the columns look wrong$",
     "выбор был близким: разбиение «\\1» объясняет строки так же хорошо, как разбиение «\\2» (\\3 против \\4); "
     "выберите разделитель, если столбцы выглядят неверно"},
    {"^a close choice: the (\\w+) split explains the lines nearly as well as the (\\w+) split \\((\\d+) against "
     "(\\d+)\\); choose the delimiter if the columns look wrong$",
     "выбор был близким: разбиение «\\1» объясняет строки почти так же хорошо, как разбиение «\\2» (\\3 "
     "против \\4); выберите разделитель, если столбцы выглядят неверно"},
    {"«tab»", "«табуляция»"},
    {"«semicolon»", "«точка с запятой»"},
    {"«comma»", "«запятая»"},
    {"«pipe»", "«вертикальная черта»"},
    {"«blanks»", "«пробелы»"},
    {"^line (\\d+) has (\\d+) field\\(s\\), the header (\\d+)$",
     "в строке \\1 полей: \\2, в заголовке: \\3"},
    {"^line (\\d+) has (\\d+) field\\(s\\), most lines (\\d+)$",
     "в строке \\1 полей: \\2, в большинстве строк: \\3"},
    {"^and (\\d+) more line\\(s\\) with another number of fields$", "и ещё строк с другим числом полей: \\1"},
    // "as asked" after any choice.
    {", as asked", ", как задано"},
    // The time base's report.
    {"^(\\S+) samples per second, step ", "Отсчётов в секунду: \\1, шаг "},
    {"^(\\d+) times over (\\S+ \\S+), median step ", "отметок времени: \\1 за \\2, медианный шаг "},
    {", evenly spaced", ", равномерно"},
    {", jitter (\\S+ \\S+) \\(", ", разброс \\1 ("},
    {", (\\d+) gap\\(s\\) of (\\S+ \\S+) in all", ", пропусков: \\1, всего \\2"},
    {", no gaps", ", без пропусков"},
    {", (\\d+) row\\(s\\) without a time", ", строк без времени: \\1"},
    {"^(\\d+) time\\(s\\) not after the one before \\((.+)\\) are gaps$",
     "отметки времени не позже предыдущей (\\1; \\2) считаются пропусками"},
    {"^(\\d+) time\\(s\\) that are no number \\((.+), the first \"(.*)\"\\) are gaps$",
     "отметки времени, которые не число (\\1; \\2, первая «\\3»), считаются пропусками"},
    {"^(\\d+) time\\(s\\) too far from the first to be told in seconds are gaps$",
     "отметки времени, слишком далёкие от первой, чтобы выразить их в секундах (\\1), считаются пропусками"},
    {"^(\\d+) stamp\\(s\\) that cannot be read \\((.+), the first \"(.*)\"\\) are gaps$",
     "нечитаемые отметки времени (\\1; \\2, первая «\\3») считаются пропусками"},
    {"^(\\d+) time\\(s\\) in the hour the clock of (\\S+) skips \\((.+)\\) do not exist there and are gaps$",
     "отметки времени в час, который часы пояса \\2 пропускают (\\1; \\3), там не существуют и считаются "
     "пропусками"},
    {"^(\\d+) time\\(s\\) in the hour the clock of (\\S+) shows twice \\((.+)\\) are ambiguous there and are "
     "gaps$",
     "отметки времени в час, который часы пояса \\2 показывают дважды (\\1; \\3), там неоднозначны и считаются "
     "пропусками"},
    {"rows (\\d+) to (\\d+)", "строки \\1–\\2"},
    {"row (\\d+)", "строка \\1"},
    {" -> \\(cannot be read\\)", " -> (не читается)"},
    {" -> \\(does not exist\\)", " -> (не существует)"},
    {" -> \\(ambiguous\\)", " -> (неоднозначно)"},
    {"^a rate of samples per second is a number above 0$", "число отсчётов в секунду должно быть больше 0"},
    {"^the table has no column (\\d+) for its time$", "в таблице нет столбца \\1 для времени"},
    {"^column \"(.*)\" holds no time that can be read$", "в столбце «\\1» нет читаемого времени"},
    // Durations: "500 ms", "1.5 s".
    {"(\\d) us\\b", "\\1 мкс"},
    {"(\\d) ms\\b", "\\1 мс"},
    {"(\\d) s\\b", "\\1 с"},
    {"(\\d) min\\b", "\\1 мин"},
    {"(\\d) h\\b", "\\1 ч"},
};

// The notes: only the reader's own lines, whole (the file's lines stay as written).
constexpr ReportPhrase kNotePhrases[] = {
    {"^(\\d+) NUL byte\\(s\\) of padding from line (\\d+) on ignored$",
     "NUL-байты заполнения (\\1) со строки \\2 и дальше пропущены"},
    {"^header label (.+) left out$", "метка заголовка \\1 опущена"},
};

using CompiledPhrases = std::vector<std::pair<QRegularExpression, QString>>;

CompiledPhrases compiled(std::span<const ReportPhrase> phrases)
{
    CompiledPhrases all;
    for (const ReportPhrase& p : phrases)
        all.emplace_back(QRegularExpression(QString::fromUtf8(p.english)), QString::fromUtf8(p.russian));
    return all;
}

QString replacePhrases(const QString& text, const CompiledPhrases& phrases)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        for (const auto& [pattern, russian] : phrases)
            line.replace(pattern, russian);
    return lines.join(QLatin1Char('\n'));
}

// The smoothers' refusals, whole.
constexpr ReportPhrase kErrorPhrases[] = {
    {"^the Savitzky-Golay window must be an odd number of samples, at least 3, not (-?\\d+)$",
     "окно Савицкого-Голея должно быть нечётным числом отсчётов, не меньше 3, а не \\1"},
    {"^the Savitzky-Golay window of (\\d+) samples is longer than the column \\((\\d+) values\\)$",
     "окно Савицкого-Голея в \\1 отсчётов длиннее столбца (значений: \\2)"},
    {"^the Savitzky-Golay order must be from 0 to (\\d+), not (-?\\d+)$",
     "порядок Савицкого-Голея должен быть от 0 до \\1, а не \\2"},
    {"^the Savitzky-Golay order \\((-?\\d+)\\) must be less than the window \\((\\d+)\\)$",
     "порядок Савицкого-Голея (\\1) должен быть меньше окна (\\2)"},
    {"^the smoothing spline needs at least 3 values; the column has (\\d+)$",
     "сглаживающему сплайну нужно не меньше 3 значений; в столбце их \\1"},
    {"^the smoothing spline's lambda must be a positive number, not (.+)$",
     "λ сглаживающего сплайна должна быть положительным числом, а не \\1"},
    {"^the smoothing spline's lambda \"(.*)\" is neither \"auto\" nor a number\\.$",
     "λ сглаживающего сплайна «\\1» — не «авто» и не число."},
    {"^the column has (\\d+) values but (\\d+) times$", "в столбце значений: \\1, а отметок времени: \\2"},
    {"^the time of sample (\\d+) is not a number$", "время отсчёта \\1 — не число"},
    {"^the time of sample (\\d+) is not after the one before it$", "время отсчёта \\1 не позже предыдущего"},
    // Files (a file that cannot be opened, read or written: the error boxes of
    // every program, widgets/errorhandler.cpp).
    {"^(.+): too many lines for a table$", "\\1: слишком много строк для таблицы"},
    {"^(.+): line (\\d+) is missing$", "\\1: нет строки \\2"},
    {"^(.+): line (\\d+) is not a whole number$", "\\1: строка \\2 — не целое число"},
    {"^(.+): line (\\d+) is longer than 16 MiB$", "\\1: строка \\2 длиннее 16 МиБ"},
    {"^(.+): line (\\d+) lies beyond the largest table$", "\\1: строка \\2 лежит за пределами самой большой таблицы"},
    // A project that cannot be opened.
    {"^(.+): line (\\d+) is no smoothing code \\((-?\\d+)\\)$", "\\1: строка \\2 — не код сглаживания (\\3)"},
    {"^(.+): line (\\d+): '(.*)' is no (.+) for (.+)$", "\\1: строка \\2: «\\3» — недопустимое значение \\4 для \\5"},
    {"^(.+): line (\\d+): (.+) without its (\\S+)$", "\\1: строка \\2: \\3 без параметра \\4"},
    {"^(.+): line (\\d+): '(.*)' is no view \\((.+)\\)$", "\\1: строка \\2: «\\3» — не вид (\\4)"},
    {"^(.+): '(.*)' is no view \\((.+)\\)$", "\\1: «\\2» — не вид (\\3)"},
    // The typed limits a project keeps (window/ProjectLimits.h).
    {"^(.+): line (\\d+): '(.*)' is no limit \\(a number, or auto\\)$",
     "\\1: строка \\2: «\\3» — не предел (число или auto)"},
    {"^(.+): line (\\d+): '(.*)' is no view's limits \\(a view's word and four limits, each a number or auto\\)$",
     "\\1: строка \\2: «\\3» — не пределы вида (слово вида и четыре предела, каждый — число или auto)"},
    {"^(.+): line (\\d+): the limits of '(.*)' are given twice$", "\\1: строка \\2: пределы «\\3» заданы дважды"},
    // A workbook that cannot be read: the sentence, then its reason.
    {"^Cannot read the workbook \"(.+)\": (.+)$", "Не удаётся прочитать книгу «\\1»: \\2"},
    {"it is neither an Excel workbook \\(\\.xls, \\.xlsx\\) nor an OpenDocument spreadsheet \\(\\.ods\\)",
     "это не книга Excel (.xls, .xlsx) и не электронная таблица OpenDocument (.ods)"},
    {"the workbook is password-protected \\(encrypted\\)", "книга защищена паролем (зашифрована)"},
    {"the workbook is password-protected \\((.+) is encrypted\\)", "книга защищена паролем (\\1 зашифрован)"},
    {": the file is empty\\.$", ": файл пуст."},
    {": cannot open it: ", ": не удаётся его открыть: "},
    {": cannot read it: ", ": не удаётся его прочитать: "},
    {"it is an OpenDocument file but no spreadsheet", "это файл OpenDocument, но не электронная таблица"},
    {"it is a zip archive but no workbook", "это zip-архив, но не книга"},
    {"the workbook holds no sheet", "в книге нет листов"},
    {"the workbook holds no worksheet", "в книге нет рабочих листов"},
    {"it is no spreadsheet: the package holds no ", "это не электронная таблица: в пакете нет "},
    {"the file is damaged \\(", "файл повреждён ("},
    {"it is an Excel binary workbook \\(\\.xlsb\\); save it as \\.xlsx or \\.xls",
     "это двоичная книга Excel (.xlsb); сохраните её как .xlsx или .xls"},
    {"it is too large to load \\(out of memory\\)", "она слишком велика для загрузки (не хватает памяти)"},
    {"a cell holds more than 16 MB of text", "в ячейке больше 16 МБ текста"},
    {"it holds no Excel workbook stream", "в нём нет потока книги Excel"},
    // A time base that cannot be used.
    {"^a rate of samples per second is a number above 0$", "число отсчётов в секунду должно быть больше 0"},
    {"^the table has no column (\\d+) for its time$", "в таблице нет столбца \\1 для времени"},
    {"^column \"(.*)\" holds no time that can be read$", "в столбце «\\1» нет читаемого времени"},
    {"^column \"(.*)\" holds no dates or times that can be read$", "в столбце «\\1» нет читаемых дат и времени"},
    {"^\"(.*)\" is no time zone \\(a name such as Europe/Berlin, or UTC\\)$",
     "«\\1» — не часовой пояс (название вроде Europe/Berlin или UTC)"},
    // Pictures and printing.
    {"^A picture of (\\d+) x (\\d+) pixels cannot be made: each side is from 1 to (\\d+) pixels\\.$",
     "Нельзя сделать рисунок \\1 × \\2 пикселей: каждая сторона — от 1 до \\3 пикселей."},
    {"^Printing on (.+) failed: the printer could not be started\\.$", "Печать на \\1 не удалась: принтер не запустился."},
    {"^Printing on (.+) failed: no new page for (.+)\\.$", "Печать на \\1 не удалась: нет новой страницы для \\2."},
    {"^Printing on (.+) failed: the print job was not accepted\\.$",
     "Печать на \\1 не удалась: задание печати не принято."},
};

}  // namespace

QString russianError(const QString& english)
{
    static const CompiledPhrases errors = compiled(kErrorPhrases);
    return replacePhrases(english, errors);
}

QString russianReport(const QString& text, bool note)
{
    static const CompiledPhrases report = compiled(kReportPhrases), notes = compiled(kNotePhrases);
    return replacePhrases(text, note ? notes : report);
}

ui::TimeBaseBox::Words timeBaseWords(Language language)
{
    ui::TimeBaseBox::Words w;  // English
    if (language == Language::English)
        return w;
    w.report = [](const QString& text) { return russianReport(text, false); };
    w.optionsRate = QStringLiteral("Отсчётов в секунду по опциям (%1)");
    w.ownRate = QStringLiteral("Отсчётов в секунду:");
    w.column = QStringLiteral("Столбец \"%1\"");
    w.dates = QStringLiteral("даты");
    w.fromHeader = QStringLiteral("по заголовку");
    w.offered = QStringLiteral("Столбец \"%1\" содержит время: выберите его выше, чтобы строить по нему.");
    w.ofRows = QStringLiteral("(по первым %1 строкам)");
    return w;
}

void applyPreview(Language language, QWidget* preview)
{
    if (!preview)
        return;
    if (auto* dialog = qobject_cast<ui::DelimitedPreview*>(preview)) {
        dialog->setDelimiterCaptions(language == Language::Russian);
        dialog->setReportWords(language == Language::Russian ? ui::DelimitedPreview::ReportWords(russianReport)
                                                             : ui::DelimitedPreview::ReportWords());
    }
    if (auto* box = preview->findChild<ui::TimeBaseBox*>()) {
        box->setWords(timeBaseWords(language));
        box->updateReport();
    }
    setCaptions(previewTable(), language, preview);
}

const std::vector<Row>& pictureTable()
{
    static const std::vector<Row> rows{
        same(G, "PictureDialog", C, "Picture", "Рисунок"),
        same(G, "WhatGroup", C, "What", "Что"),
        same(G, "ChartRadio", C, "The chart of this tab", "График этой вкладки"),
        same(G, "ThreeRadio", C, "The Graph, phase and pseudo-phase charts (three files)",
             "График, фазовый и псевдо-фазовый портреты (три файла)"),
        same(G, "ViewRadio", C, "The whole view of this tab in one file", "Вся вкладка в одном файле"),
        same(G, "SizeGroup", C, "Size", "Размер"),
        same(G, "PixelsRadio", C, "Pixels", "Пиксели"),
        same(G, "ScreenSizeCheck", C, "As on screen", "Как на экране"),
        same(G, "MillimetresRadio", C, "Millimetres", "Миллиметры"),
        same(G, "DpiLabel", C, "dots per inch", "точек на дюйм"),
        same(G, "DetailGroup", C, "Detail of SVG and PDF drawings", "Подробность рисунков SVG и PDF"),
        same(G, "DetailNote", C,
             "A long curve keeps, in each column of the picture's pixels, its lowest and highest point (a portrait: "
             "a point a pixel): every pixel is drawn as with every point and the file stays small, but zooming "
             "into it shows no more.",
             "Длинная кривая хранит в каждом столбце пикселей рисунка свою наименьшую и наибольшую точку "
             "(портрет — точку на пиксель): каждый пиксель нарисован как со всеми точками и файл мал, но при "
             "увеличении в нём не видно больше."),
        same(G, "FullDetailCheck", C, "Full detail: every point (larger files, slower to open)",
             "Все точки: каждая точка кривой (файлы больше, открываются дольше)"),
        same(G, "OkButton", C, "OK", "OK"),
        same(G, "CancelButton", C, "Cancel", "Отмена"),
    };
    return rows;
}

void applyPicture(Language language, QWidget* dialog)
{
    if (!dialog)
        return;
    setCaptions(pictureTable(), language, dialog);
}

QStringList pictureFilters(Language language)
{
    QStringList filters;
    for (const pictures::FormatRow& row : pictures::kFormats)
        filters << QString::fromUtf8(language == Language::Russian ? row.filterRussian : row.filter);
    return filters;
}

QStringList openFilters(Language language)
{
    if (language != Language::Russian)
        return io::openFilters(QStringLiteral("TXT"));
    return io::openFilters(QStringLiteral("TXT"), [](io::OpenFilter filter, const QString& english) {
        switch (filter) {
        case io::OpenFilter::Workbook:
            return QStringLiteral("Файлы Excel");
        case io::OpenFilter::DataBase:
            return QStringLiteral("База данных QUORVEX system");
        case io::OpenFilter::Text:
            return english;  // "TXT"
        case io::OpenFilter::Delimited:
            return QStringLiteral("Текст с разделителями");
        case io::OpenFilter::Ods:
            return QStringLiteral("Электронная таблица OpenDocument");
        case io::OpenFilter::AllSupported:
            return QStringLiteral("Все поддерживаемые файлы");
        }
        return english;
    });
}

QString projectFilter(Language language)
{
    return language == Language::Russian ? QStringLiteral("Проект QUORVEX system(*.qsp)")
                                         : QStringLiteral("QUORVEX system project(*.qsp)");
}

const std::vector<Row>& animationTable()
{
    static const std::vector<Row> rows{
        same(N, "AnimationDialog", C, "Save animation", "Сохранить анимацию"),
        same(N, "FormatLabel", C, "Format", "Формат"),
        same(N, "WhatGroup", C, "What", "Что"),
        same(N, "ChartRadio", C, "The chart", "График"),
        same(N, "ViewRadio", C, "Every chart of this tab", "Все графики вкладки"),
        same(N, "SizeGroup", C, "Size in pixels", "Размер в пикселях"),
        same(N, "ScreenSizeCheck", C, "As on screen", "Как на экране"),
        same(N, "RateLabel", C, "Frames a second", "Кадров в секунду"),
        same(N, "FpsNote", C, "GIF keeps delays in hundredths of a second: at most 50 frames a second.",
             "GIF хранит задержки в сотых долях секунды: не более 50 кадров в секунду."),
        same(N, "DurationGroup", C, "Duration", "Длительность"),
        same(N, "PaceRadio", C, "The animation's own pace (its steps × the ms a step set on the tab)",
             "Темп самой анимации (её шаги × мс на шаг, заданные на вкладке)"),
        same(N, "SecondsRadio", C, "A length of", "Длительность"),
        same(N, "SecondsLabel", C, "seconds", "секунд"),
        same(N, "OkButton", C, "OK", "OK"),
        same(N, "CancelButton", C, "Cancel", "Отмена"),
    };
    return rows;
}

void applyAnimation(Language language, QWidget* dialog)
{
    if (!dialog)
        return;
    setCaptions(animationTable(), language, dialog);
    if (auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("FormatCombo")))
        for (const encoders::FormatRow& row : encoders::kFormats)
            formats->setItemText(static_cast<int>(row.format),
                                 QString::fromUtf8(language == Language::Russian ? row.captionRussian : row.caption));
}

QString animationFilter(Language language, encoders::Format format)
{
    const encoders::FormatRow& row = encoders::rowOf(format);
    return QString::fromUtf8(language == Language::Russian ? row.filterRussian : row.filter);
}

QString savingAnimationText(Language language, const QString& fileName)
{
    return (language == Language::Russian ? QStringLiteral("Сохранение анимации %1...")
                                          : QStringLiteral("Saving the animation %1..."))
        .arg(fileName);
}

QStringList sectionKinds(Language language)
{
    if (language == Language::Russian)
        return {QStringLiteral("Нет"), QStringLiteral("Пересечение уровня"), QStringLiteral("Максимумы"),
                QStringLiteral("Стробоскоп")};
    return {QStringLiteral("None"), QStringLiteral("Level crossing"), QStringLiteral("Maxima"),
            QStringLiteral("Stroboscopic")};
}

QStringList sectionDirections(Language language)
{
    if (language == Language::Russian)
        return {QStringLiteral("вверх"), QStringLiteral("вниз"), QStringLiteral("оба")};
    return {QStringLiteral("up"), QStringLiteral("down"), QStringLiteral("both")};
}

QString delaySuggestionText(Language language, std::optional<int> mi, int bins, std::optional<int> acf,
                            bool disagree)
{
    const bool ru = language == Language::Russian;
    auto said = [ru](const std::optional<int>& t) {
        return t ? QString::number(*t) : ru ? QStringLiteral("нет") : QStringLiteral("none");
    };
    QString text = (ru ? QStringLiteral("ВИ: первый минимум %1 (%2 ячеек)\nАКФ: первый нуль %3")
                       : QStringLiteral("MI: first minimum %1 (%2 bins)\nACF: first zero %3"))
                       .arg(said(mi))
                       .arg(bins)
                       .arg(said(acf));
    if (disagree)
        text += ru ? QStringLiteral("\nОни расходятся: взаимная информация видит и нелинейную зависимость.")
                   : QStringLiteral("\nThey disagree: the mutual information sees nonlinear dependence.");
    return text;
}

QString nothingToAnimateText(Language language)
{
    return language == Language::Russian
               ? QStringLiteral("На этой вкладке нет построения, которое можно сохранить как анимацию: сначала "
                                "постройте кривую.")
               : QStringLiteral("There is no construction on this tab to save as an animation: construct a curve "
                                "first.");
}

QString tooManyFramesText(Language language, double frames, double seconds, int fps, int most)
{
    if (language == Language::Russian)
        return QStringLiteral("В анимации было бы %1 кадров (%2 с по %3 кадров в секунду), а делается не более %4. "
                              "Задайте длительность в секундах или меньше кадров в секунду.")
            .arg(QString::number(frames, 'f', 0), QString::number(seconds, 'f', 1))
            .arg(fps)
            .arg(most);
    return QStringLiteral("The animation would have %1 frames (%2 s at %3 frames a second); at most %4 are made. "
                          "Choose a length in seconds or fewer frames a second.")
        .arg(QString::number(frames, 'f', 0), QString::number(seconds, 'f', 1))
        .arg(fps)
        .arg(most);
}

readout::Words readoutWords(Language language)
{
    readout::Words w;  // English
    if (language == Language::English)
        return w;
    w.seconds = QStringLiteral("с");
    w.min = QStringLiteral("мин");
    w.max = QStringLiteral("макс");
    w.mean = QStringLiteral("среднее");
    w.rms = QStringLiteral("СКЗ");
    w.count = QStringLiteral("отсчётов");
    w.statistics = QStringLiteral("Статистика");
    w.curve = QStringLiteral("Кривая");
    w.quantity = QStringLiteral("Величина");
    w.value = QStringLiteral("Значение");
    w.timeAt = QStringLiteral("Время в %1, с");
    w.valueAt = QStringLiteral("Значение в %1");
    w.difference = QStringLiteral("B - A");
    w.timeDifference = QStringLiteral("Время B - A, с");
    w.copy = QStringLiteral("Копировать");
    w.close = QStringLiteral("Закрыть");
    w.noCursors = QStringLiteral("Поставьте курсор A щелчком с Shift и курсор B щелчком с Ctrl на кривой.");
    return w;
}

QString drawingText(Language language)
{
    return language == Language::Russian ? QStringLiteral("Рисование...") : QStringLiteral("Drawing...");
}

QString stopCaption(Language language, bool paused)
{
    if (language == Language::Russian)
        return paused ? QStringLiteral("Возобн.") : QStringLiteral("Пауза");
    return paused ? QStringLiteral("Start") : QStringLiteral("Stop");
}

QString busyText(Language language)
{
    return language == Language::Russian ? QStringLiteral("Построение...") : QStringLiteral("Constructing...");
}

QString abortText(Language language)
{
    return language == Language::Russian ? QStringLiteral("Прервать") : QStringLiteral("Abort");
}

QString readingText(Language language, const QString& fileName)
{
    return (language == Language::Russian ? QStringLiteral("Чтение файла %1...") : QStringLiteral("Reading %1..."))
        .arg(fileName);
}

QString helpNotOpenedText(Language language, const QString& page)
{
    return (language == Language::Russian
                ? QStringLiteral("Не удалось открыть страницу справки: не найдена программа для просмотра "
                                 "веб-страниц.\n\nСтраница: %1\nОткройте её в веб-браузере.")
                : QStringLiteral("The help page could not be opened: no program to show web pages was "
                                 "found.\n\nThe page is %1\nOpen it in a web browser."))
        .arg(page);
}

QString badSamplesPerSecondText(Language language, const QString& typed)
{
    return (language == Language::Russian
                ? QStringLiteral("«%1» не подходит: число отсчётов в секунду должно быть числом больше 0.")
                : QStringLiteral("\"%1\" cannot be used: the samples per second must be a number above 0."))
        .arg(typed);
}

QString quantisedColumnNote(Language language, const QString& step, const QString& gcvLambda)
{
    if (language == Language::Russian)
        return QStringLiteral("значения столбца лежат на ступенях %1 (квантованный столбец), и кривая с λ "
                              "по GCV (%2) повторяла ступени; λ увеличен, пока кривая не отошла от них на "
                              "ошибку округления (ступень²/12 на значение). Если ступени — это сигнал, "
                              "введите λ сами.")
            .arg(step, gcvLambda);
    return QStringLiteral("the column's values lie on steps of %1 (a quantised column) and the curve of "
                          "GCV's λ (%2) followed them; λ was raised until the curve leaves the rounding to "
                          "the steps (step²/12 per value). Type λ yourself when the steps are the signal.")
        .arg(step, gcvLambda);
}

QString constructionOutOfMemoryText(Language language)
{
    return language == Language::Russian ? QStringLiteral("Недостаточно памяти, чтобы закончить построение.")
                                         : QStringLiteral("Not enough memory to finish the construction.");
}

QString unexpectedErrorText(Language language)
{
    return language == Language::Russian ? QStringLiteral("Команду остановила непредвиденная ошибка.")
                                         : QStringLiteral("An unexpected error stopped the command.");
}

QString untitledColumn(Language language, int n)
{
    return (language == Language::Russian ? QStringLiteral("Столбец %1") : QStringLiteral("Column %1")).arg(n);
}

QString smootherName(Language language, core::Method method)
{
    const core::Smoother& m = core::smoother(method);
    if (language == Language::Russian)
        for (const SmootherWords& w : kSmootherWords)
            if (m.word == w.word)
                return QString::fromUtf8(w.caption);
    return QString::fromUtf8(m.caption.data(), static_cast<qsizetype>(m.caption.size()));
}

QString noNumberText(Language language)
{
    return language == Language::Russian ? QStringLiteral("В столбце нет ни одного числа!")
                                         : QStringLiteral("There is no number in column!");
}

QString noTimedValueText(Language language, const QString& header)
{
    return (language == Language::Russian ? QStringLiteral("Ни у одного значения столбца «%1» нет времени.")
                                          : QStringLiteral("No value of column \"%1\" has a time."))
        .arg(header);
}

QString pickColumnText(Language language, ColumnList list, int chart, const QString& typed)
{
    const bool ru = language == Language::Russian;
    QString which;
    switch (list) {
    case ColumnList::Phase:
        which = ru ? QStringLiteral("фазового портрета") : QStringLiteral("of the phase portrait");
        break;
    case ColumnList::PseudoX:
        which = ru ? QStringLiteral("X псевдо-фазового портрета") : QStringLiteral("X of the pseudo-phase portrait");
        break;
    case ColumnList::PseudoY:
        which = ru ? QStringLiteral("Y псевдо-фазового портрета") : QStringLiteral("Y of the pseudo-phase portrait");
        break;
    case ColumnList::Spectrum:
        which = ru ? QStringLiteral("вкладки «Спектр»") : QStringLiteral("of the Spectrum tab");
        break;
    case ColumnList::FiveChart:
        which = (ru ? QStringLiteral("графика %1") : QStringLiteral("of chart %1")).arg(chart);
        break;
    case ColumnList::Delay:
        which = ru ? QStringLiteral("вложения с задержкой") : QStringLiteral("of the delay view");
        break;
    }
    if (typed.isEmpty())
        return (ru ? QStringLiteral("Выберите столбец из списка %1.") : QStringLiteral("Pick a column from the list %1."))
            .arg(which);
    return (ru ? QStringLiteral("«%1» — не столбец таблицы: выберите столбец из списка %2.")
               : QStringLiteral("\"%1\" is not a column of the table: pick a column from the list %2."))
        .arg(typed, which);
}

QString autoLambdaWord(Language language)
{
    return language == Language::Russian ? QStringLiteral("авто") : QStringLiteral("auto");
}

bool isAutoLambda(const QString& text)
{
    const QString t = text.trimmed();
    return t.compare(QStringLiteral("auto"), Qt::CaseInsensitive) == 0 ||
           t.compare(QStringLiteral("авто"), Qt::CaseInsensitive) == 0;
}

QString lambdaHint(Language language)
{
    return language == Language::Russian ? QStringLiteral("авто или положительное число")
                                         : QStringLiteral("auto, or a positive number");
}

SpectrumWords spectrumWords(Language language)
{
    if (language == Language::Russian)
        return {{QStringLiteral("Амплитуда"), QStringLiteral("СПМ"), QStringLiteral("САП")},
                {QStringLiteral("Прямоугольное"), QStringLiteral("Ханна"), QStringLiteral("Хэмминга"),
                 QStringLiteral("Блэкмана"), QStringLiteral("С плоской вершиной")},
                {QStringLiteral("Нет"), QStringLiteral("Среднее"), QStringLiteral("Линейный")},
                {QStringLiteral("Нет"), QStringLiteral("Постоянная"), QStringLiteral("Линейная"),
                 QStringLiteral("Медленная синусоида")},
                QStringLiteral("Вся запись"),
                QStringLiteral("Курсоры A–B: %1 – %2 с"),
                QStringLiteral("Гребень: t = %1 с, f = %2 Гц"),
                QStringLiteral("Амплитуда"),
                QStringLiteral("Остаток"),
                QStringLiteral("Значение"),
                QStringLiteral("δ пиков"),
                QStringLiteral("Сегмент — время в секундах больше 0, а не «%1»"),
                QStringLiteral("вся запись")};
    return {{QStringLiteral("Amplitude"), QStringLiteral("PSD"), QStringLiteral("ASD")},
            {QStringLiteral("Rectangular"), QStringLiteral("Hann"), QStringLiteral("Hamming"), QStringLiteral("Blackman"),
             QStringLiteral("Flat top")},
            {QStringLiteral("None"), QStringLiteral("Mean"), QStringLiteral("Linear")},
            {QStringLiteral("None"), QStringLiteral("Constant"), QStringLiteral("Linear"), QStringLiteral("Slow sine")},
            QStringLiteral("Whole record"),
            QStringLiteral("Cursors A-B: %1 - %2 s"),
            QStringLiteral("Ridge: t = %1 s, f = %2 Hz"),
            QStringLiteral("Amplitude"),
            QStringLiteral("Residual"),
            QStringLiteral("Value"),
            QStringLiteral("δ peaks"),
            QStringLiteral("The segment is a time in seconds above 0, not '%1'"),
            QStringLiteral("whole")};
}

QString russianConstructCaption()
{
    return QStringLiteral("Построить");
}

}  // namespace lang

// ------------------------------------------------ runs compared (RunsWords.h)

namespace lang {

namespace {

Row runsRow(const char* object, const char* english, const char* russian, Property p = Property::Caption)
{
    return Row{Window::Main, {QString::fromLatin1(object)}, p, QString::fromUtf8(english), QString::fromUtf8(english),
               QString::fromUtf8(russian)};
}

}  // namespace

const std::vector<Row>& runsMainTable()
{
    static const std::vector<Row> rows = {
        runsRow("AddRunAction", "Add data for comparison...", "Добавить данные для сравнения..."),
        runsRow("AddRun1", "Add data for comparison...", "Добавить данные для сравнения..."),
        runsRow("ApplyLayoutAction", "Apply to another file...", "Применить к другому файлу..."),
        runsRow("ApplyLayout1", "Apply to another file...", "Применить к другому файлу..."),
        runsRow("CompareAction", "Compare runs...", "Сравнение записей..."),
        runsRow("Compare1", "Compare runs...", "Сравнение записей..."),
        runsRow("LinkAxesAction", "Link time axes", "Связать оси времени"),
        runsRow("LinkAxes1", "Link time axes", "Связать оси времени"),
        runsRow("RunSelector", "The run the table shows", "Запись, показанная в таблице", Property::Hint),
    };
    return rows;
}

const std::vector<Row>& runsDialogTable()
{
    static const std::vector<Row> rows = {
        runsRow("RunsDialog", "Compare runs", "Сравнение записей"),
        runsRow("RunsGroup", "Runs and offsets", "Записи и сдвиги"),
        runsRow("OffsetLabel", "Offset, s:", "Сдвиг, с:"),
        runsRow("OffsetEdit", "The seconds this run's curves are drawn earlier",
             "На сколько секунд раньше рисуются кривые этой записи", Property::Hint),
        runsRow("CloseRunButton", "Close run", "Закрыть запись"),
        runsRow("DragOffsetBox", "Drag the run on the Graph chart", "Сдвигать запись мышью на графике"),
        runsRow("AlignGroup", "Alignment by cross-correlation", "Выравнивание по взаимной корреляции"),
        runsRow("AlignALabel", "Column A:", "Столбец A:"),
        runsRow("AlignBLabel", "Column B:", "Столбец B:"),
        runsRow("FindOffsetButton", "Find offset", "Найти сдвиг"),
        runsRow("ApplyOffsetButton", "Shift B's run", "Сдвинуть запись B"),
        runsRow("DifferenceGroup", "Difference A - B", "Разность A - B"),
        runsRow("DifferenceALabel", "Curve A:", "Кривая A:"),
        runsRow("DifferenceBLabel", "Curve B:", "Кривая B:"),
        runsRow("DrawDifferenceButton", "Draw A - B", "Построить A - B"),
        runsRow("RemoveDifferenceButton", "Remove", "Убрать"),
        runsRow("RunsCloseButton", "Close", "Закрыть"),
    };
    return rows;
}

void applyRuns(Language language, QWidget* mainWindow, QWidget* dialog)
{
    auto apply = [language](const std::vector<Row>& rows, QWidget* window) {
        if (!window)
            return;
        for (const Row& row : rows)
            for (const QString& name : row.objects) {
                QObject* control = window->objectName() == name ? window : window->findChild<QObject*>(name);
                if (!control)
                    continue;
                if (row.property == Property::Hint)
                    setHint(control, row.text(language));
                else
                    setCaption(control, row.text(language));
            }
    };
    apply(runsMainTable(), mainWindow);
    apply(runsDialogTable(), dialog);
}

QString alignedText(Language language, const QString& offset, const QString& uncertainty, const QString& confidence)
{
    return language == Language::Russian
               ? QStringLiteral("Сдвиг %1 с (± %2 с), достоверность %3 (коэффициент корреляции).")
                     .arg(offset, uncertainty, confidence)
               : QStringLiteral("Offset %1 s (± %2 s), confidence %3 (correlation coefficient).")
                     .arg(offset, uncertainty, confidence);
}

QString offsetSetText(Language language, const QString& run, const QString& offset)
{
    return language == Language::Russian ? QStringLiteral("Запись %1: сдвиг %2 с.").arg(run, offset)
                                         : QStringLiteral("Run %1: offset set to %2 s.").arg(run, offset);
}

QString sameRunText(Language language)
{
    return language == Language::Russian ? QStringLiteral("Оба столбца из одной записи: сдвигать нечего.")
                                         : QStringLiteral("Both columns are of one run: there is nothing to shift.");
}

QString differenceStatisticsText(Language language, qsizetype count, const QString& mean, const QString& rms,
                                 const QString& min, const QString& max, bool betweenCursors)
{
    if (language == Language::Russian)
        return QStringLiteral("%1: точек %2, среднее %3, СКЗ %4, мин. %5, макс. %6")
            .arg(betweenCursors ? QStringLiteral("Между курсорами") : QStringLiteral("Вся разность"))
            .arg(count)
            .arg(mean, rms, min, max);
    return QStringLiteral("%1: count %2, mean %3, RMS %4, min %5, max %6")
        .arg(betweenCursors ? QStringLiteral("Between the cursors") : QStringLiteral("The whole difference"))
        .arg(count)
        .arg(mean, rms, min, max);
}

QString noDifferenceText(Language language)
{
    return language == Language::Russian
               ? QStringLiteral("Для разности нужны две построенные кривые вкладки «График».")
               : QStringLiteral("The difference needs two curves drawn on the Graph tab.");
}

QString missingHeadersText(Language language, const QString& headers)
{
    return language == Language::Russian ? QStringLiteral("В новой записи нет столбцов: %1").arg(headers)
                                         : QStringLiteral("The new run has no column named %1").arg(headers);
}

QString nothingToApplyText(Language language)
{
    return language == Language::Russian
               ? QStringLiteral("Нет кривых на вкладке «График» и на портретах, которые можно применить к другому файлу.")
               : QStringLiteral("No curve of the Graph tab or the portraits to apply to another file.");
}

QString compareErrorText(Language language, const char* message)
{
    const QString english = QString::fromUtf8(message);
    if (language != Language::Russian)
        return english;
    static const std::pair<const char*, const char*> words[] = {
        {"a column of fewer than two values cannot be compared", "Столбец меньше чем из двух значений сравнивать нельзя."},
        {"the rate of evenly spaced values must be above 0", "Частота равномерных отсчётов должна быть больше 0."},
        {"every value needs its time", "У каждого значения должно быть своё время."},
        {"the times of a column must increase", "Времена столбца должны возрастать."},
        {"the columns do not overlap at any offset allowed", "Столбцы не перекрываются ни при каком допустимом сдвиге."},
        {"choose a column of a run for A and for B", "Выберите столбец записи для A и для B."},
        {"the difference needs two curves drawn on the Graph tab", "Для разности нужны две построенные кривые вкладки «График»."},
    };
    for (const auto& [en, ru] : words)
        if (english == QLatin1String(en))
            return QString::fromUtf8(ru);
    return english;
}

QString runEntry(int n, const QString& name)
{
    return QStringLiteral("%1: %2").arg(n).arg(name);
}

}  // namespace lang
