// Scores delimited-text readers against hand-checked truth: for every file
// of a folder that has a NAME.truth beside it (the format is in
// bench/delimited_truth/README.md), what ours (io::readDelimited, told
// nothing), data.table's fread and DuckDB's sniffer and read_csv (told
// nothing; bash scripts/setup-bench installs them, a missing one is said and
// left out) find: the delimiter, the header (its names, or none), the numeric
// columns and the data rows (their number, and the sums of numeric columns
// the truth gives: a row lost, shifted or misread changes one), each right or wrong; then each
// reader's count of files right per fact, and whether ours is ahead of the
// best of the two peers in each.
//
//   build/bench/score_delimited [FOLDER]     (default bench/delimited_truth)
//   build/bench/score_delimited --ours FOLDER
//
// --ours scores ours alone and exits 1 when it misses a fact of any file.
// A column of ours is numeric when most of its non-empty data cells are
// numbers (so an overload mark or a dash leaves it numeric, as the truth
// counts it, and as the column reading takes it: it names such a cell); a peer's is numeric when it gives the column a numeric type.
#include "bench_support.h"
#include "core/numbers.h"
#include "io/delimited.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Found {
    bool refused = false;
    std::string delimiter;
    bool header = false;
    std::vector<std::string> names;
    std::set<int> numeric;
    long rows = -1;
    std::map<int, double> sums;  // numeric column -> the sum of its numbers over the rows
};

constexpr int kFacts = 4;
const char* const kFactNames[kFacts] = {"delimiter", "header", "numeric columns", "rows"};

std::string trimmed(std::string s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i]))
        ++i;
    return s.substr(i);
}

std::set<int> indexes(const std::string& text)
{
    std::set<int> out;
    std::istringstream in(text);
    int i;
    while (in >> i)
        out.insert(i);
    return out;
}

// NAME.truth: "key: value" lines.
Found readTruth(const std::string& path)
{
    Found t;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, colon));
        const std::string value = trimmed(line.substr(colon + 1));
        if (key == "delimiter") {
            t.delimiter = value;
            t.refused = value == "refused";
        } else if (key == "header") {
            t.header = true;
            t.names.push_back(value);
        } else if (key == "numeric") {
            t.numeric = indexes(value);
        } else if (key == "rows") {
            t.rows = std::stol(value);
        } else if (key == "sum") {
            std::istringstream in(value);
            int c;
            double v;
            if (in >> c >> v)
                t.sums[c] = v;
        }
    }
    return t;
}

Found ours(const std::string& path)
{
    Found f;
    try {
        const io::DelimitedResult r = io::readDelimited(QString::fromStdString(path));
        f.delimiter = io::delimiterName(r.delimiter);
        f.header = r.headerLine > 0;
        const std::set<int> untitled(r.untitledColumns.begin(), r.untitledColumns.end());
        io::DataTable::CellBuffer buffer;
        for (int c = 0; c < r.table.colCount(); ++c) {
            if (f.header)
                f.names.push_back(untitled.count(c) ? "" : trimmed(std::string(r.table.cellText(c, 0, buffer))));
            long cells = 0, numbers = 0;
            for (int row = 1; row <= r.dataRows && row < r.table.rowCount(); ++row) {
                const std::string text = trimmed(std::string(r.table.cellText(c, row, buffer)));
                if (text.empty())
                    continue;
                ++cells;
                if (const std::optional<double> v = core::parseNumber(text)) {
                    ++numbers;
                    f.sums[c] += *v;
                }
            }
            if (numbers * 2 > cells)
                f.numeric.insert(c);
            else
                f.sums.erase(c);
        }
        f.rows = r.dataRows;
    } catch (const std::exception&) {
        f.refused = true;
    }
    return f;
}

// A peer's lines (file, separator, names, numeric columns, rows) by file.
std::map<std::string, Found> peerLines(const std::string& command)
{
    std::map<std::string, Found> out;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    std::string text;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p))
        text += buf;
    pclose(p);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        Found f;
        if (fields.size() < 5 || fields[1] == "ERROR") {
            f.refused = true;
            out[fields[0]] = f;
            continue;
        }
        const std::map<std::string, std::string> words = {
            {",", "comma"}, {";", "semicolon"}, {"\\t", "tab"}, {"\t", "tab"}, {"|", "pipe"}, {" ", "blanks"},
            {"none", "none"}};
        const auto w = words.find(fields[1]);
        f.delimiter = w == words.end() ? fields[1] : w->second;
        f.header = !fields[2].empty();
        if (f.header) {
            std::size_t s = 0;
            for (;;) {
                const std::size_t sep = fields[2].find('\x1f', s);
                f.names.push_back(trimmed(fields[2].substr(s, sep == std::string::npos ? std::string::npos : sep - s)));
                if (sep == std::string::npos)
                    break;
                s = sep + 1;
            }
        }
        f.numeric = indexes(fields[3]);
        char* end = nullptr;
        f.rows = std::strtol(fields[4].c_str(), &end, 10);
        if (fields.size() != 6 || end == fields[4].c_str() || *end != '\0')
            f.refused = true;  // a line it could not give whole
        else {
            std::istringstream sums(fields[5]);
            std::string pair;
            while (sums >> pair) {
                const std::size_t colon = pair.find(':');
                if (colon != std::string::npos)
                    f.sums[std::atoi(pair.substr(0, colon).c_str())] = std::strtod(pair.c_str() + colon + 1, nullptr);
            }
        }
        out[fields[0]] = f;
    }
    return out;
}

std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Which facts the reader got right.
std::array<bool, kFacts> score(const Found& truth, const Found& f)
{
    if (truth.refused || f.refused) {
        const bool right = truth.refused && f.refused;
        return {right, right, right, right};
    }
    // The rows are right when there are as many as there should be and every
    // sum the truth gives is the reader's sum of that column's numbers.
    bool rows = f.rows == truth.rows;
    for (const auto& [c, sum] : truth.sums) {
        const auto it = f.sums.find(c);
        rows = rows && it != f.sums.end() && std::fabs(it->second - sum) <= 1e-9 * std::max(1.0, std::fabs(sum));
    }
    return {f.delimiter == truth.delimiter, f.header == truth.header && (!truth.header || f.names == truth.names),
            f.numeric == truth.numeric, rows};
}

}  // namespace

int main(int argc, char** argv)
{
    bool oursOnly = false;
    std::string folder = QVX_BENCH_DIR "/delimited_truth";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ours")
            oursOnly = true;
        else
            folder = a;
    }
    std::vector<std::string> files;
    for (const QFileInfo& t : QDir(QString::fromStdString(folder)).entryInfoList({QStringLiteral("*.truth")}, QDir::Files,
                                                                                   QDir::Name)) {
        const QString data = t.absoluteFilePath().chopped(6);
        if (QFileInfo(data).isFile())
            files.push_back(data.toStdString());
    }
    if (files.empty()) {
        std::cerr << "no NAME.truth beside a file NAME in " << folder << "\n";
        return 2;
    }

    std::vector<std::string> readers = {"ours"};
    std::map<std::string, std::map<std::string, Found>> peers;
    if (!oursOnly) {
        std::string list;
        for (const std::string& f : files)
            list += " " + quoted(f);
        if (bench::peers::r("data.table")) {
            readers.push_back("fread");
            peers["fread"] = peerLines("Rscript " + quoted(QVX_BENCH_DIR "/score_delimited_fread.R") + list + " 2>/dev/null");
        } else {
            std::cerr << "peer missing: fread (r-cran-data.table); bash scripts/setup-bench installs the peers.\n";
        }
        if (bench::peers::npm("@duckdb/node-api")) {
            readers.push_back("duckdb");
            peers["duckdb"] = peerLines(bench::peers::node() + " " + quoted(QVX_BENCH_DIR "/score_delimited_duckdb.js") +
                                        list + " 2>/dev/null");
        } else {
            std::cerr << "peer missing: duckdb (@duckdb/node-api); bash scripts/setup-bench installs the peers.\n";
        }
    }

    std::map<std::string, std::array<int, kFacts>> right;
    std::map<std::string, int> whole;
    std::cout << "file";
    for (const std::string& r : readers)
        std::cout << "\t" << r << " (D H N R)";
    std::cout << "\n";
    for (const std::string& file : files) {
        const Found truth = readTruth(file + ".truth");
        std::cout << QFileInfo(QString::fromStdString(file)).fileName().toStdString();
        for (const std::string& r : readers) {
            Found f;
            if (r == "ours") {
                f = ours(file);
            } else {
                const auto it = peers[r].find(file);
                f.refused = true;  // no line: it did not read the file
                if (it != peers[r].end())
                    f = it->second;
            }
            const auto s = score(truth, f);
            std::string marks;
            bool all = true;
            for (int k = 0; k < kFacts; ++k) {
                right[r][k] += s[k] ? 1 : 0;
                all = all && s[k];
                marks += s[k] ? "+" : "-";
            }
            whole[r] += all ? 1 : 0;
            std::cout << "\t" << marks;
        }
        std::cout << "\n";
    }
    const int n = static_cast<int>(files.size());
    std::cout << "\nright of " << n << " files";
    for (const std::string& r : readers)
        std::cout << "\t" << r;
    std::cout << (readers.size() > 1 ? "\tours against the best peer" : "") << "\n";
    bool oursMissed = false;
    for (int k = 0; k <= kFacts; ++k) {
        std::cout << (k < kFacts ? kFactNames[k] : "every fact");
        int best = -1;
        for (const std::string& r : readers) {
            const int v = k < kFacts ? right[r][k] : whole[r];
            std::cout << "\t" << v;
            if (r != "ours")
                best = std::max(best, v);
        }
        const int mine = k < kFacts ? right["ours"][k] : whole["ours"];
        oursMissed = oursMissed || mine < n;
        if (best >= 0)
            std::cout << "\t" << (mine > best ? "ahead" : mine == best ? "level" : "behind");
        std::cout << "\n";
    }
    return oursOnly && oursMissed ? 1 : 0;
}
