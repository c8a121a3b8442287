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
#include "io/delimited.h"

#include "bench_support.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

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

}  // namespace

BENCHMARK_MAIN();
