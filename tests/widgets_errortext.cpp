// What the error boxes say in each interface language: a cell that is not a
// number, a delimited text file that cannot be read as a table (each kind,
// with the file and the line it names), running out of memory; any other
// error says its own text. The title follows the language too.
#include "core/column.h"
#include "io/delimited.h"
#include "widgets/errorhandler.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

struct DelimitedCase {
    const char* name;
    std::string bytes;
    std::optional<int> headerLine;
    io::DelimitedError::Kind kind;
    std::size_t line;
    const char* russian;  // after "t.csv" (or "В t.csv")
};

}  // namespace

TEST(ErrorText, DelimitedTextThatIsNoTableIsSaidInBothLanguages)
{
    using Kind = io::DelimitedError::Kind;
    const DelimitedCase cases[] = {
        {"empty", "", {}, Kind::Empty, 0, " пуст"},
        {"binary", std::string("a;b\n1;\0\x01\x02\x03", 12) + std::string(64, '\0'), {}, Kind::Binary, 0,
         " — не текстовый файл: в нём двоичные данные"},
        {"comments only", "# one\n# two\n", {}, Kind::NoData, 0, " нет данных: только пустые строки и комментарии"},
        {"one line", "a;b;c\n", {}, Kind::SingleLine, 0, " одна строка: в таблице их должно быть не меньше двух"},
        {"a long line", "a,b\n1," + std::string(std::size_t{17} << 20, '7') + "\n3,4\n", {}, Kind::LongLine, 2,
         ": строка 2 длиннее 16 МиБ"},
        {"a far second line", "a" + std::string(std::size_t{5} << 20, 'x') + ",b\n1,2\n3,4\n", {},
         Kind::FarSecondLine, 0,
         ": вторая строка начинается дальше 4 МиБ от начала файла, слишком далеко, чтобы понять, как устроена "
         "таблица"},
        {"a quote never closed", "a;b\n\"1;2\n3;4\n", {}, Kind::UnclosedQuote, 2,
         ": кавычка, открытая в строке 2, не закрыта"},
        {"a header past the end", "a;b\n1;2\n3;4\n", 9, Kind::HeaderPastEnd, 9,
         ": строка 9 не может быть строкой заголовков: строк в файле 3"},
        {"a blank header", "a;b\n\n1;2\n3;4\n", 2, Kind::HeaderBlank, 2,
         ": строка 2 не может быть строкой заголовков: она пуста"},
        {"nothing but NUL bytes", std::string(16, '\0'), {}, Kind::OnlyNulBytes, 0,
         " пуст: в нём только нулевые байты (16)"},
    };
    for (const DelimitedCase& c : cases) {
        SCOPED_TRACE(c.name);
        io::DelimitedOptions o;
        o.headerLine = c.headerLine;
        try {
            io::parseDelimited(c.bytes, o, QStringLiteral("t.csv"));
            ADD_FAILURE() << "read";
        } catch (const io::DelimitedError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.fileName(), "t.csv");
            EXPECT_EQ(ui::errorText(e, false).toStdString(), e.what());
            const std::string russian = ui::errorText(e, true).toStdString();
            EXPECT_NE(russian, e.what());
            EXPECT_NE(russian.find("t.csv"), std::string::npos) << russian;
            EXPECT_TRUE(russian == std::string("t.csv") + c.russian
                            || russian == std::string("В t.csv") + c.russian)
                    << russian;
            // No English word is left (the file's name aside).
            for (const char* english : {"line", "file", "is ", "the "})
                EXPECT_EQ(russian.find(english), std::string::npos) << russian;
        }
    }
}

TEST(ErrorText, ACellThatIsNotANumberAndOtherErrorsInBothLanguages)
{
    const core::CellNotANumber cell("1,2,3", "U1 [V]", 7);
    EXPECT_EQ(ui::errorText(cell, false).toStdString(), "'1,2,3' in column 'U1 [V]', row 7, is not a number");
    EXPECT_EQ(ui::errorText(cell, true).toStdString(), "«1,2,3» в столбце «U1 [V]», строка 7, — не число");
    const std::bad_alloc memory;
    EXPECT_EQ(ui::errorText(memory, false).toStdString(), "Not enough memory to finish the command.");
    EXPECT_EQ(ui::errorText(memory, true).toStdString(), "Недостаточно памяти, чтобы закончить команду.");
    // An error of a file says its own text, which names the file.
    const io::IoError other("/x/y.qsdb: line 3 is not a whole number");
    EXPECT_EQ(ui::errorText(other, true).toStdString(), other.what());
    // A file that cannot be opened, read or written is said in Russian, the
    // system's reason as it is.
    const io::IoError absent("cannot open /x/z.txt: No such file or directory");
    EXPECT_EQ(ui::errorText(absent, true).toStdString(), "не удаётся открыть /x/z.txt: No such file or directory");
    EXPECT_EQ(ui::errorText(absent, false).toStdString(), absent.what());
    EXPECT_EQ(ui::errorText(io::IoError("cannot write /x/p.qsp: Permission denied"), true).toStdString(),
              "не удаётся записать /x/p.qsp: Permission denied");

    // The hook says the language; without one everything is English.
    ui::russianInterfaceHook() = nullptr;
    EXPECT_EQ(ui::errorTitle().toStdString(), "Error");
    EXPECT_EQ(ui::errorText(cell), ui::errorText(cell, false));
    bool russian = true;
    ui::russianInterfaceHook() = [&russian] { return russian; };
    EXPECT_EQ(ui::errorTitle().toStdString(), "Ошибка");
    EXPECT_EQ(ui::errorText(cell), ui::errorText(cell, true));
    russian = false;
    EXPECT_EQ(ui::errorTitle().toStdString(), "Error");
    ui::russianInterfaceHook() = nullptr;
}
