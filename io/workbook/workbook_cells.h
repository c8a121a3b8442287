// Cell values of a workbook turned into the texts the data table holds, the way
// a spreadsheet turns a value into text: numbers in the general format (the
// shortest form, at most 15 significant digits, the locale's decimal separator),
// booleans "True"/"False", dates as the locale's short date with the time when
// there is one, error values by their text.
//
// Also the rules that tell a date from a plain number by its number format,
// shared by the .xls and .xlsx readers.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace io::wb {

// What a number format makes of a number.
enum class NumberKind : std::uint8_t {
    Plain,    // a number
    Date,     // a date, or a date with a time ("dd.mm.yyyy", "m/d/yy h:mm")
    Time,     // a time of day only ("h:mm:ss", "h:mm AM/PM")
    Elapsed,  // a duration in hours ("[h]:mm:ss", "[mm]:ss")
};

// The kind of a built-in number format (0 to 163, as .xls and .xlsx number them).
NumberKind builtinFormatKind(int id);
// The kind of a format code such as "#,##0.00", "dd/mm/yyyy" or "[$-409]mmm-yy;@";
// the first section decides.
NumberKind formatCodeKind(std::string_view code);

// Turns values into cell texts. Built once per import from the current locale
// (QLocale()); the texts it writes are UTF-8.
class CellFormatter {
public:
    CellFormatter();

    // The general number format: at most 15 significant digits, shortest form,
    // exponent form when the decimal exponent is below -4 or from 15 on
    // ("1e-05", "1.5e+16"), "-0" written "0". The text of every finite value
    // reads back as a number: the few largest doubles, whose 15-digit rounding
    // is beyond the largest double, are rounded toward zero
    // ("1.79769313486231e+308"). out is replaced.
    void number(double value, std::string& out) const;
    // A number stored as text (a workbook's XML value, "1.0", "1E-3", "42"):
    // its general-format text. Returns false, leaving out unspecified, when
    // text is not a number.
    bool numberText(std::string_view text, std::string& out) const;

    // A spreadsheet serial number (days since the workbook's epoch) shown as the
    // number format says: Date and Time as the locale's short date and/or its
    // time with seconds, Elapsed as hours:mm:ss; a Plain kind, or a serial that
    // is no date (negative, beyond the year 9999), gives the number.
    void serial(double value, NumberKind kind, bool epoch1904, std::string& out) const;
    // An ISO 8601 date or date-time text ("2014-02-19", "2014-02-19T14:30:05.5Z")
    // as the short date, and the time when it is not midnight. Returns false
    // when it is no such text or the date does not exist.
    bool isoDateTime(std::string_view text, std::string& out) const;
    // A duration in seconds: a time of day under 24 hours, hours:mm:ss from
    // 24 hours on.
    void duration(double seconds, std::string& out) const;

    static std::string_view boolean(bool value) { return value ? "True" : "False"; }

    const std::string& decimalPoint() const { return decimalPoint_; }

private:
    void timeOfDay(int secondsOfDay, std::string& out) const;
    void elapsed(long long seconds, std::string& out) const;

    QLocale locale_;
    std::string decimalPoint_;
    QString dateFormat_;  // the locale's short date format
    QString timeFormat_;  // the locale's long time format without the time zone
};

// The spreadsheet's name of a cell: "A1" for column 0, row 0; "AB12", ...
std::string cellName(int col, int row);

// The text of a BIFF error code (0x07 "#DIV/0!", 0x2A "#N/A", ...).
std::string_view biffErrorText(std::uint8_t code);

}  // namespace io::wb
