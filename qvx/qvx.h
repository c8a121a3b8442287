// The numeric helper library: scales, normalisation and the two text helpers
// that the analysis program and the converter share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

using TArray = std::vector<double>;
using TMatr = std::vector<TArray>;

// Largest absolute value among the first n elements (n beyond the array means all of it).
double Maxa(const TArray& a, std::size_t n);
// a[i] / |M|; a zero scale gives 0 so that a constant zero column draws on the axis.
double Normir(const TArray& a, std::size_t i, double M);
// Largest and smallest of the first n elements (0 for an empty range).
double Maxm(const TArray& a, std::size_t n);
double Mina(const TArray& a, std::size_t n);
// a[i] mapped linearly from [Min, Max] onto [-1, 1]; an empty range gives 0.
double NormirMM(const TArray& a, std::size_t i, double Max, double Min);
// s without any space: the space, the tab and the no-break spaces U+00A0 and
// U+202F (UTF-8), which spreadsheets write as digit group separators.
std::string ProbelDel(std::string_view s);
// s with each '.' replaced by ','.
std::string TchkVZpt(std::string_view s);
// The same two, writing into out and reusing its storage (for readers of many cells).
void ProbelDel(std::string_view s, std::string& out);
void TchkVZpt(std::string_view s, std::string& out);
