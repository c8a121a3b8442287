// The command-line tool's "info" on every hostile file (tests/fixtures/hostile,
// and those tests/hostile_files.h makes) and on a generated 512 MB worksheet
// of blanks: wall time and peak resident
// memory of each run, measured by /usr/bin/time in a fresh process. The
// target is 2 s and 300 MB per file; "within_target" is 1 when a run meets it,
// and "refused" is 1 when the tool refused the file with its message.
//
// Also "convert" to a data base (.qsdb) of the files whose cells share one
// long text: the file written is many times the table (1 GB and 16 GB), so
// the target is memory alone, 300 MB, whatever the time the disk takes;
// "output_MB" is the size written.
//
//   build/bench/bench_hostile [--benchmark_filter=...]
#include "bench_support.h"
#include "hostile_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Each run of the tool goes through runTool, which fills one of these; measure and measureConvert
// then turn its numbers into benchmark counters. The defaults mean that nothing was measured:
// exitCode stays -1, which both callers treat as a failure, until the child has ended normally.
// peakKb is in units of 1024 bytes, as /usr/bin/time prints it.
struct Run {
    int exitCode = -1;
    double seconds = 0;
    long peakKb = 0;
};

// Starts /usr/bin/time with the tool as its argument and waits for it, so the peak belongs to the
// tool's process and not to this one. The report file has a fixed name and is overwritten by the
// next run, so calls must not overlap.
Run runTool(const std::vector<std::string>& args)
{
    const std::string report = bench::folder().filePath("hostile_time.out").toStdString();
    std::vector<std::string> command{"/usr/bin/time", "-f", "%M", "-o", report, QUORVEX_CLI};
    command.insert(command.end(), args.begin(), args.end());
    // These pointers lead into the strings of command, which must not change until the spawn. The
    // list must end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams are thrown away, so no terminal slows the run. The memory figure
    // survives because -o sends it to the report file.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // Released before the spawn result is looked at, so the failing path frees it too.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return r;
    // Taken after the wait, so it covers the whole life of the child, including the small start-up
    // of /usr/bin/time itself.
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exitCode = WEXITSTATUS(status);  // /usr/bin/time passes the tool's on
    if (std::FILE* f = std::fopen(report.c_str(), "r")) {
        // A line "Command exited with non-zero status N" may come first.
        char line[256];
        // Every line is tried as a number. A line that starts with words matches nothing and
        // leaves peakKb as it was, so the figure on the line after it is the one kept.
        while (std::fgets(line, sizeof line, f))
            std::sscanf(line, "%ld", &r.peakKb);
        std::fclose(f);
    }
    return r;
}

void measure(benchmark::State& state, const std::string& file)
{
    Run r;
    for (auto _ : state) {
        r = runTool({"info", file});
        // Status 1 is an orderly refusal and still a valid measurement; anything else, such as -1
        // from runTool, ends the benchmark without counters.
        if (r.exitCode != 0 && r.exitCode != 1) {
            state.SkipWithError("the tool crashed or failed");
            return;
        }
    }
    // 307200 KB gives exactly 300, which still meets the target.
    const double mb = static_cast<double>(r.peakKb) / 1024.0;
    state.counters["peak_MB"] = mb;
    state.counters["seconds"] = r.seconds;
    state.counters["refused"] = r.exitCode == 1;
    state.counters["within_target"] = r.seconds <= 2.0 && mb <= 300.0;
}

void measureConvert(benchmark::State& state, const std::string& file)
{
    const std::string out = bench::folder().filePath("hostile_out.qsdb").toStdString();
    Run r;
    double outputMb = 0;
    for (auto _ : state) {
        r = runTool({"convert", file, out});
        if (r.exitCode != 0) {
            state.SkipWithError("the conversion failed");
            return;
        }
        // Counted in millions of bytes, while peak_MB divides by 1024 twice, so the two counters
        // are not in quite the same unit.
        outputMb = static_cast<double>(QFileInfo(QString::fromStdString(out)).size()) / 1e6;
        // Removed once its size is known, so an output of many gigabytes does not stay on the
        // disk.
        std::remove(out.c_str());
    }
    const double mb = static_cast<double>(r.peakKb) / 1024.0;
    state.counters["peak_MB"] = mb;
    state.counters["seconds"] = r.seconds;
    state.counters["output_MB"] = outputMb;
    state.counters["within_target"] = mb <= 300.0;
}

// Appends the low 16 bits with the low byte first, as ZIP records require; higher bits are
// dropped.
void put16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8 & 0xFF));
}
// Low half first, so 0x04034b50 becomes the bytes 50 4B 03 04, the mark that opens a ZIP entry.
void put32(std::string& s, std::uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// An .xlsx whose worksheet holds one cell and then blanks bytes of blanks,
// stored unpacked (a packed one would be refused for its ratio): reading it
// costs memory only if the sheet is held whole.
std::string blankSheetWorkbook(std::uint64_t blanks)
{
    const std::string path = bench::folder().filePath("blanks.xlsx").toStdString();
    std::ofstream out(path, std::ios::binary);
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const std::string head = "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    const std::string tail = "</sheetData></worksheet>";
    // A part with blanks above zero is written as data, then the blanks, then tail; the others are
    // complete in data alone.
    struct Part {
        std::string name, data;
        std::uint64_t blanks = 0;
    };
    const std::vector<Part> parts = {
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                        "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook " + ns + "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                                       "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", head, blanks},
    };
    // Collects the central directory entries while the parts are written, since they must follow
    // the last part in the file.
    std::string directory;
    std::uint64_t offset = 0;
    // One block of 1 MiB is used again and again, so 512 MiB of blanks takes 512 rounds and never
    // sits in memory here.
    const std::string block(1 << 20, ' ');
    for (const Part& p : parts) {
        // The local header stands before the data and holds its checksum, so the blanks are gone
        // through twice: here to sum, below to write. Both passes must take data, blanks and tail
        // in the same order.
        uLong crc = crc32(0, nullptr, 0);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p.data.data()), static_cast<uInt>(p.data.size()));
        for (std::uint64_t left = p.blanks; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(n));
            left -= n;
        }
        if (p.blanks)
            crc = crc32(crc, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size()));
        // The size fields have 32 bits, so a part must stay below 4 GiB.
        const std::uint32_t size = static_cast<std::uint32_t>(p.data.size() + p.blanks + (p.blanks ? tail.size() : 0));
        // Writes the fields that the local header and the directory entry share, in their fixed
        // order, with the additions of the directory entry where central is true.
        auto header = [&](std::string& s, bool central) {
            put32(s, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(s, 20);
            put16(s, 20);
            put16(s, 0);
            put16(s, 0);
            put16(s, 0);
            // The packed date for day 1 of month 1; zero would name no valid day or month.
            put16(s, 0x21);
            put32(s, static_cast<std::uint32_t>(crc));
            // Packed and unpacked size are equal because the part is stored as it is.
            put32(s, size);
            put32(s, size);
            put16(s, static_cast<unsigned>(p.name.size()));
            put16(s, 0);
            if (central) {
                put16(s, 0);
                put16(s, 0);
                put16(s, 0);
                put32(s, 0);
                // Where this part's local header begins, so the directory entry must be made
                // before offset moves on.
                put32(s, static_cast<std::uint32_t>(offset));
            }
            s += p.name;
        };
        std::string local;
        header(local, false);
        out << local << p.data;
        for (std::uint64_t left = p.blanks; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            out.write(block.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
        if (p.blanks)
            out << tail;
        header(directory, true);
        // The first part has a header of 30 bytes, a name of 19 and 8 bytes of data, so the second
        // begins at 57.
        offset += local.size() + size;
    }
    std::string end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<unsigned>(parts.size()));
    put16(end, static_cast<unsigned>(parts.size()));
    put32(end, static_cast<std::uint32_t>(directory.size()));
    // After the loop offset is the length of all parts, which is where the directory starts.
    put32(end, static_cast<std::uint32_t>(offset));
    put16(end, 0);
    out << directory << end;
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    // The fixtures beside this source: tests/fixtures/hostile.
    QDir folder = QFileInfo(QStringLiteral(__FILE__)).dir();
    folder.cd("../tests/fixtures/hostile");
    const QStringList files =
        folder.entryList(QDir::Files, QDir::Name).filter(QRegularExpression("\\.(xlsx|xls|ods|qsdb|txt)$"));
    for (const QString& name : files) {
        const std::string file = folder.filePath(name).toStdString();
        benchmark::RegisterBenchmark(("BM_HostileInfo/" + name.toStdString()).c_str(),
                                     [file](benchmark::State& s) { measure(s, file); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // The generated ones, made when first measured.
    for (const hostile::File& generated : hostile::files()) {
        const std::string file = bench::folder().filePath(QString::fromStdString(generated.name)).toStdString();
        benchmark::RegisterBenchmark(("BM_HostileInfo/" + generated.name).c_str(), [generated, file](benchmark::State& s) {
            if (!QFileInfo::exists(QString::fromStdString(file)))
                hostile::write(generated, file);
            measure(s, file);
        })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    for (const char* name : {"ods_repeat_1MBcell_x1000cols.ods", "sst_amplify_16MB_x1000.xlsx"}) {
        const std::string file = folder.filePath(QString::fromLatin1(name)).toStdString();
        benchmark::RegisterBenchmark((std::string("BM_HostileConvertToDataBase/") + name).c_str(),
                                     [file](benchmark::State& s) { measureConvert(s, file); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_HostileInfo/stored_blanks_512MB.xlsx", [](benchmark::State& s) {
        static const std::string file = blankSheetWorkbook(std::uint64_t{512} << 20);
        measure(s, file);
    })->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
