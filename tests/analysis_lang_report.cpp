// What the delimited text reader and the time base say of a file, in the
// Russian interface: every decision, warning and note line the reader gives
// for a set of files made to draw each of them out, and the time base's
// reports, said in Russian (no English word left but names: UTF-8, uchardet,
// Windows-1251, NUL and what the file holds); the preview shows them so.
#include "window/Languages.h"

#include "io/delimited.h"
#include "io/timebase.h"
#include "widgets/delimitedpreview.h"
#include "widgets/timebasebox.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The English words left in a line, the names and quoted texts aside.
QStringList englishLeft(QString line)
{
    line.remove(QRegularExpression(QStringLiteral("«[^»]*»|\"[^\"]*\"")));
    // A stamp shown as it is written: "never -> (не читается)".
    line.remove(QRegularExpression(QStringLiteral("(^|; )[^;]*? -> ")));
    line.remove(QRegularExpression(QStringLiteral("\\b[A-Z][a-z]+/[A-Za-z_]+\\b")));  // a zone
    for (const char* name : {"UTF-8", "UTF-16", "uchardet", "Windows-1251", "Windows-1252", "NUL", "KOI8-R", "LE", "BE",
                             "UTC"})
        line.remove(QString::fromUtf8(name), Qt::CaseInsensitive);
    QStringList words;
    for (auto it = QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).globalMatch(line); it.hasNext();)
        words << it.next().captured();
    return words;
}

struct FileCase {
    const char* name;
    std::string bytes;
    io::DelimitedOptions options;
};

std::string utf16le(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace

TEST(RussianReport, EveryLineTheReaderGivesIsSaidInRussian)
{
    std::string ragged = "a;b;c\n";
    for (int i = 0; i < 30; ++i)
        ragged += i % 2 ? "1;2\n" : "1;2;3\n";
    io::DelimitedOptions asked;
    asked.delimiter = io::Delimiter::Semicolon;
    asked.decimalMark = ',';
    asked.headerLine = 1;
    asked.encoding = io::TextEncoding::Utf8;
    io::DelimitedOptions noHeader;
    noHeader.headerLine = 0;
    const FileCase cases[] = {
        {"semicolons, decimal commas", "U1 [V];U2\n1,5;2\n2,5;3\n3;4\n", {}},
        {"tabs, byte-order mark", "\xEF\xBB\xBFx\ty\n1.5\t2\n2\t3\n", {}},
        {"UTF-16 without a mark", utf16le("x,y\n1,2\n3,4\n"), {}},
        {"Windows-1251", "\xE2\xF0\xE5\xEC\xFF;\xE4\xE0\xED\xED\xFB\xE5\n1;2\n3;4\n\xEF\xF0\xE8\xEC\xE5\xF0;5\n", {}},
        {"undecided thousands", "a;b\n1,000;2\n2,000;3\n", {}},
        {"thousands separator", "a;b\n1,000.5;2\n2,000.25;3\n3.5;4\n", {}},
        {"ragged", ragged, {}},
        {"asked", "a;b\n1,5;2\n", asked},
        {"numbers only", "1 2\n3 4\n5 6\n", {}},
        {"no header asked", "a,b\n1,2\n3,4\n", noHeader},
        {"text only", "a,b\nc,d\ne,f\n", {}},
        {"comment header", "# x y\n1 2\n3 4\n", {}},
        {"label", "Data: x y\n1 2\n3 4\n", {}},
        {"padding", std::string("a;b\n1;2\n3;4\n") + std::string(64, '\0'), {}},
        {"pipes", "a|b|c\n1|2|3\n4|5|6\n", {}},
        {"quotes", "a,b\n\"1\",2\n3,4\n", {}},
    };
    int lines = 0;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        io::DelimitedResult r;
        try {
            r = io::parseDelimited(c.bytes, c.options, "t.csv");
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        auto check = [&](const std::vector<std::string>& said, bool note) {
            for (const std::string& s : said) {
                const QString english = QString::fromStdString(s);
                const QString russian = lang::russianReport(english, note);
                if (note && !english.contains("NUL byte") && !english.startsWith("header label"))
                    EXPECT_EQ(russian, english);  // the file's own line
                else
                    EXPECT_EQ(englishLeft(russian), QStringList{}) << s << "\n" << russian.toStdString();
                ++lines;
            }
        };
        check(r.decisions, false);
        check(r.warnings, false);
        check(r.notes, true);
    }
    EXPECT_GT(lines, 40);
}

TEST(RussianReport, TheTimeBasesReportIsSaidInRussian)
{
    const std::string times = "t [s];U\n0;1\n0.1;2\n0.1;3\n0.35;4\nx;5\n0.5;6\n;7\n2.5;8\n";
    const io::DataTable table = io::parseDelimited(times, {}, "t.csv").table;
    QStringList reports;
    io::TimeBaseChoice rate;
    rate.kind = io::TimeBaseChoice::Kind::Rate;
    rate.rate = 2;
    reports << io::stepsReport(io::resolveTimeBase(table, rate, 1));
    io::TimeBaseChoice column;
    column.kind = io::TimeBaseChoice::Kind::Column;
    column.column = 0;
    reports << io::stepsReport(io::resolveTimeBase(table, column, 1));
    const std::string evenly = "t [ms];U\n0;1\n10;2\n20;3\n";
    reports << io::stepsReport(io::resolveTimeBase(io::parseDelimited(evenly, {}, "e.csv").table, column, 1));
    const std::string stamps = "when;U\n2026-03-29 01:30:00;1\n2026-03-29 02:30:00;2\nnever;3\n2026-03-29 03:30:00;4\n";
    const io::DataTable dated = io::parseDelimited(stamps, {}, "d.csv").table;
    io::TimeBaseChoice zone;
    zone.kind = io::TimeBaseChoice::Kind::DateTime;
    zone.column = 0;
    zone.zone = "Europe/Berlin";
    reports << io::stepsReport(io::resolveTimeBase(dated, zone, 1));
    reports << io::stampPreview(dated, zone).join("; ");
    for (const char* refused : {"a rate of samples per second is a number above 0",
                                "the table has no column 7 for its time",
                                "column \"U\" holds no time that can be read"})
        reports << refused;
    for (const QString& english : reports) {
        const QString russian = lang::russianReport(english, false);
        EXPECT_EQ(englishLeft(russian), QStringList{}) << english.toStdString() << "\n" << russian.toStdString();
    }
    EXPECT_TRUE(reports.join('\n').contains("gap"));
    // English stays as it is.
    EXPECT_EQ(lang::timeBaseWords(lang::Language::English).report, nullptr);
}

// The preview of a file in Russian: its decision lines, warnings and time base
// report in Russian, in English again when the interface is.
TEST(RussianReport, ThePreviewShowsTheReadersLinesInTheInterfacesLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("t.csv");
    testing_support::writeFile(file.toStdString(), "U1 [V];U2\n1,000;2\n2,000;3\n");
    ui::DelimitedPreview preview(file, nullptr);
    lang::applyPreview(lang::Language::Russian, &preview);
    const QString decisions = preview.DecisionsLabel->text();
    EXPECT_TRUE(decisions.startsWith("кодировка: UTF-8, корректный UTF-8\nразделитель: точка с запятой"))
        << decisions.toStdString();
    EXPECT_EQ(englishLeft(decisions), QStringList{}) << decisions.toStdString();
    EXPECT_EQ(englishLeft(preview.WarningLabel->text()), QStringList{}) << preview.WarningLabel->text().toStdString();
    EXPECT_FALSE(preview.WarningLabel->text().isEmpty());
    // Every label of the dialog (the time base's report among them).
    for (const QLabel* label : preview.findChildren<QLabel*>())
        EXPECT_EQ(englishLeft(label->text()), QStringList{})
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    lang::applyPreview(lang::Language::English, &preview);
    EXPECT_TRUE(preview.DecisionsLabel->text().startsWith("encoding: UTF-8, valid UTF-8"));
}

// The errors the window's tables know, whole; any other text comes back as it is.
TEST(RussianReport, ErrorsTheTablesKnowAreSaidInRussian)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/c.qsdb: line 3 is not a whole number", "/tmp/c.qsdb: строка 3 — не целое число"},
        {"\"Mars/Olympus\" is no time zone (a name such as Europe/Berlin, or UTC)",
         "«Mars/Olympus» — не часовой пояс (название вроде Europe/Berlin или UTC)"},
        {"A picture of 0 x 20 pixels cannot be made: each side is from 1 to 20000 pixels.",
         "Нельзя сделать рисунок 0 × 20 пикселей: каждая сторона — от 1 до 20000 пикселей."},
        {"Printing on office failed: the print job was not accepted.",
         "Печать на office не удалась: задание печати не принято."},
        {"the Savitzky-Golay order (5) must be less than the window (5)",
         "порядок Савицкого-Голея (5) должен быть меньше окна (5)"},
        {"/tmp/p.qsp: line 12 is no smoothing code (9)", "/tmp/p.qsp: строка 12 — не код сглаживания (9)"},
        {"/tmp/p.qsp: 'spectrum' is no view (graph, phase, pseudo or five)",
         "/tmp/p.qsp: «spectrum» — не вид (graph, phase, pseudo or five)"},
        {"Cannot read the workbook \"/tmp/w.xls\": it is neither an Excel workbook (.xls, .xlsx) nor an "
         "OpenDocument spreadsheet (.ods).",
         "Не удаётся прочитать книгу «/tmp/w.xls»: это не книга Excel (.xls, .xlsx) и не электронная таблица "
         "OpenDocument (.ods)."},
        {"Cannot read the workbook \"/tmp/e.xlsx\": the workbook is password-protected (encrypted).",
         "Не удаётся прочитать книгу «/tmp/e.xlsx»: книга защищена паролем (зашифрована)."},
        {"Cannot read the workbook \"/tmp/z.xlsx\": the file is empty.", "Не удаётся прочитать книгу «/tmp/z.xlsx»: файл пуст."},
        {"something no table knows", "something no table knows"},
    };
    for (const auto& [english, russian] : cases)
        EXPECT_EQ(lang::russianError(QString::fromUtf8(english)), QString::fromUtf8(russian)) << english;
}
