// Load times of workbooks (ImportWorkbook) and save times (ExportWorkbook),
// and the peak memory of a process that only loads one. The workbooks are
// generated here, in a temporary folder: rows x 10 numeric columns under a
// header row, the numbers at full double precision as measurements give them.
//   .xlsx: written by libxlsxwriter, numbers as numbers;
//   .xls:  written by our BIFF8 writer, which writes text cells only, so the
//          numbers are text cells there (shared strings).
//
//   build/bench/bench_io_workbook --benchmark_filter=...
//   build/bench/bench_io_workbook --load FILE   (loads FILE once and prints
//        the time; run it under /usr/bin/time -v for the peak memory by hand)
#include "io/datatable.h"
#include "io/loaders.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QString>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kColumns = 10;

using bench::folder;

// A measured-looking value at full precision.
double value(long row, int col)
{
    return std::sin(0.001 * static_cast<double>(row) + col) * (1.0 + col) * 1000.0 / 7.0;
}

std::string header(int col) { return "column " + std::to_string(col); }

// rows x 10 numbers under a header row, written by libxlsxwriter.
const std::string& xlsxFile(long rows)
{
    static std::map<long, std::string> made;
    auto it = made.find(rows);
    if (it != made.end())
        return it->second;
    const std::string name = folder().filePath(QString("table%1x10.xlsx").arg(rows)).toStdString();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(name.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(wb, nullptr);
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header(c).c_str(), nullptr);
    for (long r = 1; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c)
            worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), value(r, c), nullptr);
    workbook_close(wb);
    return made[rows] = name;
}

io::DataTable numericTable(long rows)
{
    io::DataTable t;
    t.setColCount(kColumns);
    t.setRowCount(static_cast<int>(rows));
    char buf[32];
    for (int c = 0; c < kColumns; ++c) {
        t.setCell(c, 0, header(c));
        for (long r = 1; r < rows; ++r) {
            const auto end = std::to_chars(buf, buf + sizeof buf, value(r, c), std::chars_format::general, 15).ptr;
            t.setCell(c, static_cast<int>(r), std::string_view(buf, static_cast<std::size_t>(end - buf)));
        }
    }
    return t;
}

// rows x 10 numbers as text under a header row, written by our writer.
const std::string& xlsFile(long rows)
{
    static std::map<long, std::string> made;
    auto it = made.find(rows);
    if (it != made.end())
        return it->second;
    const QString name = folder().filePath(QString("table%1x10.xls").arg(rows));
    io::ExportWorkbook(numericTable(rows), name);
    return made[rows] = name.toStdString();
}

void load(benchmark::State& state, const std::string& file)
{
    const QString name = QString::fromStdString(file);
    for (auto _ : state) {
        io::DataTable t;
        io::ImportWorkbook(t, name);
        benchmark::DoNotOptimize(t.cell(kColumns - 1, t.rowCount() - 3).data());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}

void BM_ImportXlsx(benchmark::State& state) { load(state, xlsxFile(state.range(0))); }
BENCHMARK(BM_ImportXlsx)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportXls(benchmark::State& state) { load(state, xlsFile(state.range(0))); }
BENCHMARK(BM_ImportXls)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();

void save(benchmark::State& state, const char* suffix)
{
    const io::DataTable t = numericTable(state.range(0));
    const QString name = folder().filePath(QString("saved") + suffix);
    for (auto _ : state)
        io::ExportWorkbook(t, name);
    state.counters["rows"] = static_cast<double>(state.range(0));
}

void BM_ExportXls(benchmark::State& state) { save(state, ".xls"); }
BENCHMARK(BM_ExportXls)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportXlsx(benchmark::State& state) { save(state, ".xlsx"); }
BENCHMARK(BM_ExportXlsx)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory of a fresh process that loads the file (this program
// with --load): the benchmark process itself holds the generated files' tables
// and cannot tell.
void peak(benchmark::State& state, const std::string& file)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    self[n] = '\0';
    bench::reportPeakMemory(state, {self, "--load", file});
}

void BM_PeakMemoryXlsx(benchmark::State& state) { peak(state, xlsxFile(state.range(0))); }
BENCHMARK(BM_PeakMemoryXlsx)->Arg(65535)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeakMemoryXls(benchmark::State& state) { peak(state, xlsFile(state.range(0))); }
BENCHMARK(BM_PeakMemoryXls)->Arg(65535)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// --load FILE: one import, its time and the table's size on standard output.
int loadOnce(const char* file)
{
    try {
        const auto start = std::chrono::steady_clock::now();
        io::DataTable t;
        io::ImportWorkbook(t, QString::fromLocal8Bit(file));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %d x %d in %.3f s, table %.1f MB\n", file, t.colCount(), t.rowCount(), seconds,
                    static_cast<double>(t.bytesUsed()) / 1e6);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0)
        return loadOnce(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
