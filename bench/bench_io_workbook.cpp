// Load times of workbooks (ImportWorkbook) and save times (ExportWorkbook),
// and the peak memory of a process that only loads one. The workbooks are
// generated here, in a temporary folder: rows x 10 numeric columns under a
// header row, the numbers at full double precision as measurements give them.
//   .xlsx: written by libxlsxwriter, numbers as numbers;
//   .xls:  written by our BIFF8 writer, which writes text cells only, so the
//          numbers are text cells there (shared strings).
//
//   .ods:  content.xml written here (deflated with zlib), float cells with
//          their value and shown text, as spreadsheets write them; its row
//          has the .xlsx of the same table and the .ods on one thread (as
//          it was read before) beside it.
// Beside the 1,000,000-row .xlsx, in the same run, LibreOffice headless
// converts the same file to CSV (peer_s, peer_peak_MB, peer_ratio = its time
// over ours); without soffice on the PATH the row says so and has ours only.
//
//   build/bench/bench_io_workbook --benchmark_filter=...
//   build/bench/bench_io_workbook --load FILE   (loads FILE once and prints
//        the time; run it under /usr/bin/time -v for the peak memory by hand)
#include "core/parallel.h"
#include "io/datatable.h"
#include "io/loaders.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QString>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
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

// rows x 10 float cells under a header row in an .ods, content.xml deflated
// as it is written (a zip archive of two parts, sizes below 4 GiB).
const std::string& odsFile(long rows)
{
    static std::map<long, std::string> made;
    auto it = made.find(rows);
    if (it != made.end())
        return it->second;
    const std::string name = folder().filePath(QString("table%1x10.ods").arg(rows)).toStdString();
    std::FILE* f = std::fopen(name.c_str(), "wb");
    std::string central;
    auto put16 = [](std::string& s, unsigned v) { s.push_back(static_cast<char>(v & 0xFF)); s.push_back(static_cast<char>(v >> 8 & 0xFF)); };
    auto put32 = [&](std::string& s, std::uint32_t v) { put16(s, v & 0xFFFF); put16(s, v >> 16); };
    std::uint32_t offset = 0;
    auto part = [&](const std::string& partName, const std::function<void(const std::function<void(const std::string&)>&)>& body) {
        // The local header is written with zero sizes first and rewritten once they are known.
        const long at = std::ftell(f);
        std::string header;
        auto headerOf = [&](std::uint32_t crc, std::uint32_t packed, std::uint32_t size) {
            header.clear();
            put32(header, 0x04034b50); put16(header, 20); put16(header, 0); put16(header, 8); put16(header, 0); put16(header, 0x21);
            put32(header, crc); put32(header, packed); put32(header, size);
            put16(header, static_cast<unsigned>(partName.size())); put16(header, 0);
            header += partName;
        };
        headerOf(0, 0, 0);
        std::fwrite(header.data(), 1, header.size(), f);
        z_stream z{};
        deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::vector<unsigned char> out(1 << 20);
        uLong crc = crc32(0, nullptr, 0);
        std::uint64_t size = 0;
        auto pump = [&](const std::string& bytes, int flush) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
            z.avail_in = static_cast<uInt>(bytes.size());
            crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
            size += bytes.size();
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                deflate(&z, flush);
                std::fwrite(out.data(), 1, out.size() - z.avail_out, f);
            } while (z.avail_out == 0);
        };
        body([&](const std::string& bytes) { pump(bytes, Z_NO_FLUSH); });
        pump(std::string(), Z_FINISH);
        const auto packed = static_cast<std::uint32_t>(z.total_out);
        deflateEnd(&z);
        const long end = std::ftell(f);
        headerOf(static_cast<std::uint32_t>(crc), packed, static_cast<std::uint32_t>(size));
        std::fseek(f, at, SEEK_SET);
        std::fwrite(header.data(), 1, header.size(), f);
        std::fseek(f, end, SEEK_SET);
        put32(central, 0x02014b50); put16(central, 20); put16(central, 20); put16(central, 0); put16(central, 8);
        put16(central, 0); put16(central, 0x21); put32(central, static_cast<std::uint32_t>(crc)); put32(central, packed);
        put32(central, static_cast<std::uint32_t>(size)); put16(central, static_cast<unsigned>(partName.size()));
        put16(central, 0); put16(central, 0); put16(central, 0); put16(central, 0); put32(central, 0); put32(central, offset);
        central += partName;
        offset = static_cast<std::uint32_t>(end);
    };
    part("mimetype", [](const auto& write) { write("application/vnd.oasis.opendocument.spreadsheet"); });
    part("content.xml", [&](const auto& write) {
        write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
              "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
              "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
              "office:version=\"1.2\"><office:body><office:spreadsheet><table:table table:name=\"Sheet1\">");
        std::string chunk = "<table:table-row>";
        for (int c = 0; c < kColumns; ++c)
            chunk += "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>" + header(c)
                   + "</text:p></table:table-cell>";
        chunk += "</table:table-row>";
        char buf[32];
        for (long r = 1; r < rows; ++r) {
            chunk += "<table:table-row>";
            for (int c = 0; c < kColumns; ++c) {
                const auto end = std::to_chars(buf, buf + sizeof buf, value(r, c)).ptr;
                const std::string v(buf, end);
                chunk += "<table:table-cell office:value-type=\"float\" office:value=\"" + v
                       + "\" calcext:value-type=\"float\"><text:p>" + v + "</text:p></table:table-cell>";
            }
            chunk += "</table:table-row>";
            if (chunk.size() > (1u << 20)) {
                write(chunk);
                chunk.clear();
            }
        }
        write(chunk + "</table:table></office:spreadsheet></office:body></office:document-content>");
    });
    const auto centralAt = static_cast<std::uint32_t>(std::ftell(f));
    std::string tail = central;
    put32(tail, 0x06054b50); put16(tail, 0); put16(tail, 0); put16(tail, 2); put16(tail, 2);
    put32(tail, static_cast<std::uint32_t>(central.size())); put32(tail, centralAt); put16(tail, 0);
    std::fwrite(tail.data(), 1, tail.size(), f);
    std::fclose(f);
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
    std::size_t bytes = 0;
    for (auto _ : state) {
        io::DataTable t;
        io::ImportWorkbook(t, name);
        benchmark::DoNotOptimize(t.cell(kColumns - 1, t.rowCount() - 3).data());
        bytes = t.bytesUsed();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.counters["table_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void BM_ImportXlsx(benchmark::State& state) { load(state, xlsxFile(state.range(0))); }
BENCHMARK(BM_ImportXlsx)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The seconds of one load of file, on `threads` worker threads (0: the
// machine's).
double loadSeconds(const std::string& file, int threads)
{
    core::setWorkerThreads(threads);
    const auto start = std::chrono::steady_clock::now();
    io::DataTable t;
    io::ImportWorkbook(t, QString::fromStdString(file));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    core::setWorkerThreads(0);
    return seconds;
}

// Beside the .ods, in the same run: the .xlsx of the same table (xlsx_s,
// and ods_over_xlsx, our .ods time over it) and the .ods read on one thread,
// as it was before its content was parsed in pieces (one_thread_s).
void BM_ImportOds(benchmark::State& state)
{
    const std::string& ods = odsFile(state.range(0));
    load(state, ods);
    const double ours = loadSeconds(ods, 0), xlsx = loadSeconds(xlsxFile(state.range(0)), 0);
    state.counters["xlsx_s"] = xlsx;
    state.counters["ods_s"] = ours;
    state.counters["ods_over_xlsx"] = ours / xlsx;
    state.counters["one_thread_s"] = loadSeconds(ods, 1);
}
BENCHMARK(BM_ImportOds)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// Our load in a fresh process (seconds, peak_MB), then LibreOffice headless
// converting the same file to CSV (peer_s, peer_peak_MB), and peer_ratio,
// its time over ours.
void BM_PeakMemoryXlsx(benchmark::State& state)
{
    const std::string& file = xlsxFile(state.range(0));
    const auto start = std::chrono::steady_clock::now();
    peak(state, file);
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["seconds"] = ours;
    if (state.range(0) < 1000000)
        return;
    const std::string soffice = bench::peers::program("soffice");
    if (soffice.empty()) {
        bench::peers::missing(state, "LibreOffice", "libreoffice-calc-nogui");
        return;
    }
    double seconds = -1, peerPeak = -1;
    const std::string out = folder().filePath("peer").toStdString();
    const auto peerStart = std::chrono::steady_clock::now();
    // A profile of its own in the run's folder: no user's settings, no first-start dialogs.
    const long kb = bench::runForPeakMemory({soffice, "-env:UserInstallation=file://" + folder().filePath("profile").toStdString(),
                                             "--headless", "--convert-to", "csv", "--outdir", out, file});
    if (kb >= 0) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - peerStart).count();
        peerPeak = static_cast<double>(kb) / 1024.0;
    }
    state.counters["peer_s"] = seconds;
    state.counters["peer_peak_MB"] = peerPeak;
    if (seconds > 0)
        state.counters["peer_ratio"] = seconds / ours;
}
BENCHMARK(BM_PeakMemoryXlsx)->Arg(65535)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeakMemoryOds(benchmark::State& state) { peak(state, odsFile(state.range(0))); }
BENCHMARK(BM_PeakMemoryOds)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
