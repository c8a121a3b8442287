// Workbooks of other projects (tests/fixtures/thirdparty, see its SOURCES.md)
// read with the cells independent readers give for them: each case names a
// file, the size of the table (columns, and rows with the two empty rows the
// import adds) and cells that show what the file once got wrong.
#include "io_workbook_support.h"
#include "io/loaders.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <freexl.h>
#include <gtest/gtest.h>
#include <nettle/arcfour.h>
#include <nettle/sha1.h>

#include <charconv>
#include <set>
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
