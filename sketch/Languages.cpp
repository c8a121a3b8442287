#include "sketch/Languages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace sketch {

namespace {

// Both pointers refer to string literals, so an Entry can be returned by value and nothing has to
// be freed.
struct Entry {
    const char* english;
    const char* russian;
};

Entry entry(Text which)
{
    switch (which) {
    case Text::File: return {"File", "Файл"};
    case Text::Close: return {"Close", "Закрыть"};
    case Text::Edit: return {"Edit", "Правка"};
    case Text::Clear: return {"Clear", "Очистить"};
    case Text::Help: return {"Help", "Помощь"};
    case Text::About: return {"About", "О программе"};
    case Text::DrawingTab: return {"Drawing", "Рисование"};
    case Text::DigitingTab: return {"Digiting", "Оцифровка"};
    case Text::SaveAs: return {"Save as...", "Сохранить как..."};
    case Text::OpenPicture: return {"Open picture", "Открыть картинку"};
    case Text::Digitize: return {"Digitize", "Оцифровать"};
    case Text::GraphColor: return {"Graph color", "Цвет графика"};
    case Text::SaveTitle: return {"Save", "Сохранить"};
    case Text::Ready: return {"Ready", "Готово"};
    case Text::ChooseColor:
        return {"Choose a color that will be adopted for the color chart(click the mouse on color)",
                "Выберите цвет графика (щёлкните мышью по цвету)"};
    case Text::CannotReadPicture:
        return {"Cannot read the picture %1: %2", "Не удаётся прочитать картинку %1: %2"};
    case Text::Calibrate: return {"Calibrate", "Калибровка"};
    case Text::LogX: return {"Logarithmic x", "Логарифмическая x"};
    case Text::LogY: return {"Logarithmic y", "Логарифмическая y"};
    case Text::Tolerance: return {"Tolerance", "Допуск"};
    case Text::PickX1: return {"Click the first point on the x axis", "Щёлкните первую точку на оси x"};
    case Text::PickX2: return {"Click the second point on the x axis", "Щёлкните вторую точку на оси x"};
    case Text::PickY1: return {"Click the first point on the y axis", "Щёлкните первую точку на оси y"};
    case Text::PickY2: return {"Click the second point on the y axis", "Щёлкните вторую точку на оси y"};
    case Text::Calibrated: return {"Calibrated", "Откалибровано"};
    case Text::NotCalibrated: return {"Not calibrated: heights in pixels", "Без калибровки: высоты в пикселях"};
    case Text::ValueTitle: return {"Calibrate", "Калибровка"};
    case Text::ValueLabel:
        return {"Value on the %1 at column %2, row %3:", "Значение на %1 в столбце %2, строке %3:"};
    case Text::AxisX: return {"x axis", "оси x"};
    case Text::AxisY: return {"y axis", "оси y"};
    case Text::NotANumber: return {"\"%1\" is not a number.", "«%1» — не число."};
    case Text::NotPositive:
        return {"The %1 is logarithmic: its values must be above 0.",
                "Шкала %1 логарифмическая: её значения должны быть больше 0."};
    case Text::SamePixel:
        return {"The two points of the %1 are the same pixel: click the second point again.",
                "Две точки %1 — один и тот же пиксель: щёлкните вторую точку ещё раз."};
    case Text::SameValue:
        return {"The two points of the %1 have the same value: click the second point again.",
                "У двух точек %1 одно и то же значение: щёлкните вторую точку ещё раз."};
    case Text::Parallel:
        return {"The points of the x axis lie along the y axis: click the second point of the x axis again.",
                "Точки оси x лежат вдоль оси y: щёлкните вторую точку оси x ещё раз."};
    case Text::NotFinished:
        return {"The calibration is not finished: click the remaining points, or press \"Calibrate\" to cancel it.",
                "Калибровка не закончена: щёлкните оставшиеся точки или нажмите «Калибровка», чтобы её отменить."};
    case Text::NothingInPlotArea:
        return {"No pixel inside the plot area has the graph color within the tolerance.",
                "Внутри области графика нет пикселей цвета графика в пределах допуска."};
    case Text::NothingOfTheColour:
        return {"No pixel of the picture has the graph color within the tolerance.",
                "В картинке нет пикселей цвета графика в пределах допуска."};
    case Text::LogMark: return {" (log)", " (лог.)"};
    case Text::TableFilter: return {"Tab-separated values (*.tsv)", "Значения через табуляцию (*.tsv)"};
    case Text::AboutTitle: return {"About", "О программе"};
    case Text::AboutIdea: return {"Idea: QUORVEX team", "Идея: команда QUORVEX"};
    case Text::AboutCode: return {"Code: QUORVEX team", "Программа: команда QUORVEX"};
    case Text::AboutDigitizing: return {"Digitizing: QUORVEX team", "Оцифровка: команда QUORVEX"};
    case Text::AboutTests: return {"Tests: QUORVEX team", "Тесты: команда QUORVEX"};
    case Text::BitmapFilter: return {"Bitmap file (*.bmp)", "Точечный рисунок (*.bmp)"};
    case Text::PictureFilter:
        return {"PNG and JPEG pictures (*.png *.jpg *.jpeg)", "Картинки PNG и JPEG (*.png *.jpg *.jpeg)"};
    case Text::PlotAreaTool: return {"Plot area", "Область графика"};
    case Text::PlotAreaHint:
        return {"Drag a rectangle over the part of the picture to trace; a click without dragging goes back to "
                "the axes' frame",
                "Обведите мышью прямоугольник части картинки, которую нужно оцифровать; щелчок без "
                "перетаскивания возвращает рамку осей"};
    case Text::MarkArea:
        return {"Drag a rectangle over the plot area (a click: the axes' frame again)",
                "Обведите мышью область графика (щелчок — снова рамка осей)"};
    case Text::ZoomFit: return {"Fit", "По размеру"};
    case Text::ZoomFitHint:
        return {"Show the whole picture (the wheel zooms about the pointer)",
                "Показать всю картинку (колесо мыши меняет масштаб у указателя)"};
    case Text::ZoomActual: return {"1:1", "1:1"};
    case Text::ZoomActualHint: return {"The picture at its natural size", "Картинка в натуральную величину"};
    case Text::AreaFound: return {"the axes' frame found in the picture", "рамка осей, найденная в картинке"};
    case Text::AreaMarked: return {"the rectangle marked", "обведённый прямоугольник"};
    case Text::AreaWhole:
        return {"the whole picture (no axes' frame found)", "вся картинка (рамка осей не найдена)"};
    case Text::PlotAreaIs: return {"plot area: %1", "область графика: %1"};
    case Text::Traced:
        return {"Ready: %1 of %2 columns traced in the plot area (%3).",
                "Готово: оцифровано %1 из %2 столбцов в области графика (%3)."};
    case Text::LeftOut: return {"Left out: columns %1.", "Пропущены столбцы %1."};
    case Text::OutsideArea: return {"outside the plot area", "вне области графика"};
    case Text::NoColour: return {"no pixel of the graph color", "нет пикселей цвета графика"};
    case Text::AtEdge:
        return {"the graph color only at the plot area's edge (axes, frame)",
                "цвет графика только у края области графика (оси, рамка)"};
    case Text::AndMore: return {"and %1 more", "и ещё %1"};
    }
    return {"", ""};
}

}  // namespace

QString text(Language language, Text which)
{
    const Entry e = entry(which);
    return QString::fromUtf8(language == Language::Russian ? e.russian : e.english);
}

Language storedLanguage()
{
    // The store: "SoftWare/Quorvex System.conf" in the user's configuration
    // folder, one Name=value a line, names in any case.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only as an absolute path; unset, empty or relative, it gives way to
    // .config in the home folder.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    QFile file(base + QStringLiteral("/SoftWare/Quorvex System.conf"));
    if (!file.open(QIODevice::ReadOnly))
        return Language::English;
    // Reads at most 65536 bytes, so a setting beyond that point is not seen.
    const QStringList lines = QString::fromUtf8(file.read(1 << 16)).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first line with this name decides and ends the search. "languages = Rus" selects
        // Russian, since the name ignores case and blanks are trimmed, but the value is compared
        // exactly, so "rus" gives English. A line that begins with '=' has no name and is passed
        // over.
        if (eq > 0 && line.left(eq).trimmed().compare(QStringLiteral("Languages"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed() == QStringLiteral("Rus") ? Language::Russian : Language::English;
    }
    return Language::English;
}

}  // namespace sketch
