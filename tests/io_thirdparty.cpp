// Workbooks of other projects (tests/fixtures/thirdparty, see its SOURCES.md)
// read with the cells independent readers give for them: each case names a
// file, the size of the table (columns, and rows with the two empty rows the
// import adds) and cells that show what the file once got wrong.
#include "io_workbook_support.h"
#include "io/loaders.h"
#include "io/workbook/workbook_reader.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <freexl.h>
#include <gtest/gtest.h>
#include <nettle/arcfour.h>
#include <nettle/sha1.h>

#include "encrypted_package.h"

#include <charconv>
#include <functional>
#include <set>
#include <tuple>
#include <cmath>
#include <string>
#include <vector>

namespace {

using io::DataTable;

std::string thirdParty(const std::string& name) { return testing_support::fixture("thirdparty/" + name); }

struct Cell {
    int row;
    int col;
    const char* text;
};

struct Case {
    const char* file;
    int cols;
    int rows;  // with the two empty rows below the last used one
    std::vector<Cell> cells;
    int filled = -1;  // cells holding text, when checked
};

void expectCells(const Case& c)
{
    SCOPED_TRACE(c.file);
    DataTable table;
    try {
        io::ImportWorkbook(table, QString::fromStdString(thirdParty(c.file)));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return;
    }
    EXPECT_EQ(table.colCount(), c.cols);
    EXPECT_EQ(table.rowCount(), c.rows);
    for (const Cell& cell : c.cells)
        EXPECT_EQ(table.cell(cell.col, cell.row), cell.text) << "row " << cell.row << ", column " << cell.col;
    if (c.filled >= 0) {
        int filled = 0;
        for (int col = 0; col < table.colCount(); ++col)
            for (int row = 0; row < table.rowCount(); ++row)
                filled += !table.cell(col, row).empty();
        EXPECT_EQ(filled, c.filled);
    }
}

DataTable load(const std::string& path)
{
    DataTable table;
    io::ImportWorkbook(table, QString::fromStdString(path));
    return table;
}

// Whether our text of a cell (C locale) is the value FreeXL gives for it.
::testing::AssertionResult sameAsFreeXl(const FreeXL_CellValue& v, std::string_view ours)
{
    const QString text = QString::fromUtf8(ours.data(), static_cast<qsizetype>(ours.size()));
    switch (v.type) {
    case FREEXL_CELL_NULL:
        if (ours.empty())
            return ::testing::AssertionSuccess();
        break;
    case FREEXL_CELL_INT:
    case FREEXL_CELL_DOUBLE: {
        const double expected = v.type == FREEXL_CELL_INT ? v.value.int_value : v.value.double_value;
        double actual = 0;
        const auto r = std::from_chars(ours.data(), ours.data() + ours.size(), actual);
        if (r.ec == std::errc() && r.ptr == ours.data() + ours.size()
            && std::fabs(actual - expected) <= 1e-14 * std::fabs(expected))
            return ::testing::AssertionSuccess();
        break;
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        if (ours == v.value.text_value)
            return ::testing::AssertionSuccess();
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        const QString theirs = QString::fromUtf8(v.value.text_value);
        const QLocale c = QLocale::c();
        bool same = false;
        if (v.type == FREEXL_CELL_DATE)
            same = c.toDate(text, QStringLiteral("d MMM yyyy")) == QDate::fromString(theirs, Qt::ISODate);
        else if (v.type == FREEXL_CELL_TIME)
            same = text == theirs;
        else {
            const QDateTime at = QDateTime::fromString(theirs, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            same = c.toDateTime(text, QStringLiteral("d MMM yyyy HH:mm:ss")) == at
                || (at.time() == QTime(0, 0) && c.toDate(text, QStringLiteral("d MMM yyyy")) == at.date());
        }
        if (same)
            return ::testing::AssertionSuccess();
        break;
    }
    default:
        break;
    }
    return ::testing::AssertionFailure() << "\"" << ours << "\" (FreeXL: type " << v.type << ")";
}

// Compares every cell of our table with what FreeXL reads from the first
// worksheet of the file at freeXlPath.
void expectFreeXlCells(const DataTable& table, const std::string& freeXlPath)
{
    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(freeXlPath.c_str(), &handle), FREEXL_OK);
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short cols = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(handle, &rows, &cols), FREEXL_OK);
    int filled = 0;
    const int allRows = std::max<int>(static_cast<int>(rows), table.rowCount());
    const int allCols = std::max<int>(cols, table.colCount());
    for (int row = 0; row < allRows; ++row) {
        for (int col = 0; col < allCols; ++col) {
            FreeXL_CellValue v;
            v.type = FREEXL_CELL_NULL;
            if (row < static_cast<int>(rows) && col < cols)
                ASSERT_EQ(freexl_get_cell_value(handle, static_cast<unsigned>(row), static_cast<unsigned short>(col), &v), FREEXL_OK);
            const std::string_view ours = row < table.rowCount() && col < table.colCount() ? table.cell(col, row) : "";
            EXPECT_TRUE(sameAsFreeXl(v, ours)) << "row " << row << ", column " << col;
            filled += !ours.empty();
        }
    }
    freexl_close(handle);
    EXPECT_GT(filled, 0);
}

class ThirdParty : public ::testing::Test {
protected:
    wbtest::LocaleScope locale_{QLocale::c()};
    QTemporaryDir dir_;
};

// The date system of the workbook's own properties, not of an extension's.
TEST_F(ThirdParty, DateSystem1904BesideAnExtensionsWorkbookProperties)
{
    const Case cases[] = {
        // Column C holds TEXT(B, "YYYY-MM-DD") as the file's own check.
        {"sheetjs__1904__1904.xlsx", 4, 7,
         {{0, 0, "1"}, {0, 1, "2 Jan 1904"}, {0, 2, "1904-01-02"}, {1, 1, "12 Jan 1904"},
          {2, 1, "21 Apr 1904"}, {3, 1, "16 Jan 1907"}, {4, 1, "3 Jun 1934"}, {4, 2, "1934-06-03"}}},
        // M12 holds the serial 43708 of the 1904 system.
        {"edr__src__TestData__Test_git_Issue_649_Date1904_Parsings.xlsx", 13, 14, {{11, 12, "1 Sep 2023"}}},
    };
    for (const Case& c : cases)
        expectCells(c);
}

// The workbook of the file, not the one of an object embedded in it; a BIFF5
// workbook without a code page record is in its fonts' character set.
TEST_F(ThirdParty, WorkbookStreamOfTheTopStorage)
{
    const Case c{"edr__src__TestData__Test_git_issue_411.xls", 158, 52,
                 {{1, 1, "Универсальный передаточный\nдокумент"}, {1, 30, "AM-0007130"},
                  {4, 47, "ООО \"АВД Моторс\""}, {49, 81, "М.П."}},
                 305};
    expectCells(c);
}

// A compound file whose last sector is cut short (the unused end of it left
// out) reads as the file padded with zeros to the whole sector does, and for
// the files FreeXL reads, with FreeXL's cells.
TEST_F(ThirdParty, LastSectorCutShort)
{
    const Case cases[] = {
        {"calamine__tests__OOM_alloc2.xls", 74, 194,
         {{0, 0, "Sales_Statement_Id"}, {1, 0, "25885"}, {1, 1, "15464SA"}, {191, 0, "25885"}}, 9731},
        {"edr__src__TestData__Test_Row1217NotRead.xls", 11, 1320, {}, 10444},
        {"poi__test-data__spreadsheet__47245_test.xls", 17, 152,
         {{1, 2, "Bursa Malaysia Derivatives Trading Summary"}, {149, 2, "Prepared by Bursa Malaysia Derivatives Berhad."}},
         1474},
        {"poi__test-data__spreadsheet__47251.xls", 32, 36, {}, 233},
        {"poi__test-data__spreadsheet__50426.xls", 8, 99,
         {{0, 1, "Well"}, {0, 6, "Cq"}, {1, 1, "A01"}, {1, 6, "19.3636612277767"}, {96, 1, "H12"}}, 567},
        {"poi__test-data__spreadsheet__53984.xls", 8, 213, {{210, 0, "Saudi Arabia-Riyadh"}, {210, 1, "96614"}}, 1370},
        {"phpss__tests__data__Reader__XLS__sample.xls", 22, 4, {{0, 0, "Title"}, {0, 1, "MSKU"}}, 35},
    };
    const std::set<std::string> readByFreeXl = {"edr__src__TestData__Test_Row1217NotRead.xls",
                                                "poi__test-data__spreadsheet__47251.xls",
                                                "phpss__tests__data__Reader__XLS__sample.xls"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes = testing_support::readFile(thirdParty(c.file));
        ASSERT_NE((bytes.size() - 512) % 512, 0u) << "the last sector is whole";
        bytes.append(512 - (bytes.size() - 512) % 512, '\0');
        const std::string padded = dir_.filePath(QStringLiteral("padded.xls")).toStdString();
        testing_support::writeFile(padded, bytes);
        expectCells(c);
        const DataTable cut = load(thirdParty(c.file));
        const DataTable whole = load(padded);
        ASSERT_EQ(cut.colCount(), whole.colCount());
        ASSERT_EQ(cut.rowCount(), whole.rowCount());
        for (int col = 0; col < cut.colCount(); ++col)
            for (int row = 0; row < cut.rowCount(); ++row)
                ASSERT_EQ(cut.cell(col, row), whole.cell(col, row)) << "row " << row << ", column " << col;
        if (readByFreeXl.count(c.file))
            expectFreeXlCells(cut, padded);
        // One byte less is a byte of the workbook stream missing (but in the
        // small file, whose stream ends before its container does): refused.
        if (c.file != std::string("phpss__tests__data__Reader__XLS__sample.xls")) {
            bytes = testing_support::readFile(thirdParty(c.file));
            bytes.pop_back();
            testing_support::writeFile(padded, bytes);
            EXPECT_THROW(load(padded), io::IoError);
        }
    }
}

// Workbooks encrypted with the default password open without asking; the
// same files with a verifier that the default password does not match (as a
// real password gives) keep the clear message.
TEST_F(ThirdParty, DefaultPasswordEncryption)
{
    const Case cases[] = {
        {"edr__src__TestData__TestExcel_2040.xls", 3, 4,
         {{0, 0, "Name"}, {0, 1, "Id"}, {0, 2, "Education"}, {1, 0, "Kathiravan"}, {1, 1, "100"}, {1, 2, "M.S"}}, 6},
        {"edr__src__TestData__protectedsheet-xxx.xls", 1, 4, {{0, 0, "x"}, {1, 0, "1.4"}}, 2},
        {"poi__test-data__spreadsheet__50833.xls", 1, 3, {{0, 0, "test cell value"}}, 1},
        {"phpss__tests__data__Reader__XLS__pwtest.xls", 1, 3, {{0, 0, "x"}}, 1},
    };
    // FILEPASS, RC4 with MD5 keys: type 1, version 1.1, then the salt and
    // the encrypted verifier.
    const std::string filePass("\x2F\x00\x36\x00\x01\x00\x01\x00\x01\x00", 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        expectCells(c);
        std::string bytes = testing_support::readFile(thirdParty(c.file));
        const std::size_t at = bytes.find(filePass);
        ASSERT_NE(at, std::string::npos);
        bytes[at + filePass.size() + 16] ^= 0x01;  // the first byte of the encrypted verifier
        const std::string other = dir_.filePath(QStringLiteral("other_password.xls")).toStdString();
        testing_support::writeFile(other, bytes);
        try {
            load(other);
            ADD_FAILURE() << "opened";
        } catch (const io::IoError& e) {
            EXPECT_NE(std::string(e.what()).find("password-protected (encrypted)"), std::string::npos) << e.what();
        }
    }
}

// Formula cells stored as the older FORMULA record (0x0406) in a BIFF8
// sheet give their cached values as the current record's do.
TEST_F(ThirdParty, OlderFormulaRecordsInBiff8)
{
    const Case c{"poi__test-data__spreadsheet__WrongFormulaRecordType.xls", 3, 6,
                 {{0, 0, "Sum of Numbers"}, {0, 2, "Dates?"}, {1, 0, "1"}, {1, 2, "1 Jan 2009"},
                  {3, 0, "3"}, {3, 1, "2"}, {3, 2, "2 Jan 2009"}},
                 12};
    expectCells(c);
}

// Parts in UTF-16: with a byte order mark (little endian) and without one
// (big endian, the workbook part only).
TEST_F(ThirdParty, XmlPartsInUtf16)
{
    const Case cases[] = {
        {"roo__test__files__Pfand_from_windows_phone.xlsx", 5, 9,
         {{0, 1, "Summe"}, {1, 0, "14 Sep 2011"}, {1, 1, "3.81"}, {1, 2, "0.7"}, {1, 3, "2.81"}, {1, 4, "0.3"},
          {2, 0, "15 Sep 2011"}, {2, 3, "3.48"}, {6, 1, "0"}}},
        {"phpss__tests__data__Reader__XLSX__utf16be.xlsx", 1, 3, {{0, 0, "1"}}},
    };
    for (const Case& c : cases)
        expectCells(c);
}

// Pretty printed content: the line breaks and blanks around paragraphs are
// not cell text.
TEST_F(ThirdParty, IndentedOds)
{
    const Case cases[] = {
        {"phpss__tests__data__Reader__Ods__issue.804.ods", 14, 4,
         {{0, 0, "Name"}, {0, 6, "Straße"}, {0, 13, "E-mail"}, {1, 0, "Fodfdsnad"}, {1, 6, "addas"}}, 16},
        {"phpss__tests__data__Reader__Ods__issue.4435b.ods", 1, 5, {{0, 0, "1"}, {2, 0, "3"}}, 2},
        {"pretty_min.ods", 2, 5, {{0, 0, "U"}, {0, 1, "I"}, {1, 0, "1.5"}, {2, 0, "2.5"}, {2, 1, "7"}}, 5},
    };
    for (const Case& c : cases)
        expectCells(c);
}

// A BIFF5 workbook in the Mac Central European code page (10029).
TEST_F(ThirdParty, MacCodePage)
{
    const Case c{"phpss__tests__data__Reader__XLS__maccentraleurope.biff5.xls", 16, 5,
                 {{0, 0, "NumerPolisy"}, {0, 8, "Ładowność"}, {0, 9, "PojemnoscSilnika"}, {2, 5, "SKODA"}, {2, 6, "Octavia"}}};
    expectCells(c);
}

// Files other readers open though they break a rule: a string of the shared
// string table that leaves a byte over before its continuation (after an
// empty continuation), and a compound file whose byte order mark is the
// wrong way round (FreeXL's cells).
TEST_F(ThirdParty, SmallBreaksOfTheRules)
{
    const Case cases[] = {
        {"edr__src__TestData__Test_git_issue_467_empty_continue_leftoverbytes.xls", 13, 99,
         {{0, 2, "European Commission - Energy Policy"}, {7, 4, "9007"}, {8, 0, "Czech Republic (CZK)"}}, 322},
        {"phpss__tests__data__Reader__XLS__pr.4687.excel.badendian.xls", 4, 4,
         {{0, 0, "1"}, {0, 3, "4"}, {1, 0, "5"}, {1, 3, "8"}}, 8},
    };
    for (const Case& c : cases)
        expectCells(c);
    const std::string badEndian = thirdParty("phpss__tests__data__Reader__XLS__pr.4687.excel.badendian.xls");
    expectFreeXlCells(load(badEndian), badEndian);
    // The shared string whose continuation follows a left over byte goes on
    // with the continuation's characters.
    const DataTable t = load(thirdParty(cases[0].file));
    EXPECT_NE(t.cell(0, 96).find("sion accepts no responsibility"), std::string_view::npos);
}

// Worksheets of the first file versions: the same sheet written as BIFF2,
// BIFF3 and BIFF4 gives the same table (numbers, labels, dates by their
// formats, formulas' cached values); a BIFF4 sheet without formats.
TEST_F(ThirdParty, FirstFileVersions)
{
    const std::vector<Cell> cells = {
        {0, 0, "1"},           {0, 1, "Hi"},        {0, 2, "10.22"},         {0, 3, "14.7543176023568"},
        {0, 4, "21.0410757253369"}, {1, 2, "22 Feb 2007"}, {2, 2, "19 Jan 2002"}, {3, 1, "you doing"},
        {6, 1, "and "},        {9, 0, "10"},        {9, 1, "today?"},        {9, 2, "1385729.234"},
        {9, 4, "219.041075725337"},
    };
    const Case cases[] = {
        {"edr__src__TestData__as3xls_BIFF2.xls", 5, 12, cells, 50},
        {"edr__src__TestData__as3xls_BIFF3.xls", 5, 12, cells, 50},
        {"edr__src__TestData__as3xls_BIFF4.xls", 5, 12, cells, 50},
        {"xlrd__tests__samples__biff4_no_format_no_window2.xls", 4, 29,
         {{0, 0, "ID"}, {0, 3, "SUB"}, {1, 1, "DOG & CAT PRODUCTS"}, {1, 2, "Dog & Cat Product"}, {26, 0, "Z"},
          {26, 2, "Giftware"}},
         69},
    };
    for (const Case& c : cases)
        expectCells(c);
    const DataTable biff2 = load(thirdParty(cases[0].file));
    for (const char* other : {cases[1].file, cases[2].file}) {
        const DataTable t = load(thirdParty(other));
        for (int col = 0; col < biff2.colCount(); ++col)
            for (int row = 0; row < biff2.rowCount(); ++row)
                EXPECT_EQ(t.cell(col, row), biff2.cell(col, row)) << other << " row " << row << ", column " << col;
    }
}

// A BIFF8 workbook encrypted with RC4 CryptoAPI as the published format
// describes it, made here on its own: the key of each 1024-byte block of the
// stream is SHA-1(SHA-1(salt, password), block number), cut to the key size
// (a 40-bit key padded with zeros to 128 bits); record headers, BOF, FILEPASS
// and the sheet offsets of BOUNDSHEET stay in clear.
std::string cryptoApiWorkbook(const std::u16string& password, unsigned keyBits, int cells)
{
    std::string pass;
    for (char16_t c : password)
        wbtest::put16(pass, c);
    const std::string salt = "0123456789abcdef";
    const std::string verifier = "fedcba9876543210";
    auto sha1 = [](const std::string& a, const std::string& b) {
        sha1_ctx ctx;
        sha1_init(&ctx);
        sha1_update(&ctx, a.size(), reinterpret_cast<const std::uint8_t*>(a.data()));
        sha1_update(&ctx, b.size(), reinterpret_cast<const std::uint8_t*>(b.data()));
        std::string digest(SHA1_DIGEST_SIZE, '\0');
        sha1_digest(&ctx, SHA1_DIGEST_SIZE, reinterpret_cast<std::uint8_t*>(digest.data()));
        return digest;
    };
    const std::string h0 = sha1(salt, pass);
    auto keyStream = [&](std::uint32_t block, std::size_t n) {
        std::string b;
        wbtest::put32(b, block);
        std::string key = sha1(h0, b).substr(0, keyBits / 8);
        if (keyBits == 40)
            key.resize(16, '\0');
        arcfour_ctx ctx;
        arcfour_set_key(&ctx, key.size(), reinterpret_cast<const std::uint8_t*>(key.data()));
        std::string out(n, '\0');
        arcfour_crypt(&ctx, n, reinterpret_cast<std::uint8_t*>(out.data()), reinterpret_cast<const std::uint8_t*>(out.data()));
        return out;
    };

    std::string filePass;
    wbtest::put16(filePass, 1);  // RC4
    wbtest::put16(filePass, 4);  // CryptoAPI 4.2
    wbtest::put16(filePass, 2);
    wbtest::put32(filePass, 0x04);
    std::string header;
    for (std::uint32_t v : {0x04u, 0u, 0x6801u, 0x8004u, keyBits, 1u, 0u, 0u})
        wbtest::put32(header, v);
    header += std::string(2, '\0');  // no provider name
    wbtest::put32(filePass, static_cast<std::uint32_t>(header.size()));
    filePass += header;
    wbtest::put32(filePass, 16);
    filePass += salt;
    std::string secret = verifier + sha1(verifier, "");
    const std::string pad = keyStream(0, secret.size());
    for (std::size_t i = 0; i < secret.size(); ++i)
        secret[i] = static_cast<char>(secret[i] ^ pad[i]);
    filePass += secret.substr(0, 16);
    wbtest::put32(filePass, SHA1_DIGEST_SIZE);
    filePass += secret.substr(16);

    std::string cellRecords;
    for (int i = 0; i < cells; ++i) {
        std::string d;
        wbtest::put16(d, static_cast<unsigned>(i));
        wbtest::put16(d, 0);
        wbtest::put16(d, 0);
        wbtest::putDouble(d, i * 1.5);
        cellRecords += wbtest::record(0x0203, d);
    }
    std::string stream = wbtest::biffWorkbook(wbtest::record(0x002F, filePass), cellRecords);
    std::string keys;
    for (std::uint32_t block = 0; keys.size() < stream.size(); ++block)
        keys += keyStream(block, 1024);
    for (std::size_t pos = 0; pos + 4 <= stream.size();) {
        const unsigned type = static_cast<unsigned char>(stream[pos]) | static_cast<unsigned char>(stream[pos + 1]) << 8;
        const std::size_t length = static_cast<unsigned char>(stream[pos + 2]) | static_cast<unsigned char>(stream[pos + 3]) << 8;
        if (type != 0x0809 && type != 0x002F)
            for (std::size_t i = pos + 4 + (type == 0x0085 ? 4 : 0); i < pos + 4 + length; ++i)
                stream[i] = static_cast<char>(stream[i] ^ keys[i]);
        pos += 4 + length;
    }
    return wbtest::compoundFile(u"Workbook", stream);
}

TEST_F(ThirdParty, DefaultPasswordRc4CryptoApi)
{
    for (unsigned keyBits : {40u, 56u, 128u}) {
        SCOPED_TRACE(keyBits);
        const std::string path = dir_.filePath(QStringLiteral("cryptoapi.xls")).toStdString();
        testing_support::writeFile(path, cryptoApiWorkbook(u"VelvetSweatshop", keyBits, 400));
        const DataTable t = load(path);
        ASSERT_EQ(t.rowCount(), 402);
        for (int row = 0; row < 400; ++row)
            ASSERT_EQ(t.cell(0, row), row == 0 ? "0" : QString::number(row * 1.5).toStdString()) << row;
        testing_support::writeFile(path, cryptoApiWorkbook(u"a password", keyBits, 400));
        try {
            load(path);
            ADD_FAILURE() << "opened";
        } catch (const io::IoError& e) {
            EXPECT_NE(std::string(e.what()).find("password-protected (encrypted)"), std::string::npos) << e.what();
        }
    }
}

}  // namespace

namespace {

// Every cell of two tables alike.
void expectSameTables(const DataTable& a, const DataTable& b)
{
    ASSERT_EQ(a.colCount(), b.colCount());
    ASSERT_EQ(a.rowCount(), b.rowCount());
    for (int col = 0; col < a.colCount(); ++col)
        for (int row = 0; row < a.rowCount(); ++row)
            ASSERT_EQ(a.cell(col, row), b.cell(col, row)) << "row " << row << ", column " << col;
}

// The message a file is refused with, or "read".
std::string refusal(const std::string& path)
{
    try {
        load(path);
    } catch (const io::IoError& e) {
        return e.what();
    }
    return "read";
}

// A cell reference of digits only names no cell: each cell follows the one
// before it in its row, as the writer meant (20 rows of up to 10 cells).
TEST_F(ThirdParty, CellReferencesOfDigitsOnly)
{
    const Case c{"edr__src__TestData__Fillreport.xlsx", 10, 22,
                 {{0, 0, "Fills Reported as of 04/01/2016 12:55:42"}, {1, 0, "Account Number"}, {1, 1, "Trader"},
                  {1, 9, "Fill Time"}, {2, 0, "74085"}, {2, 8, "0.7204"}, {2, 9, "03/01/2016 17:56:14"}},
                 172};
    expectCells(c);
    const DataTable t = load(thirdParty(c.file));
    EXPECT_EQ(t.cell(0, 19).substr(0, 11), "Disclaimer:");
}

// Zip members named with backslashes (xl\workbook.xml) read as the same
// package with slashes does.
TEST_F(ThirdParty, ZipMembersNamedWithBackslashes)
{
    const Case cases[] = {
        {"phpss__tests__data__Reader__XLSX__Zip-Windows-Directory-Separator.xlsx", 21, 5,
         {{0, 0, "Key ID"}, {0, 20, "Listener"}, {1, 0, "184323"}, {1, 2, "Dev Update"}, {1, 9, "開発チームアップデート"}}},
        {"phpss__tests__data__Reader__XLSX__issue.3730.xlsx", 15, 101,
         {{0, 5, "Order"}, {1, 0, "Station : WMEU "}, {6, 6, "ProMedia Group - DR"}, {6, 8, "12 Feb 2024"}}, 891},
        {"edr__src__TestData__Test_git_issue_385_backslash.xlsx", 10, 12,
         {{0, 0, "col1"}, {1, 0, "10x10"}, {9, 9, "10x27"}}},
    };
    for (const Case& c : cases) {
        expectCells(c);
        // The same bytes with / in the names, in the local headers and the
        // directory alike.
        std::string bytes = testing_support::readFile(thirdParty(c.file));
        std::size_t names = 0;
        auto get16 = [&](std::size_t at) {
            return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
        };
        // A local header has its name's length at 26 and the name at 30; an
        // entry of the directory at 28 and 46.
        for (const auto& [signature, lengthAt, nameAt] : {std::tuple{std::string("PK\x03\x04", 4), 26, 30},
                                                          std::tuple{std::string("PK\x01\x02", 4), 28, 46}}) {
            for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
                const std::size_t begin = at + static_cast<std::size_t>(nameAt);
                for (std::size_t i = begin; i < begin + get16(at + static_cast<std::size_t>(lengthAt)); ++i)
                    if (bytes[i] == '\\') {
                        bytes[i] = '/';
                        ++names;
                    }
            }
        }
        ASSERT_GT(names, 0u) << c.file;
        const std::string slashes = dir_.filePath(QStringLiteral("slashes.xlsx")).toStdString();
        testing_support::writeFile(slashes, bytes);
        expectSameTables(load(thirdParty(c.file)), load(slashes));
    }
}

// An .xlsx encrypted with the default password opens without asking:
// standard encryption (AES-128, SHA-1) and agile encryption (AES-256,
// SHA-512); with a verifier that password does not match, or with a
// password of its own, it is refused as password-protected.
TEST_F(ThirdParty, XlsxEncryptedWithTheDefaultPassword)
{
    const Case cases[] = {
        {"edr__src__TestData__TestExcel_2040.xlsx", 3, 4,
         {{0, 0, "Name"}, {0, 1, "Id"}, {0, 2, "Education"}, {1, 0, "Kathiravan"}, {1, 1, "100"}, {1, 2, "M.S"}}, 6},
        {"edr__src__TestData__Test_git_issue289.xlsx", 1, 3, {{0, 0, "aaaaaaa"}}, 1},
    };
    for (const Case& c : cases)
        expectCells(c);
    // The standard file's encrypted verifier, and the agile file's, base64.
    const std::pair<const char*, std::string> verifiers[] = {
        {cases[0].file, std::string("\xd3\x99\x02\x8e\x90\x2d\x02\xd4", 8)},
        {cases[1].file, "0UzJbc4/dOQi6dNSLrklTQ=="},
    };
    for (const auto& [file, verifier] : verifiers) {
        SCOPED_TRACE(file);
        std::string bytes = testing_support::readFile(thirdParty(file));
        const std::size_t at = bytes.find(verifier);
        ASSERT_NE(at, std::string::npos);
        bytes[at + 1] = static_cast<char>(bytes[at + 1] == 'A' ? 'B' : bytes[at + 1] ^ 0x01);
        const std::string other = dir_.filePath(QStringLiteral("other_password.xlsx")).toStdString();
        testing_support::writeFile(other, bytes);
        EXPECT_NE(refusal(other).find("the workbook is password-protected (encrypted)"), std::string::npos)
            << refusal(other);
    }
    // A password of its own, in a compound file whose allocation table marks
    // the entries beyond the file's end as ends of chains: the message says
    // so, not that the file is damaged.
    const std::string own = thirdParty("excelize__test__encryptSHA512.xlsx");
    EXPECT_NE(refusal(own).find("the workbook is password-protected (encrypted)"), std::string::npos) << refusal(own);
}

}  // namespace

namespace {

// A workbook package of some 20 KB (several segments of agile encryption),
// its cells numbered by row.
std::string numberedPackage(int rows)
{
    std::string data = "<sheetData>";
    for (int r = 1; r <= rows; ++r)
        data += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>row "
              + std::to_string(r) + "</t></is></c></row>";
    wbtest::XlsxParts p;
    p.sheets = {{"Numbered", data + "</sheetData>"}};
    return wbtest::makeXlsx(p);
}

// Packages encrypted here as the format describes it, with each hash and
// key size the format names: the default password opens them, another
// password does not; the package's last segment is cut to its size.
TEST_F(ThirdParty, EncryptedPackagesOfEveryHashAndKeySize)
{
    const std::string package = numberedPackage(300);
    ASSERT_GT(package.size(), 4u * 4096);
    struct Case {
        const char* what;
        std::function<std::string(std::u16string_view)> make;
    };
    const Case cases[] = {
        {"agile SHA1 AES-128", [&](auto pw) { return encrypted::agileWorkbook(package, pw, "SHA1", nettle_sha1, 128, 1000); }},
        {"agile SHA-1 AES-256", [&](auto pw) { return encrypted::agileWorkbook(package, pw, "SHA-1", nettle_sha1, 256, 10); }},
        {"agile SHA256 AES-192", [&](auto pw) { return encrypted::agileWorkbook(package, pw, "SHA256", nettle_sha256, 192, 1000); }},
        {"agile SHA384 AES-256", [&](auto pw) { return encrypted::agileWorkbook(package, pw, "SHA384", nettle_sha384, 256, 1000); }},
        {"agile SHA512 AES-256", [&](auto pw) { return encrypted::agileWorkbook(package, pw, "SHA512", nettle_sha512, 256, 1000); }},
        {"standard AES-128", [&](auto pw) { return encrypted::standardWorkbook(package, pw, 128); }},
        {"standard AES-192", [&](auto pw) { return encrypted::standardWorkbook(package, pw, 192); }},
        {"standard AES-256", [&](auto pw) { return encrypted::standardWorkbook(package, pw, 256); }},
    };
    const std::string path = dir_.filePath(QStringLiteral("encrypted.xlsx")).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::writeFile(path, c.make(u"VelvetSweatshop"));
        const DataTable t = load(path);
        ASSERT_EQ(t.rowCount(), 302);
        EXPECT_EQ(t.cell(0, 0), "row 1");
        EXPECT_EQ(t.cell(0, 299), "row 300");
        EXPECT_EQ(io::wb::workbookSheetNames(QString::fromStdString(path)), std::vector<std::string>{"Numbered"});
        testing_support::writeFile(path, c.make(u"a password"));
        EXPECT_NE(refusal(path).find("the workbook is password-protected (encrypted)"), std::string::npos)
            << refusal(path);
    }
}

// What agile encryption's description may say that is not read here, or
// that would only cost time, is refused at once as encryption of its own:
// more hash rounds than the format allows, another cipher, no password's
// key. A package shorter than its size is damaged.
TEST_F(ThirdParty, EncryptedPackagesOfOtherKindsAreRefused)
{
    const encrypted::Streams good =
        encrypted::agileStreams(numberedPackage(10), u"VelvetSweatshop", "SHA512", nettle_sha512, 256, 10);
    const std::string path = dir_.filePath(QStringLiteral("other.xlsx")).toStdString();
    testing_support::writeFile(path, good.file());
    ASSERT_EQ(load(path).cell(0, 9), "row 10");
    struct Case {
        const char* what;
        std::string from, to;
    };
    const Case cases[] = {
        {"a spin count beyond the format's", "spinCount=\"10\"", "spinCount=\"10000001\""},
        {"another cipher", "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"DES\""},
        {"another chaining", "ChainingModeCBC", "ChainingModeCFB"},
        {"no password's key", "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\"",
         "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\""},
        {"a hash of a wrong size", "hashSize=\"64\"", "hashSize=\"20\""},
        {"a salt that is no base64", "saltValue=\"", "saltValue=\"*"},
        {"an unknown hash", "hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"SHA3\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        encrypted::Streams s = good;
        const std::size_t at = s.info.find(c.from);
        ASSERT_NE(at, std::string::npos);
        s.info.replace(at, c.from.size(), c.to);
        testing_support::writeFile(path, s.file());
        EXPECT_NE(refusal(path).find("the workbook is password-protected (encrypted)"), std::string::npos)
            << refusal(path);
    }
    encrypted::Streams cut = good;
    cut.package.resize(cut.package.size() - 32);
    testing_support::writeFile(path, cut.file());
    EXPECT_NE(refusal(path).find("the file is damaged (the encrypted package is cut short)"), std::string::npos)
        << refusal(path);
}

}  // namespace
