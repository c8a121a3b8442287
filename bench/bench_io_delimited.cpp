// Reading delimited text into the table, beside pandas.read_csv on the same
// file in the same run (Debian python3-pandas under /usr/bin/python3; without
// it the pandas rows say so and are skipped, and the side by side row has ours
// only). Generated here: rows x 10 columns of 17 significant digits,
// comma-separated with a header, about 200 MB for a million rows.
//
//   build/bench/bench_io_delimited
//
// BM_ReadDelimited          our reader, file to table, in this process
// BM_PandasReadCsv          pandas.read_csv (numbers parsed to float64), timed
//                           inside the Python process, import left out
// BM_PandasReadCsvText      pandas.read_csv(dtype=str): cells kept as texts,
//                           as our table keeps them
// BM_DelimitedVsPandas      best of three of each, side by side: the ratios
// BM_CliInfoDelimited       quorvex info end to end: peak memory of the
//                           process against the table's own bytes
// BM_DelimitedVsPeers       whole processes, medians of 5 in one run, on the
//                           1,000,000 x 10 file (points, commas; arg 0) and a
//                           5,000,000 x 4 file (semicolons, decimal commas;
//                           arg 1): quorvex info (table read, numeric columns
//                           parsed: ready for the views), data.table's fread
//                           (r-cran-data.table), DuckDB's read_csv into a table
//                           and polars' read_csv (npm, bash scripts/setup-bench),
//                           pandas.read_csv. Ours is told nothing; the peers
//                           are given the delimiter and decimal comma of the
//                           second file (none of them finds a decimal comma),
//                           and polars, whose read_csv in nodejs-polars 0.25.2
//                           leaves decimal commas as text, turns them into
//                           numbers after. Each figure: seconds (median and
//                           fastest of the five), peak memory (MB), and the
//                           peer's median over ours; a missing peer is said
//                           and left out. Our peak over the table's own
//                           memory, also less the program's own (its peak on
//                           a file of three lines: ours_reading_per_table).
//                           With QUORVEX_CLI_BEFORE naming another build of
//                           the tool, it too, as "before".
// BM_CliStartup             the tool before it reads anything: libraries
//                           loaded, startup time and memory, and its peak on
//                           the 1,000,000 x 10 file over the table; beside
//                           another build of it (QUORVEX_CLI_BEFORE)
// BM_DelimitedTenMillionRows the same readers (pandas aside) on 1,000,000 x 4
//                           and 10,000,000 x 4 files (points, commas) in one
//                           run: each one's time at ten million over its time
//                           at one million, and its peak memory there over
//                           the numbers' own (320 MB).
#include "io/delimited.h"

#include "bench_support.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using bench::folder;

const std::string& csvFile(long rows)
{
    static std::map<long, std::string> made;
    auto it = made.find(rows);
    if (it != made.end())
        return it->second;
    const std::string name = folder().filePath(QString("table%1x10.csv").arg(rows)).toStdString();
    std::string text;
    text.reserve(static_cast<std::size_t>(rows) * 200 + 100);
    for (int c = 0; c < 10; ++c)
        text += (c ? ",channel " : "channel ") + std::to_string(c);
    text += "\n";
    char buf[40];
    for (long r = 0; r < rows; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (c)
                text.push_back(',');
            const double v = std::sin(0.001 * static_cast<double>(r) + c) * (1.0 + c);
            const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17).ptr;
            text.append(buf, end);
        }
        text.push_back('\n');
    }
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return made[rows] = name;
}

double fileMB(const std::string& name)
{
    std::FILE* f = std::fopen(name.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return static_cast<double>(size) / 1e6;
}

double ourSeconds(const std::string& file, std::size_t* tableBytes = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    const io::DelimitedResult r = io::readDelimited(QString::fromStdString(file));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (tableBytes)
        *tableBytes = r.table.bytesUsed();
    benchmark::DoNotOptimize(r.table.cell(9, r.table.rowCount() - 1));
    return s;
}

// Seconds pandas.read_csv takes on file as measured inside Python; negative
// when pandas cannot be run.
double pandasSeconds(const std::string& file, bool asText)
{
    const std::string command = std::string("/usr/bin/python3 -c \"import sys, time\nimport pandas\n"
                                            "t = time.perf_counter()\nd = pandas.read_csv(sys.argv[1]") +
                                (asText ? ", dtype=str" : "") +
                                ")\nprint(time.perf_counter() - t, len(d))\" '" + file + "' 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    double seconds = -1;
    long rows = 0;
    if (std::fscanf(p, "%lf %ld", &seconds, &rows) != 2)
        seconds = -1;
    if (pclose(p) != 0)
        return -1;
    return seconds;
}

void BM_ReadDelimited(benchmark::State& state)
{
    const std::string& file = csvFile(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state)
        ourSeconds(file, &bytes);
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["file_MB"] = fileMB(file);
    state.counters["table_MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileMB(file) * 1e6));
}
BENCHMARK(BM_ReadDelimited)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond);

void pandasBenchmark(benchmark::State& state, bool asText)
{
    if (!bench::peers::python("pandas")) {
        bench::peers::missing(state, "pandas", "python3-pandas");
        state.SkipWithError("pandas missing");
        return;
    }
    const std::string& file = csvFile(state.range(0));
    for (auto _ : state) {
        const double s = pandasSeconds(file, asText);
        if (s < 0) {
            state.SkipWithError("pandas.read_csv failed");
            return;
        }
        state.SetIterationTime(s);
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
void BM_PandasReadCsv(benchmark::State& state) { pandasBenchmark(state, false); }
void BM_PandasReadCsvText(benchmark::State& state) { pandasBenchmark(state, true); }
BENCHMARK(BM_PandasReadCsv)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PandasReadCsvText)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_DelimitedVsPandas(benchmark::State& state)
{
    const std::string& file = csvFile(state.range(0));
    const bool pandas = bench::peers::python("pandas");
    if (!pandas)
        bench::peers::missing(state, "pandas", "python3-pandas");
    double ours = 1e9, numbers = pandas ? 1e9 : -1, texts = pandas ? 1e9 : -1;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            ours = std::min(ours, ourSeconds(file));
            if (pandas) {
                numbers = std::min(numbers, pandasSeconds(file, false));
                texts = std::min(texts, pandasSeconds(file, true));
            }
        }
    }
    state.counters["ours_ms"] = ours * 1e3;
    if (numbers > 0 && texts > 0) {
        state.counters["pandas_ms"] = numbers * 1e3;
        state.counters["pandas_text_ms"] = texts * 1e3;
        state.counters["ratio_pandas"] = numbers / ours;
        state.counters["ratio_pandas_text"] = texts / ours;
    }
}
BENCHMARK(BM_DelimitedVsPandas)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CliInfoDelimited(benchmark::State& state)
{
    const std::string& file = csvFile(state.range(0));
    long peak = 0;
    for (auto _ : state)
        peak = bench::runForPeakMemory({QUORVEX_CLI, "info", file});
    std::size_t bytes = 0;
    ourSeconds(file, &bytes);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e3;
    state.counters["table_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_per_table"] = static_cast<double>(peak) * 1e3 / static_cast<double>(bytes);
}
BENCHMARK(BM_CliInfoDelimited)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The 5,000,000 x 4 file: semicolons, decimal commas, 17 significant digits.
const std::string& semicolonFile()
{
    static std::string name;
    if (!name.empty())
        return name;
    name = folder().filePath("table5000000x4.csv").toStdString();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::string text = "channel 0;channel 1;channel 2;channel 3\n";
    char buf[40];
    for (long r = 0; r < 5000000; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (c)
                text.push_back(';');
            const double v = std::sin(0.001 * static_cast<double>(r) + c) * (1.0 + c);
            char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17).ptr;
            std::replace(buf, end, '.', ',');
            text.append(buf, end);
        }
        text.push_back('\n');
        if (text.size() > (std::size_t{8} << 20)) {
            std::fwrite(text.data(), 1, text.size(), f);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return name;
}

struct Timed {
    double seconds = -1;
    long peakKB = 0;
};

// Runs the command (program path first) as a whole process: its wall time
// and its peak memory (through /usr/bin/time, as runForPeakMemory).
Timed timedProcess(const std::vector<std::string>& command)
{
    const auto start = std::chrono::steady_clock::now();
    const long peak = bench::runForPeakMemory(command);
    Timed t;
    if (peak < 0)
        return t;
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.peakKB = peak;
    return t;
}

struct Peer {
    std::string name;
    bool present;
    std::vector<std::string> command;
    std::vector<double> seconds;
    long peakKB = 0;
};

// The peak memory of quorvex info on a file of three lines, in kB: the
// program's own, before any table.
long programPeakKB()
{
    const std::string name = folder().filePath("three_lines.csv").toStdString();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::fputs("a,b\n1,2\n3,4\n", f);
    std::fclose(f);
    long peak = 0;
    for (int run = 0; run < 3; ++run)
        peak = std::max(peak, bench::runForPeakMemory({QUORVEX_CLI, "info", name}));
    return peak;
}

// The peers reading file as whole processes, ours first; pandas only when asked.
std::vector<Peer> peersFor(const std::string& file, bool semicolons, bool withPandas)
{
    const std::string env = "/usr/bin/env";
    const std::string nodePath = "NODE_PATH=" + bench::peers::npmFolder() + "/node_modules";
    const std::string node = bench::peers::program("node");
    const std::string rscript = bench::peers::program("Rscript");
    const std::string fread =
        semicolons ? "suppressMessages(library(data.table)); x <- fread(commandArgs(TRUE)[1], sep=';', dec=','); "
                     "stopifnot(is.numeric(x[[2]]))"
                   : "suppressMessages(library(data.table)); x <- fread(commandArgs(TRUE)[1]); "
                     "stopifnot(is.numeric(x[[2]]))";
    const std::string duckdb =
        std::string("const d = require('@duckdb/node-api'); (async () => { const i = await d.DuckDBInstance.create(':memory:'); "
                    "const c = await i.connect(); await c.run(\"CREATE TABLE t AS SELECT * FROM read_csv('\" + "
                    "process.argv[1] + \"'") +
        (semicolons ? ", delim=';', decimal_separator=','" : "") +
        ")\"); const r = await c.runAndReadAll('SELECT typeof(\"channel 1\") FROM t LIMIT 1'); "
        "if (r.getRows()[0][0] !== 'DOUBLE') process.exit(1); })()";
    const std::string polars =
        semicolons ? "const pl = require('nodejs-polars'); let df = pl.readCSV(process.argv[1], {sep: ';'}); "
                     "df = df.select(pl.col('*').str.replace(',', '.').cast(pl.Float64)); "
                     "if (!String(df.dtypes[1]).includes('Float64')) process.exit(1);"
                   : "const pl = require('nodejs-polars'); const df = pl.readCSV(process.argv[1]); "
                     "if (!String(df.dtypes[1]).includes('Float64')) process.exit(1);";
    const std::string pandas =
        std::string("import sys, pandas\nd = pandas.read_csv(sys.argv[1]") + (semicolons ? ", sep=';', decimal=','" : "") +
        ")\nassert d.dtypes.iloc[1] == 'float64'";
    std::vector<Peer> peers = {
        {"ours", true, {QUORVEX_CLI, "info", file}, {}},
        {"fread", bench::peers::r("data.table"), {rscript, "-e", fread, file}, {}},
        {"duckdb", bench::peers::npm("@duckdb/node-api"), {env, nodePath, node, "-e", duckdb, file}, {}},
        {"polars", bench::peers::npm("nodejs-polars"), {env, nodePath, node, "-e", polars, file}, {}},
    };
    if (withPandas)
        peers.push_back({"pandas", bench::peers::python("pandas"), {bench::peers::python3, "-c", pandas, file}, {}});
    // Another build of the tool (QUORVEX_CLI_BEFORE), as a peer.
    if (const char* before = std::getenv("QUORVEX_CLI_BEFORE"); before && *before)
        peers.push_back({"before", true, {before, "info", file}, {}});
    return peers;
}

// Says which peers are missing (and how to install them); the label's words.
std::string missingPeers(benchmark::State& state, const std::vector<Peer>& peers)
{
    const std::pair<const char*, const char*> packages[] = {
        {"fread", "r-cran-data.table"}, {"duckdb", "@duckdb/node-api"}, {"polars", "nodejs-polars"},
        {"pandas", "python3-pandas"}};
    std::string label;
    for (const Peer& p : peers)
        if (!p.present)
            for (const auto& [peer, package] : packages)
                if (p.name == peer) {
                    bench::peers::missing(state, peer, package);
                    label += (label.empty() ? "" : ", ") + p.name + " missing";
                }
    return label;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_DelimitedVsPeers(benchmark::State& state)
{
    const bool semicolons = state.range(0) == 1;
    const std::string& file = semicolons ? semicolonFile() : csvFile(1000000);
    std::vector<Peer> peers = peersFor(file, semicolons, true);
    const std::string label = missingPeers(state, peers);
    for (auto _ : state) {
        for (int run = 0; run < 5; ++run)
            for (Peer& p : peers) {
                if (!p.present)
                    continue;
                const Timed t = timedProcess(p.command);
                if (t.seconds < 0) {
                    state.SkipWithError((p.name + " failed on " + file).c_str());
                    return;
                }
                p.seconds.push_back(t.seconds);
                p.peakKB = std::max(p.peakKB, t.peakKB);
            }
    }
    const double ours = median(peers[0].seconds);
    for (const Peer& p : peers) {
        if (!p.present || p.seconds.empty())
            continue;
        state.counters[p.name + "_s"] = median(p.seconds);
        // The fastest of the five: the figure least moved by other work on the machine.
        state.counters[p.name + "_min_s"] = *std::min_element(p.seconds.begin(), p.seconds.end());
        state.counters[p.name + "_peak_MB"] = static_cast<double>(p.peakKB) / 1e3;
        if (&p != &peers[0])
            state.counters[p.name + "_over_ours"] = median(p.seconds) / ours;
    }
    // The table's own memory, and our peak over it; also with the program's
    // own memory left out (its peak on a file of three lines: the libraries
    // it is linked with), which is what the reading costs.
    const io::DelimitedResult r = io::readDelimited(QString::fromStdString(file));
    const double table = static_cast<double>(r.table.bytesUsed());
    const double base = static_cast<double>(programPeakKB()) * 1e3;
    state.counters["table_MB"] = table / 1e6;
    state.counters["ours_peak_per_table"] = static_cast<double>(peers[0].peakKB) * 1e3 / table;
    state.counters["ours_base_MB"] = base / 1e6;
    state.counters["ours_reading_per_table"] = (static_cast<double>(peers[0].peakKB) * 1e3 - base) / table;
    state.SetLabel(std::string(semicolons ? "5000000x4 semicolons, decimal commas" : "1000000x10 points, commas") +
                   (label.empty() ? "" : "; " + label));
}
BENCHMARK(BM_DelimitedVsPeers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The shared libraries a process loads (its own and those it opens on the
// way: the dynamic loader's "calling init" lines), -1 when it fails.
long librariesLoaded(const std::vector<std::string>& command)
{
    std::string line = "LD_DEBUG=files";
    for (const std::string& a : command)
        line += " '" + a + "'";
    line += " 2>&1 >/dev/null";
    std::FILE* p = popen(line.c_str(), "r");
    if (!p)
        return -1;
    long count = 0;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p))
        if (std::strstr(buf, "calling init:"))
            ++count;
    return pclose(p) == 0 ? count : -1;
}

// What the tool costs before it reads anything, and its peak on the
// 1,000,000 x 10 file, in one run: quorvex info on a file of three lines
// (shared libraries loaded, startup seconds as the median and fastest of 11,
// peak memory) and quorvex info and smooth (--method none, the column
// printed) on the large file (peak memory over the table's own). With
// QUORVEX_CLI_BEFORE naming another build of the tool (its binary, say of
// the main branch), the same figures of it, taken in turn with ours, and
// ours over its.
void BM_CliStartup(benchmark::State& state)
{
    const std::string& large = csvFile(1000000);
    const std::string small = folder().filePath("three_lines.csv").toStdString();
    {
        std::FILE* f = std::fopen(small.c_str(), "wb");
        std::fputs("a,b\n1,2\n3,4\n", f);
        std::fclose(f);
    }
    struct Tool {
        std::string name, path;
        long libraries = 0, startKB = 0, infoKB = 0, smoothKB = 0;
        std::vector<double> seconds;
    };
    std::vector<Tool> tools = {{"ours", QUORVEX_CLI}};
    if (const char* before = std::getenv("QUORVEX_CLI_BEFORE"); before && *before)
        tools.push_back({"before", before});
    for (auto _ : state) {
        for (Tool& t : tools)
            t.libraries = librariesLoaded({t.path, "info", small});
        for (int run = 0; run < 11; ++run)
            for (Tool& t : tools) {
                const Timed r = timedProcess({t.path, "info", small});
                if (r.seconds < 0) {
                    state.SkipWithError((t.name + " failed on " + small).c_str());
                    return;
                }
                t.seconds.push_back(r.seconds);
                t.startKB = std::max(t.startKB, r.peakKB);
            }
        for (int run = 0; run < 3; ++run)
            for (Tool& t : tools) {
                t.infoKB = std::max(t.infoKB, bench::runForPeakMemory({t.path, "info", large}));
                t.smoothKB = std::max(t.smoothKB, bench::runForPeakMemory({t.path, "smooth", large, "--column",
                                                                           "channel 1", "--method", "none"}));
            }
    }
    const io::DelimitedResult r = io::readDelimited(QString::fromStdString(large));
    const double table = static_cast<double>(r.table.bytesUsed());
    state.counters["table_MB"] = table / 1e6;
    for (const Tool& t : tools) {
        state.counters[t.name + "_libraries"] = static_cast<double>(t.libraries);
        state.counters[t.name + "_start_s"] = median(t.seconds);
        state.counters[t.name + "_start_min_s"] = *std::min_element(t.seconds.begin(), t.seconds.end());
        state.counters[t.name + "_start_MB"] = static_cast<double>(t.startKB) / 1e3;
        state.counters[t.name + "_info_peak_per_table"] = static_cast<double>(t.infoKB) * 1e3 / table;
        state.counters[t.name + "_smooth_peak_per_table"] = static_cast<double>(t.smoothKB) * 1e3 / table;
    }
    if (tools.size() > 1) {
        const Tool &a = tools[0], &b = tools[1];
        state.counters["start_s_ours_over_before"] = median(a.seconds) / median(b.seconds);
        state.counters["start_MB_ours_over_before"] = static_cast<double>(a.startKB) / static_cast<double>(b.startKB);
    }
    state.SetLabel(tools.size() > 1 ? "beside " + tools[1].path : "QUORVEX_CLI_BEFORE not set");
}
BENCHMARK(BM_CliStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// rows x 4 columns, commas and points, 17 significant digits (about 80 bytes a row).
const std::string& fourColumnFile(long rows)
{
    static std::map<long, std::string> made;
    auto it = made.find(rows);
    if (it != made.end())
        return it->second;
    const std::string name = folder().filePath(QString("table%1x4.csv").arg(rows)).toStdString();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::string text = "channel 0,channel 1,channel 2,channel 3\n";
    char buf[40];
    for (long r = 0; r < rows; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (c)
                text.push_back(',');
            const double v = std::sin(0.001 * static_cast<double>(r) + c) * (1.0 + c);
            text.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17).ptr);
        }
        text.push_back('\n');
        if (text.size() > (std::size_t{8} << 20)) {
            std::fwrite(text.data(), 1, text.size(), f);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return made[rows] = name;
}

// Ten million rows against one million, 4 columns, in one run (whole
// processes, medians of 5, the runs of both sizes taken in turn): each
// reader's time at 10^7 over its time at 10^6 (linear reading: 10), and its
// peak memory at 10^7 over the numbers' own (10^7 x 4 x 8 bytes). Ours as in
// BM_DelimitedVsPeers (quorvex info, the table ready for the views), beside
// fread, DuckDB and polars.
void BM_DelimitedTenMillionRows(benchmark::State& state)
{
    const std::string& small = fourColumnFile(1000000);
    const std::string& large = fourColumnFile(10000000);
    std::vector<Peer> smallRuns = peersFor(small, false, false);
    std::vector<Peer> largeRuns = peersFor(large, false, false);
    const std::string label = missingPeers(state, smallRuns);
    for (auto _ : state) {
        for (int run = 0; run < 5; ++run)
            for (std::size_t k = 0; k < smallRuns.size(); ++k)
                for (Peer* p : {&smallRuns[k], &largeRuns[k]}) {
                    if (!p->present)
                        continue;
                    const Timed t = timedProcess(p->command);
                    if (t.seconds < 0) {
                        state.SkipWithError((p->name + " failed on " + p->command.back()).c_str());
                        return;
                    }
                    p->seconds.push_back(t.seconds);
                    p->peakKB = std::max(p->peakKB, t.peakKB);
                }
    }
    const double numbers = 1e7 * 4 * sizeof(double);
    for (std::size_t k = 0; k < smallRuns.size(); ++k) {
        const Peer& a = smallRuns[k];
        const Peer& b = largeRuns[k];
        if (!a.present || a.seconds.empty() || b.seconds.empty())
            continue;
        state.counters[a.name + "_1M_s"] = median(a.seconds);
        state.counters[a.name + "_10M_s"] = median(b.seconds);
        state.counters[a.name + "_10M_min_s"] = *std::min_element(b.seconds.begin(), b.seconds.end());
        state.counters[a.name + "_10M_over_1M"] = median(b.seconds) / median(a.seconds);
        state.counters[a.name + "_10M_peak_MB"] = static_cast<double>(b.peakKB) / 1e3;
        state.counters[a.name + "_10M_peak_per_numbers"] = static_cast<double>(b.peakKB) * 1e3 / numbers;
        if (k > 0)
            state.counters[a.name + "_10M_over_ours"] = median(b.seconds) / median(largeRuns[0].seconds);
    }
    const io::DelimitedResult r = io::readDelimited(QString::fromStdString(large));
    state.counters["table_10M_MB"] = static_cast<double>(r.table.bytesUsed()) / 1e6;
    state.counters["numbers_10M_MB"] = numbers / 1e6;
    const double base = static_cast<double>(programPeakKB()) * 1e3;
    state.counters["ours_base_MB"] = base / 1e6;
    state.counters["ours_10M_reading_per_numbers"] = (static_cast<double>(largeRuns[0].peakKB) * 1e3 - base) / numbers;
    state.SetLabel("1000000x4 and 10000000x4 points, commas" + (label.empty() ? "" : "; " + label));
}
BENCHMARK(BM_DelimitedTenMillionRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
