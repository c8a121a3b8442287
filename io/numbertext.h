// The texts a number gives back. Programs write numbers in a few forms: a
// fixed count of decimals ("%.6f"), an exponent with a count of decimals
// ("%.3e", "1.5E-7"), printf's %g with a precision ("%.17g"). A cell written
// in one of them is told exactly by its number and a one-byte form, so a
// table may keep a numeric column as its numbers and still show each cell's
// text as the file wrote it; a cell no form gives back ("+1", ".5", " 1.5",
// "1.0000000000000001", whose number prints otherwise) keeps its text.
//
// Whether a form gives a cell back is decided exactly: the cell's digits must
// be its number rounded to the cell's last digit, which is checked on the
// number's binary value with integer arithmetic (no printing), and by printing
// where that arithmetic would not fit (very large or small exponents).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace io::numbertext {

using Form = std::uint8_t;
// No text at all (an empty cell).
constexpr Form kEmpty = 0;
// No form gives the text back: it is kept as written.
constexpr Form kKept = 1;

// The most bytes writeText writes.
constexpr std::size_t kMaxText = 80;

// A cell read as a number: its value as the column reading gives it for a
// cell without blanks (NaN where the cell is to be read by its text: empty,
// blanks, no number), and a form that gives back exactly the cell with mark
// as the decimal mark ('.' or ','), kKept where none does, kEmpty for "".
// The preferred form is tried first (a column's usual one), then the cell's
// own: its count of decimals, with or without an exponent.
struct Read {
    double value;
    Form form;
};
Read readCell(std::string_view cell, char mark, Form preferred = kKept);

// The text of value in form (neither kEmpty nor kKept) with the decimal mark,
// written at out (room for kMaxText bytes); returns its length.
std::size_t writeText(double value, Form form, char mark, char* out);

// The form of %g with the given precision (1..17), exponent 'e' or 'E'.
Form generalForm(int precision, bool upperExponent);

// The form most of a column's cells are written in, and the share of the
// cells some form gives back (empty cells count as given back), from a
// sample of the column's cells.
struct Usual {
    Form form = kKept;
    double givenBack = 0;
};
Usual usualForm(std::span<const std::string_view> cells, char mark);

}  // namespace io::numbertext
