// The quorvex command-line tool, end to end through its binary.
#include "test_support.h"

#include "core/spline.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

using testing_support::fixture;
using testing_support::ProcessResult;
using testing_support::readFile;
using testing_support::splitLines;
using testing_support::splitTabs;
using testing_support::writeFile;

#ifdef QUORVEX_CLI
// Runs the built binary and returns its exit code, standard output and standard error, which are
// all the tests below look at. They write small input files or take fixtures, pass them by path,
// and compare the printed tables as text or, where rounding matters, as numbers.
ProcessResult quorvex(const std::vector<std::string>& args) { return testing_support::run(QUORVEX_CLI, args); }
#define REQUIRE_CLI()
#else
// Stands in when the binary was not built, so that this file still compiles; REQUIRE_CLI() then
// skips each test before the empty result could be judged.
ProcessResult quorvex(const std::vector<std::string>&) { return {}; }
#define REQUIRE_CLI() GTEST_SKIP() << "the quorvex target is not built"
#endif

// One printed sample. The derivative stays text because the tool leaves it empty when no smoothing
// is asked for, and std::stod would throw on that.
struct Point {
    long index;
    double value;
    std::string derivative; // text, may be empty
};

// Parses "index<TAB>value<TAB>derivative" lines after the header line.
std::vector<Point> parseTable(const std::string& text)
{
    // An empty output is reported and gives an empty table, so the checks for size in the callers
    // fail cleanly instead of reading lines[0].
    const std::vector<std::string> lines = splitLines(text);
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return {};
    EXPECT_EQ(lines[0], "index\tvalue\tderivative");
    std::vector<Point> points;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = splitTabs(lines[i]);
        // Three fields are expected even when the derivative is empty, because the tab before it
        // is still printed. Other lines are reported and skipped.
        EXPECT_EQ(f.size(), 3u) << lines[i];
        if (f.size() != 3)
            continue;
        points.push_back({std::stol(f[0]), std::stod(f[1]), f[2]});
    }
    return points;
}

// Gives the scale for the relative tolerances. With derivative set, each point must have a
// derivative, or std::stod throws; an empty table gives 0.
double largestAbs(const std::vector<Point>& points, bool derivative)
{
    double m = 0;
    for (const Point& p : points)
        m = std::max(m, std::fabs(derivative ? std::stod(p.derivative) : p.value));
    return m;
}

// One run of smooth: a fixture to read, the options to add, and the reference table with the error
// allowed against it.
struct FixtureCase {
    const char* data;
    std::vector<std::string> options;
    const char* expected;
    double tolerance; // relative to the largest absolute value
};

TEST(Quorvex, SmoothMatchesTheReferenceResults)
{
    REQUIRE_CLI();
    // The method options appear both as two arguments and joined by an equals sign, so both
    // spellings are covered along the way.
    const FixtureCase cases[] = {
        {"numeric/line4.txt", {"--method", "lsm", "--degree", "1"}, "numeric/line4.lsm1.tsv", 1e-12},
        {"numeric/line4.txt", {"--method", "lsm", "--degree", "3"}, "numeric/line4.lsm3.tsv", 1e-12},
        {"numeric/line4.txt", {"--method", "spline"}, "numeric/line4.spline.tsv", 1e-13},
        {"numeric/sine1000.txt", {"--method=lsm", "--degree=10"}, "numeric/sine1000.lsm10.tsv", 1e-12},
        // (sine1000's spline reference is taken at the exact abscissa, which the
        // core's own tests carry over to the sampled one; bump3's is not.)
        {"numeric/bump3.txt", {"--method", "spline", "--column", "0"}, "numeric/bump3.spline.tsv", 1e-13},
    };
    for (const FixtureCase& c : cases) {
        std::vector<std::string> args = {"smooth", fixture(c.data)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult r = quorvex(args);
        ASSERT_EQ(r.exitCode, 0) << c.expected << ": " << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<Point> got = parseTable(r.out);
        const std::vector<Point> want = parseTable(readFile(fixture(c.expected)));
        // Every listed sample; the output has all of them.
        ASSERT_GE(got.size(), want.size()) << c.expected;
        // Value and derivative are scaled separately since their sizes can differ widely. A
        // tolerance of 1e-12 on values that peak at 7 allows an error of 7e-12.
        const double valueScale = largestAbs(want, false);
        const double derivScale = largestAbs(want, true);
        for (const Point& w : want) {
            // The reference index is used as a position in the output, so it is checked first. A
            // negative index becomes a huge unsigned number in the cast and fails here as well.
            ASSERT_LT(static_cast<std::size_t>(w.index), got.size()) << c.expected;
            const Point& g = got[static_cast<std::size_t>(w.index)];
            // Confirms that the output is numbered from 0 without gaps, which the lookup by
            // position relies on.
            ASSERT_EQ(g.index, w.index);
            EXPECT_NEAR(g.value, w.value, c.tolerance * valueScale) << c.expected << " at " << w.index;
            EXPECT_NEAR(std::stod(g.derivative), std::stod(w.derivative), c.tolerance * derivScale)
                << c.expected << " at " << w.index;
        }
        // Lengths are compared after the values, so a table of the wrong length still reports
        // which samples differ before it fails.
        if (want.size() == got.size())
            continue;
        ADD_FAILURE() << c.expected << ": " << got.size() << " points, reference lists " << want.size();
    }
}

// The smoothers' columns of SciPy's reference results, written as a text data
// file, smoothed by the tool.
struct SmootherCase {
    // Unlike FixtureCase, the reference file also carries the input: its three columns are the raw
    // value, the smoothed value and the derivative.
    const char* reference;        // under numeric/smoothers/
    std::vector<std::string> options;
    double tolerance;             // relative to the largest magnitude
};

TEST(Quorvex, SmoothingSplineAndSavitzkyGolayMatchTheReferenceResults)
{
    REQUIRE_CLI();
    QTemporaryDir dir;
    // The smoothing spline is allowed 1e-9 and the Savitzky-Golay filter 1e-12, each relative to
    // the largest magnitude in its column.
    const SmootherCase cases[] = {
        {"sspline-n200-1e2.tsv", {"--method", "smoothing-spline", "--lambda", "100"}, 1e-9},
        {"sspline-n1000-1e4.tsv", {"--method=smoothing-spline", "--lambda=1e4"}, 1e-9},
        {"savgol-sine-51-3.tsv", {"--method", "savgol", "--window", "51", "--order", "3"}, 1e-12},
        {"savgol-walk-7-0.tsv", {"--method", "savgol", "--window", "7", "--order", "0"}, 1e-12},
    };
    for (const SmootherCase& c : cases) {
        const std::vector<std::string> lines = splitLines(readFile(fixture(std::string("numeric/smoothers/") + c.reference)));
        ASSERT_GT(lines.size(), 1u) << c.reference;
        // The raw column is rebuilt as a text file with one value a line under the header "y",
        // using the digits of the reference unchanged so that no rounding comes in between.
        std::string data = "y\r\n";
        std::vector<double> value, deriv;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> f = splitTabs(lines[i]);
            ASSERT_EQ(f.size(), 3u) << c.reference;
            data += f[0] + "\r\n";
            value.push_back(std::stod(f[1]));
            deriv.push_back(std::stod(f[2]));
        }
        // The name is the same for each case; the file is written anew before each run.
        const std::string file = dir.filePath("column.txt").toStdString();
        writeFile(file, data);
        std::vector<std::string> args = {"smooth", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult r = quorvex(args);
        ASSERT_EQ(r.exitCode, 0) << c.reference << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.reference;
        const std::vector<Point> got = parseTable(r.out);
        // Equal sizes are asserted before the loops, which index the output by the positions of
        // the reference.
        ASSERT_EQ(got.size(), value.size()) << c.reference;
        double valueScale = 0, derivScale = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            valueScale = std::max(valueScale, std::fabs(value[i]));
            derivScale = std::max(derivScale, std::fabs(deriv[i]));
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            ASSERT_EQ(got[i].index, static_cast<long>(i));
            EXPECT_NEAR(got[i].value, value[i], c.tolerance * valueScale) << c.reference << " at " << i;
            EXPECT_NEAR(std::stod(got[i].derivative), deriv[i], c.tolerance * derivScale) << c.reference << " at " << i;
        }
    }
}

// Checks that a chosen lambda can be reproduced: the tool reports it on standard error, and
// passing it back must give the same output byte for byte.
TEST(Quorvex, SmoothingSplineWithAutomaticLambdaReportsTheLambdaItUsed)
{
    REQUIRE_CLI();
    QTemporaryDir dir;
    const std::string file = dir.filePath("noisy.txt").toStdString();
    std::string data = "U\r\n";
    // The ripple comes from a formula and not from a random generator, so each run of the test
    // smooths exactly the same data.
    for (int i = 0; i < 300; ++i)  // a sine with a deterministic ripple as noise
        data += std::to_string(std::sin(i / 12.0) + 0.2 * std::sin(i * 2.3)) + "\r\n";
    writeFile(file, data);
    // Leaving --lambda out and passing auto have to mean the same.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--method", "smoothing-spline"},
          std::vector<std::string>{"--method", "smoothing-spline", "--lambda", "auto"}}) {
        std::vector<std::string> args = {"smooth", file};
        args.insert(args.end(), options.begin(), options.end());
        const ProcessResult automatic = quorvex(args);
        ASSERT_EQ(automatic.exitCode, 0) << automatic.err;
        // The report is no error: the exit code is 0, and it goes to standard error so that the
        // table on standard output stays clean.
        ASSERT_EQ(automatic.err.rfind("lambda=", 0), 0u) << automatic.err;
        ASSERT_EQ(std::count(automatic.err.begin(), automatic.err.end(), '\n'), 1) << automatic.err;
        // Takes off the 7 characters of "lambda=" and the final line break. For "lambda=12.5" and
        // a line break, 12 characters, that is substr(7, 4), or "12.5".
        const std::string lambda = automatic.err.substr(7, automatic.err.size() - 8);
        EXPECT_GT(std::stod(lambda), 0.0);
        // The lambda written is the one used, to the last digit.
        const ProcessResult given = quorvex({"smooth", file, "--method", "smoothing-spline", "--lambda", lambda});
        ASSERT_EQ(given.exitCode, 0) << given.err;
        // A lambda given by the user is not reported back, so standard error is empty this time.
        EXPECT_EQ(given.err, "");
        // Text is compared and not numbers with a tolerance, so a lambda printed with too few
        // digits would show.
        EXPECT_EQ(given.out, automatic.out);
        EXPECT_EQ(parseTable(given.out).size(), 300u);
    }
}

TEST(Quorvex, AutomaticLambdaOnAQuantisedColumnSaysItRoseAboveTheSteps)
{
    // ADC counts of a slow sine: GCV's curve follows the stairs; the lambda
    // used is raised, and a note under the lambda line says why.
    REQUIRE_CLI();
    QTemporaryDir dir;
    const std::string file = dir.filePath("counts.txt").toStdString();
    std::string data = "counts\r\n";
    for (int i = 0; i < 2000; ++i)
        data += std::to_string(static_cast<int>(std::lround(20 * std::sin(2 * M_PI * i / 2000.0)))) + "\r\n";
    writeFile(file, data);
    const ProcessResult r = quorvex({"smooth", file, "--method", "smoothing-spline"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = testing_support::splitLines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    ASSERT_EQ(lines[0].rfind("lambda=", 0), 0u) << r.err;
    EXPECT_GT(std::stod(lines[0].substr(7)), 1e6);
    EXPECT_EQ(lines[1].rfind("note: the column's values lie on steps of 1 and the curve of GCV's lambda 0.2", 0), 0u)
        << lines[1];
    EXPECT_NE(lines[1].find("give --lambda"), std::string::npos) << lines[1];
    // The lambda written is the one used.
    const ProcessResult given = quorvex({"smooth", file, "--method", "smoothing-spline", "--lambda", lines[0].substr(7)});
    ASSERT_EQ(given.exitCode, 0) << given.err;
    EXPECT_EQ(given.out, r.out);
}

TEST(Quorvex, SmoothWithoutMethodPrintsTheValuesWithAnEmptyDerivative)
{
    REQUIRE_CLI();
    const ProcessResult r = quorvex({"smooth", fixture("numeric/line4.txt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each line ends in a tab although nothing follows it, so a reader still finds three columns.
    // Samples are numbered from 0.
    EXPECT_EQ(r.out, "index\tvalue\tderivative\n0\t1\t\n1\t3\t\n2\t5\t\n3\t7\t\n");
}

TEST(Quorvex, PrintsSeventeenSignificantDigits)
{
    REQUIRE_CLI();
    QTemporaryDir dir;
    const std::string file = dir.filePath("digits.txt").toStdString();
    // The first value has a decimal comma and is read as 0.1.
    writeFile(file, "x\r\n0,1\r\n-1e-300\r\n123456789.123456789\r\n");
    const ProcessResult r = quorvex({"smooth", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Seventeen digits are enough to get the same double back. They also show that 0.1 is stored
    // as 0.10000000000000001, and they round the last value to 8 decimals after its 9 whole
    // digits. Trailing zeros are not printed, as -1e-300 shows.
    EXPECT_EQ(r.out, "index\tvalue\tderivative\n0\t0.10000000000000001\t\n1\t-1e-300\t\n"
                     "2\t123456789.12345679\t\n");
}

// The spline is printed as it is sampled, a block of intervals at a time:
// every line of a curve longer than a block (and past several binades of the
// knots, where the samples' abscissae round otherwise) is the sample the core
// gives for the whole curve, digit for digit, and none is missing or doubled.
TEST(Quorvex, TheSplineIsPrintedSampleForSampleAsTheWholeCurve)
{
    REQUIRE_CLI();
    QTemporaryDir dir;
    const std::string file = dir.filePath("walk.txt").toStdString();
    TArray y;
    std::string text = "walk\n";
    double v = 0;
    for (int k = 0; k < 2100; ++k) {
        v += std::sin(k * 0.37) + 0.3 * std::cos(k * 1.91);
        y.push_back(v);
        char digits[40];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 17).ptr);
        text += "\n";
    }
    writeFile(file, text);
    const ProcessResult r = quorvex({"smooth", file, "--method", "spline"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const core::SplineResult whole = core::spline(y);
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), whole.count() + 1);
    EXPECT_EQ(lines[0], "index\tvalue\tderivative");
    auto digits = [](double x) {
        char t[40];
        return std::string(t, std::to_chars(t, t + sizeof t, x, std::chars_format::general, 17).ptr);
    };
    for (std::size_t k = 0; k < whole.count(); ++k)
        ASSERT_EQ(lines[k + 1], std::to_string(k) + "\t" + digits(whole.values[k]) + "\t" + digits(whole.derivs[k]))
            << k;
}

TEST(Quorvex, ColumnsByIndexOrHeaderInAnyInputKind)
{
    REQUIRE_CLI();
    QTemporaryDir dir;
    const std::string qsdb = dir.filePath("two.qsdb").toStdString();
    // A data base file gives the number of columns and of rows, then each column in turn as a
    // header and its values. The 3 rows count the header, so each column has two values. The
    // second column mixes a decimal comma and a point, and both must read as numbers.
    writeFile(qsdb, "2\r\n3\r\nt\r\n0\r\n1\r\nНапряжение\r\n1,5\r\n2.5\r\n");
    const std::string values = "index\tvalue\tderivative\n0\t1.5\t\n1\t2.5\t\n";
    // The three forms must agree: by index counted from 0, by header with the option before the
    // file, and by header with the method none spelled out.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"smooth", qsdb, "--column", "1"},
          std::vector<std::string>{"smooth", "--column=Напряжение", qsdb},
          std::vector<std::string>{"smooth", qsdb, "--column", "Напряжение", "--method", "none"}}) {
        const ProcessResult r = quorvex(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, values);
    }
    // The same bytes under another name, read as a data base by --as.
    const std::string dat = dir.filePath("two.dat").toStdString();
    // The .dat name would have the file read as delimited text, so the right result shows that
    // --as overrides the name. The kind is given in capitals to show that case does not matter.
    writeFile(dat, readFile(qsdb));
    const ProcessResult forced = quorvex({"smooth", dat, "--as", "QSDB", "--column", "1"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(forced.out, values);
    // Forced to text, the file is one column whose header is its first line.
    const ProcessResult text = quorvex({"info", qsdb, "--as", "txt"});
    // All 8 lines of the file land in one column. Its header is the first line, the "2" that was
    // meant as a column count, and the row count includes it.
    EXPECT_EQ(text.out, "kind: txt\ncolumns: 1\nrows: 8\nheaders:\n0\t2\n");
    // A file whose name is not Latin.
    const std::string ru = dir.filePath("данные.txt").toStdString();
    // The path goes through the command line and the file system in Cyrillic, which fails if
    // either step assumes Latin text.
    writeFile(ru, "h\r\n4\r\n");
    EXPECT_EQ(quorvex({"smooth", ru}).out, "index\tvalue\tderivative\n0\t4\t\n");
}

// One failing call with its exit code and the words that must appear in its message.
struct ErrorCase {
    const char* what;
    std::vector<std::string> args; // "@" is replaced by the folder of test files
    int exitCode;
    const char* message; // part of the one line on standard error
};

TEST(Quorvex, ErrorsExitNonZeroWithOneLineOnStandardError)
{
    REQUIRE_CLI();
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    writeFile(d + "/empty-column.txt", "h\r\n\r\n5\r\n");
    writeFile(d + "/header-only.txt", "h\r\n");
    writeFile(d + "/bad-cell.txt", "Ток\r\n1\r\nabc\r\n3\r\n");
    writeFile(d + "/bad-size.qsdb", "2\r\nfour\r\n");
    writeFile(d + "/ok.txt", "h\r\n1\r\n");
    writeFile(d + "/two.txt", "h\r\n1\r\n2\r\n");
    writeFile(d + "/five.txt", "h\r\n1\r\n2\r\n4\r\n8\r\n16\r\n");
    writeFile(d + "/ok.csv", "h\r\n1\r\n");
    writeFile(d + "/ok.xyz", "h\r\n1\r\n");
    writeFile(d + "/one-line.csv", "a;b\r\n");
    const ErrorCase cases[] = {
        {"missing file", {"smooth", "@/none.txt"}, 1, "cannot open @/none.txt: No such file or directory"},
        {"empty first cell", {"smooth", "@/empty-column.txt"}, 1, "there is no number in column 'h'"},
        {"header only", {"smooth", "@/header-only.txt"}, 1, "there is no number in column 'h'"},
        {"bad cell", {"smooth", "@/bad-cell.txt"}, 1, "'abc' in column 'Ток', row 2, is not a number"},
        {"bad size line", {"info", "@/bad-size.qsdb"}, 1, "bad-size.qsdb: line 2 is not a whole number"},
        {"no such column index", {"smooth", "@/ok.txt", "--column", "1"}, 1, "there is no column 1"},
        {"no such header", {"smooth", "@/ok.txt", "--column", "U"}, 1, "no column has the header 'U'"},
        {"unknown option", {"smooth", "@/ok.txt", "--colour", "red"}, 2, "unknown option --colour"},
        {"degree out of range", {"smooth", "@/ok.txt", "--degree", "0"}, 2, "--degree is a whole number"},
        {"degree not a number", {"smooth", "@/ok.txt", "--degree", "seven"}, 2, "--degree is a whole number"},
        {"unknown method", {"smooth", "@/ok.txt", "--method", "fft"}, 2,
         "--method is none, lsm, spline, smoothing-spline or savgol, not 'fft'"},
        {"even window", {"smooth", "@/five.txt", "--method", "savgol", "--window", "4", "--order", "2"}, 2,
         "five.txt: the Savitzky-Golay window must be an odd number of samples, at least 3, not 4"},
        {"window beyond the column", {"smooth", "@/five.txt", "--method=savgol", "--window=7", "--order=2"}, 2,
         "window of 7 samples is longer than the column (5 values)"},
        {"order not below the window", {"smooth", "@/five.txt", "--method", "savgol", "--window", "3", "--order", "3"},
         2, "order (3) must be less than the window (3)"},
        {"order beyond 6", {"smooth", "@/five.txt", "--method", "savgol", "--window", "5", "--order", "7"}, 2,
         "order must be from 0 to 6, not 7"},
        {"window not a number", {"smooth", "@/five.txt", "--method", "savgol", "--window", "w", "--order", "1"}, 2,
         "--window is a whole number, not 'w'"},
        {"savgol without order", {"smooth", "@/five.txt", "--method", "savgol", "--window", "3"}, 2,
         "--method savgol needs --window W and --order P"},
        {"window with another method", {"smooth", "@/five.txt", "--window", "3"}, 2,
         "--window and --order go with --method savgol"},
        {"zero lambda", {"smooth", "@/five.txt", "--method", "smoothing-spline", "--lambda", "0"}, 2,
         "--lambda is auto or a positive number, not '0'"},
        {"negative lambda", {"smooth", "@/five.txt", "--method", "smoothing-spline", "--lambda", "-1e3"}, 2,
         "--lambda is auto or a positive number, not '-1e3'"},
        {"lambda not a number", {"smooth", "@/five.txt", "--method", "smoothing-spline", "--lambda", "nan"}, 2,
         "--lambda is auto or a positive number, not 'nan'"},
        {"lambda with another method", {"smooth", "@/five.txt", "--method", "lsm", "--lambda", "2"}, 2,
         "--lambda goes with --method smoothing-spline"},
        {"smoothing spline of two values", {"smooth", "@/two.txt", "--method", "smoothing-spline"}, 2,
         "two.txt: the smoothing spline needs at least 3 values; the column has 2"},
        {"option without value", {"smooth", "@/ok.txt", "--method"}, 2, "option --method needs a value"},
        {"unknown kind", {"dump", "@/ok.xyz"}, 2, "cannot tell the kind of @/ok.xyz"},
        {"unknown --as", {"dump", "@/ok.csv", "--as", "tsv"}, 2, "--as is xls, xlsx, ods, qsdb, txt, qsp or csv"},
        {"delimited option on a text file", {"dump", "@/ok.txt", "--delimiter", ";"}, 2,
         "apply to delimited text (.csv, .tsv, .dat or --as csv), not to @/ok.txt"},
        {"unknown delimiter", {"dump", "@/ok.csv", "--delimiter", ":"}, 2, "--delimiter is tab"},
        {"unknown encoding", {"dump", "@/ok.csv", "--encoding", "ebcdic"}, 2,
         "--encoding is utf-8, utf-16, cp1251, cp1252, latin1 or another encoding's name, not 'ebcdic'"},
        {"negative header line", {"info", "@/ok.csv", "--header-line", "-1"}, 2, "--header-line is a line number"},
        {"delimited text of one line", {"info", "@/one-line.csv"}, 1, "one-line.csv holds a single line"},
        {"no file", {"smooth"}, 2, "expected one FILE after smooth"},
        {"two files", {"info", "@/ok.txt", "@/ok.txt"}, 2, "expected one FILE after info"},
        {"unknown command", {"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {"no command", {}, 2, "no command given"},
        {"convert to an unknown kind", {"convert", "@/ok.txt", "@/out.ods"}, 2, "name it .qsdb, .xls or .xlsx"},
        {"convert into a missing folder", {"convert", "@/ok.txt", "@/no/out.qsdb"}, 1,
         "cannot write @/no/out.qsdb"},
    };
    auto expand = [&](std::string s) {
        for (std::size_t p; (p = s.find('@')) != std::string::npos;)
            s.replace(p, 1, d);
        return s;
    };
    for (const ErrorCase& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(expand(a));
        const ProcessResult r = quorvex(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err.rfind("quorvex: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(expand(c.message)), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
    }
}

TEST(Quorvex, HelpDescribesTheCommands)
{
    REQUIRE_CLI();
    for (const char* flag : {"--help", "-h"}) {
        const ProcessResult r = quorvex({flag});
        EXPECT_EQ(r.exitCode, 0);
        for (const char* word : {"smooth FILE", "--column", "--method none|lsm|spline|smoothing-spline|savgol",
                                 "--lambda auto|X", "--window W --order P", "generalised cross-validation",
                                 "Which to use", "--degree", "dump FILE",
                                 "info FILE", "convert IN OUT", "--as xls|xlsx|ods|qsdb|txt|qsp|csv",
                                 "--delimiter C", "--header-line N", "--encoding E"})
            EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(quorvex({"smooth", "--help"}).exitCode, 0);
}

// Gives the path of a sample in the source tree, so these files are read where they are and never
// written.
std::string delimitedFixture(const std::string& name)
{
    return testing_support::source("tests/fixtures/delimited/" + name);
}

TEST(Quorvex, DelimitedTextIsReadByItsNameWithWhatWasDetected)
{
    REQUIRE_CLI();
    const ProcessResult dump = quorvex({"dump", delimitedFixture("scope_metadata.csv")});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.out, "Time\tCH1\tCH2\n0.000\t1.5\t2.5\n0.001\t1.6\t2.4\n0.002\t1.7\t2.3\n0.003\t1.8\t2.2\n");
    const ProcessResult info = quorvex({"info", delimitedFixture("scope_metadata.csv")});
    // Its "Time" column is the time base info finds and says.
    EXPECT_EQ(info.out, "kind: csv\nencoding: UTF-8\ndelimiter: comma\ndecimal mark: .\nheader line: 5\n"
                        "first data line: 6\nnotes: 3\n"
                        "why: encoding: UTF-8, valid UTF-8\n"
                        "why: delimiter: comma, 3 field(s) on 4 of 4 sampled data lines, 3 numeric column(s)\n"
                        "why: header: line 5, its cells are text where the columns below hold numbers\n"
                        "why: decimal mark \".\": 12 sampled number(s) with a decimal point, 0 with a decimal comma\n"
                        "columns: 3\nrows: 5\nheaders:\n0\tTime\n1\tCH1\n2\tCH2\n"
                        "time base: column 0 (Time), unit s\n  times: 4\n  median step: 0.001 s\n"
                        "  jitter: 0 s (0 %)\n  gaps: 0\n");
    // An odd cell in a data row stays data, and the header is found above it.
    QTemporaryDir oddDir;
    const std::string odd = oddDir.filePath("odd.csv").toStdString();
    writeFile(odd, "t,U\n0,1.5\n1,OVL\n2,1.7\n3,1.8\n");
    const ProcessResult oddInfo = quorvex({"info", odd});
    EXPECT_NE(oddInfo.out.find("header line: 1\n"), std::string::npos) << oddInfo.out;
    const ProcessResult oddSmooth = quorvex({"smooth", odd, "--column", "U"});
    EXPECT_NE(oddSmooth.err.find("OVL"), std::string::npos) << oddSmooth.err;
    EXPECT_EQ(oddSmooth.err.find("no column has the header"), std::string::npos) << oddSmooth.err;
    const ProcessResult utf16 = quorvex({"info", delimitedFixture("utf16le_bom.csv")});
    EXPECT_NE(utf16.out.find("encoding: UTF-16 LE (byte-order mark)\ndelimiter: semicolon\n"), std::string::npos)
        << utf16.out;
    // A logger's semicolons and decimal commas, smoothed by header.
    const ProcessResult smooth = quorvex({"smooth", delimitedFixture("logger_semicolon.csv"), "--column", "volt"});
    ASSERT_EQ(smooth.exitCode, 0) << smooth.err;
    EXPECT_EQ(smooth.out, "index\tvalue\tderivative\n0\t1.25\t\n1\t1.5\t\n2\t1.75\t\n");
    // .txt keeps the one-value-a-line loader unless forced.
    QTemporaryDir dir;
    const std::string txt = dir.filePath("pairs.txt").toStdString();
    writeFile(txt, "t;u\r\n1;2\r\n3;4\r\n");
    EXPECT_EQ(quorvex({"info", txt}).out, "kind: txt\ncolumns: 1\nrows: 3\nheaders:\n0\tt;u\n");
    // A long header is cut at a character's start and says its size; one of
    // the shown length is listed whole.
    std::string cyrillic;
    for (int i = 0; i < 150; ++i)
        cyrillic += "\xd0\xaf";  // 300 bytes of two-byte letters
    const std::string shown(200, 'h');
    const std::string heads = dir.filePath("heads.csv").toStdString();
    writeFile(heads, "x" + cyrillic + ";" + shown + "\n1;2\n");
    const std::string listed = quorvex({"info", heads}).out;
    EXPECT_EQ(listed.substr(listed.find("headers:")),
              "headers:\n0\tx" + cyrillic.substr(0, 198) + "... (301 bytes)\n1\t" + shown + "\n");
    EXPECT_EQ(quorvex({"dump", txt, "--as", "csv"}).out, "t\tu\n1\t2\n3\t4\n");
    // Converted, the cells go into the data base as read.
    const std::string qsdb = dir.filePath("out.qsdb").toStdString();
    const ProcessResult convert = quorvex({"convert", delimitedFixture("pipe.csv"), qsdb});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    EXPECT_EQ(readFile(qsdb), "2\r\n3\r\nx\r\n1\r\n3\r\ny\r\n2\r\n4\r\n");
}

TEST(Quorvex, DelimitedOverridesChangeTheSplit)
{
    REQUIRE_CLI();
    QTemporaryDir dir;
    const std::string file = dir.filePath("a.csv").toStdString();
    // Both the semicolon and the comma split each line into two fields, so the same file gives
    // different tables for different options. Left alone, detection takes the semicolon and keeps
    // the comma inside the cell.
    writeFile(file, "a;b,c\n1;2,5\n3;4,5\n");
    struct Case {
        std::vector<std::string> options;
        const char* out;
    };
    const Case cases[] = {
        {{}, "a\tb,c\n1\t2,5\n3\t4,5\n"},
        {{"--delimiter", ","}, "a;b\tc\n1;2\t5\n3;4\t5\n"},
        {{"--delimiter=none"}, "a;b,c\n1;2,5\n3;4,5\n"},
        {{"--header-line", "0"}, "Column 1\tColumn 2\na\tb,c\n1\t2,5\n3\t4,5\n"},
        {{"--header-line", "2", "--delimiter", ";"}, "1\t2,5\n3\t4,5\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"dump", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult r = quorvex(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << (c.options.empty() ? "" : c.options[0]);
    }
    const std::string cp = dir.filePath("ru.csv").toStdString();
    // These two bytes are not valid UTF-8, so the encoding can be told without help. The second
    // call names it and must give the same text.
    writeFile(cp, "\xC4\xE0;b\n1;2\n");
    EXPECT_EQ(quorvex({"dump", cp}).out, "Да\tb\n1\t2\n");
    EXPECT_EQ(quorvex({"dump", cp, "--encoding", "cp1251"}).out, "Да\tb\n1\t2\n");
    const std::string u16 = dir.filePath("u16.csv").toStdString();
    // The length is passed because the text holds zero bytes that would end a plain C string.
    // "\000" is written with three digits before a 1 or 2, since a shorter escape would swallow
    // the digit. There is no byte-order mark, so the encoding is named on the command line.
    writeFile(u16, std::string("x\0;\0y\0\n\0001\0;\0002\0\n\0", 16));
    EXPECT_EQ(quorvex({"dump", u16, "--encoding", "utf-16"}).out, "x\ty\n1\t2\n");
}

TEST(Quorvex, DumpPrintsEveryRowAndColumnOfTheTableSize)
{
    REQUIRE_CLI();
    QTemporaryDir dir;
    const std::string file = dir.filePath("d.qsdb").toStdString();
    // 3 columns x 4 rows announced; a header with a TAB; a cell beyond the
    // announced columns (the fourth column) is held but not shown.
    writeFile(file, "3\r\n4\r\nt\tx\r\n0\r\n0,5\r\nU\r\n2\r\nV\r\nW\r\n9\r\n");
    const ProcessResult r = quorvex({"dump", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The tab in the first header becomes a space, otherwise it would look like one more column.
    // Short columns are filled with empty cells up to the 4 announced rows, so the last row is
    // only tabs.
    EXPECT_EQ(r.out, "t x\tU\tV\n0\t2\t\n0,5\t\t\n\t\t\n");
    const ProcessResult i = quorvex({"info", file});
    EXPECT_EQ(i.out, "kind: qsdb\ncolumns: 3\nrows: 4\nheaders:\n0\tt x\n1\tU\n2\tV\n");
}

TEST(Quorvex, ConvertWritesADataBaseFile)
{
    REQUIRE_CLI();
    QTemporaryDir dir;
    const std::string in = dir.filePath("in.txt").toStdString();
    const std::string out = dir.filePath("OUT.QSDB").toStdString();
    // The input has what the data base format changes: a point and a space in the header, a
    // decimal point, an empty line and a number with a space between its digits.
    writeFile(in, "Temp. A\r\n0.5\r\n\r\n1 000\r\n");
    const ProcessResult r = quorvex({"convert", in, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Points become commas and spaces are dropped, in the header as well. The empty cell is not
    // written, but the row count still says 4, as in the source. The output kind is recognised
    // although the extension is in capitals.
    EXPECT_EQ(readFile(out), "1\r\n4\r\nTemp,A\r\n0,5\r\n1000\r\n");
}

TEST(Quorvex, ConvertToWorkbooksReadsBack)
{
    REQUIRE_CLI();
    QTemporaryDir dir;
    const std::string in = dir.filePath("in.qsdb").toStdString();
    writeFile(in, "2\r\n3\r\nt\r\n0\r\n0,5\r\nКод\r\n1,5\r\n");
    const ProcessResult source = quorvex({"dump", in});
    ASSERT_EQ(source.exitCode, 0) << source.err;
    for (const char* name : {"out.xlsx", "out.xls"}) {
        const std::string out = dir.filePath(name).toStdString();
        const ProcessResult r = quorvex({"convert", in, out});
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
        const ProcessResult back = quorvex({"dump", out});
        ASSERT_EQ(back.exitCode, 0) << name << ": " << back.err;
        // The workbook reader adds two empty rows below the sheet. An .xls
        // holds the texts; an .xlsx the numbers as numbers ("0,5" and "1,5"
        // of the data base, which takes either mark), which the reader writes
        // with the locale's point.
        const std::string expected = std::string(name) == "out.xls" ? source.out : "t\t\xD0\x9A\xD0\xBE\xD0\xB4\n0\t1.5\n0.5\t\n";
        EXPECT_EQ(back.out, expected + "\t\n\t\n") << name;
    }
    EXPECT_EQ(source.out, "t\t\xD0\x9A\xD0\xBE\xD0\xB4\n0\t1,5\n0,5\t\n");
}

}  // namespace
