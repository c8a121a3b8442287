// Load times of text data files and data base files (read in blocks, and read
// whole as before), save times of data base files beside the disk writing
// the same bytes, the data table's bytes per cell, and `quorvex info` end to
// end (time and peak memory of the child process: loading alone). The files
// are generated here, in a temporary folder.
// quorvex smooth end to end is measured by bench_core_cli.
//
//   build/bench/bench_io_text --benchmark_filter=...
#include "io/datatable.h"
#include "io/loaders.h"
#include "io/savefile.h"
#include "io/textlines.h"

#include "bench_support.h"

#include <QDir>
#include <QString>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// The same file read whole into lines and placed from them, as every data
// base file was read before the reading in blocks (and as files in UTF-16 or
// Windows-1251 still are): the figure to compare with.
void BM_LoadDataBaseFileWhole(benchmark::State& state)
{
    const QString file = QString::fromStdString(dataBaseFile(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        io::DataTable t;
        const io::TextLines lines = io::TextLines::readFile(file);
        t.setColCount(io::columnCountLine(lines, 0, file));
        t.setRowCount(io::rowCountLine(lines, 1, file));
        io::placeCells(t, lines, 2, file);
        benchmark::DoNotOptimize(t.cell(9, 1).data());
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadDataBaseFileWhole)->Arg(1000000)->Unit(benchmark::kMillisecond);

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The disk itself: bytes written to a new file in the folder with one write
// and one fsync, then renamed over the last one (as `dd conv=fsync` does,
// and the rename as a save does). Seconds.
double diskWrite(const std::string& bytes)
{
    const std::string path = folder().filePath("disk.bin").toStdString();
    const std::string temporary = path + ".new";
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(temporary.c_str(), path.c_str());
    return secondsSince(start);
}

// Wall time of a save, sync to the disk included. Each save is followed by the
// disk writing the same number of bytes (diskWrite), so both meet the same
// load of the shared machine; disk_s and vs_disk are their medians and ratio.
// The second argument 0 leaves all the writing to the final sync (as saves
// did before), 1 starts the disk's writing every few MB (as saves do now).
void BM_SaveDataBaseFile(benchmark::State& state)
{
    const io::DataTable t = numericTable(static_cast<int>(state.range(0)), 10);
    const QString file = folder().filePath("saved.qsdb");
    io::setEarlyWritebackBytes(state.range(1) ? io::kEarlyWritebackBytes : 0);
    std::vector<double> saves, disk;
    std::string bytes;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        io::SaveDataBaseFile(t, file);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        saves.push_back(seconds);
        state.PauseTiming();
        if (bytes.empty())
            bytes = io::readFileBytes(file);
        disk.push_back(diskWrite(bytes));
        state.ResumeTiming();
    }
    io::setEarlyWritebackBytes(io::kEarlyWritebackBytes);
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["disk_s"] = median(disk);
    state.counters["vs_disk"] = median(disk) > 0 ? median(saves) / median(disk) : 0;
}
BENCHMARK(BM_SaveDataBaseFile)
    ->ArgsProduct({{65535, 1000000}, {0, 1}})
    ->ArgNames({"rows", "writeback"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
