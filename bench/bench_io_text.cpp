// Load times of text data files and data base files, the data table's bytes
// per cell, and `quorvex info` end to end (time and peak memory of the child
// process: loading alone). The files are generated here, in a temporary folder.
// quorvex smooth end to end is measured by bench_core_cli.
//
//   build/bench/bench_io_text --benchmark_filter=...
#include "io/datatable.h"
#include "io/loaders.h"

#include "bench_support.h"

#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::folder;

// A measured-looking value with 6 decimals, as text ("0.841471").
std::string valueText(long row, int col)
{
    const double v = std::sin(0.001 * static_cast<double>(row) + col) * (1.0 + col);
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

// A text data file of `lines` lines: a header and values, CR LF.
const std::string& textFile(long lines)
{
    static std::map<long, std::string> made;
    auto it = made.find(lines);
    if (it != made.end())
        return it->second;
    const std::string name = folder().filePath(QString("lines%1.txt").arg(lines)).toStdString();
    std::string text = "signal\r\n";
    for (long i = 1; i < lines; ++i)
        text += valueText(i, 0) + "\r\n";
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return made[lines] = name;
}

io::DataTable numericTable(int rows, int cols)
{
    io::DataTable t;
    t.setColCount(cols);
    t.setRowCount(rows);
    for (int c = 0; c < cols; ++c) {
        t.reserve(c, static_cast<std::size_t>(rows), static_cast<std::size_t>(rows) * 9);
        t.setCell(c, 0, "column " + std::to_string(c));
        for (int r = 1; r < rows; ++r)
            t.setCell(c, r, valueText(r, c));
    }
    return t;
}

// A data base file of rows x 10 numeric columns, made by the writer.
const std::string& dataBaseFile(int rows)
{
    static std::map<int, std::string> made;
    auto it = made.find(rows);
    if (it != made.end())
        return it->second;
    const QString name = folder().filePath(QString("table%1x10.qsdb").arg(rows));
    io::SaveDataBaseFile(numericTable(rows, 10), name);
    return made[rows] = name.toStdString();
}

void BM_LoadTextFile(benchmark::State& state)
{
    const QString file = QString::fromStdString(textFile(state.range(0)));
    for (auto _ : state) {
        io::DataTable t;
        io::LoadTextFile(t, file);
        benchmark::DoNotOptimize(t.cell(0, t.rowCount() - 1).data());
    }
    state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadTextFile)->Arg(65536)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LoadDataBaseFile(benchmark::State& state)
{
    const QString file = QString::fromStdString(dataBaseFile(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        io::DataTable t;
        io::LoadDataBaseFile(t, file);
        benchmark::DoNotOptimize(t.cell(9, 1).data());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadDataBaseFile)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SaveDataBaseFile(benchmark::State& state)
{
    const io::DataTable t = numericTable(static_cast<int>(state.range(0)), 10);
    const QString file = folder().filePath("saved.qsdb");
    for (auto _ : state)
        io::SaveDataBaseFile(t, file);
}
BENCHMARK(BM_SaveDataBaseFile)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Bytes the table holds per cell for 1,048,576 rows x 20 numeric columns
// (texts of 8 or 9 bytes, as "-0.841471").
void BM_TableBytesPerCell(benchmark::State& state)
{
    const int rows = 1048576;
    const int cols = 20;
    std::size_t grown = 0;
    std::size_t bytes = 0;
    std::size_t text = 0;
    for (auto _ : state) {
        io::DataTable t;
        text = 0;
        for (int c = 0; c < cols; ++c) {
            t.setCell(c, 0, "column " + std::to_string(c));
            for (int r = 1; r < rows; ++r) {
                const std::string v = valueText(r, c);
                text += v.size();
                t.setCell(c, r, v);
            }
        }
        grown = t.bytesUsed(); // as filled cell by cell, with the room of growth
        t.squeeze();           // as the loaders leave it
        bytes = t.bytesUsed();
        benchmark::DoNotOptimize(bytes);
    }
    const double cells = double(rows) * cols;
    state.counters["text_bytes_per_cell"] = static_cast<double>(text) / cells;
    state.counters["bytes_per_cell_growing"] = static_cast<double>(grown) / cells;
    state.counters["bytes_per_cell"] = static_cast<double>(bytes) / cells;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_TableBytesPerCell)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef QUORVEX_CLI
void reportCli(benchmark::State& state, const std::vector<std::string>& args)
{
    std::vector<std::string> command = {QUORVEX_CLI};
    command.insert(command.end(), args.begin(), args.end());
    bench::reportPeakMemory(state, command);
}

void BM_CliInfoText(benchmark::State& state) { reportCli(state, {"info", textFile(state.range(0))}); }
BENCHMARK(BM_CliInfoText)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliInfoDataBase(benchmark::State& state)
{
    reportCli(state, {"info", dataBaseFile(static_cast<int>(state.range(0)))});
}
BENCHMARK(BM_CliInfoDataBase)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
