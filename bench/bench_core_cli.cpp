// End-to-end speed of the command-line tool on a large text data file:
//   quorvex smooth FILE --method lsm --degree 10 > /dev/null
// on 1,000,000 values (reading, number test, fit, 17-digit output), and the
// spline on 65,535 values (3.3 million output lines). Wall time of the whole
// process, start to exit. Beside each, in the same run, its peer on the same
// file (bench/numpy_cli_peers.py: numpy's polynomial fit, scipy's natural
// cubic spline, reading the file and printing the same lines): peer_s is the
// peer's seconds, peer_ratio the peer's time over ours. Without numpy (or
// scipy) the row says so and has our figures only.
//
// CliSplineMillion: the spline of 1,000,000 values (50 million lines), the
// tool's peak memory (peak_MB) and wall time, and beside it in the same run
// the way the tool printed it before it sampled the curve as it prints: the
// whole curve made first, then printed (this program run again as a child on
// the same file, the same reading and formatting; former_s, former_peak_MB,
// and time_ratio = ours / former).
#include "bench_support.h"

#include "core/parallel.h"
#include "core/smoother_list.h"
#include "io/datatable.h"
#include "io/filekinds.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A text data file: header line, then one value per line, CR LF.
fs::path makeTextFile(std::size_t n)
{
    const fs::path file = fs::temp_directory_path() /
                          ("quorvex-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".txt");
    std::ofstream out(file, std::ios::binary);
    out << "walk\r\n";
    std::mt19937_64 gen(7);
    std::normal_distribution<double> step(0.0, 1.0);
    double v = 0.0;
    char buf[64];
    for (std::size_t k = 0; k < n; ++k) {
        v += step(gen);
        const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17).ptr;
        out.write(buf, end - buf);
        out << "\r\n";
    }
    return file;
}

// Runs the program with output to /dev/null; returns its exit status.
int runQuiet(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wall seconds of one run of the peer, or -1 when it fails.
double peerSeconds(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    if (runQuiet(args) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void smooth(benchmark::State& state, const char* method, const char* degree, const char* peer)
{
#ifdef QUORVEX_CLI
    const fs::path file = makeTextFile(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string> args{QUORVEX_CLI, "smooth", file.string(), "--method", method};
    if (degree) {
        args.push_back("--degree");
        args.push_back(degree);
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (runQuiet(args) != 0) {
            state.SkipWithError("quorvex smooth failed");
            break;
        }
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    const bool spline = peer && std::string(peer) == "spline";
    if (peer && !bench::peers::python(spline ? "numpy, scipy" : "numpy")) {
        if (spline)
            bench::peers::missing(state, "SciPy", "python3-scipy");
        else
            bench::peers::missing(state, "numpy", "python3-numpy");
    } else if (peer) {
        std::vector<std::string> peerArgs{bench::peers::python3, QVX_BENCH_DIR "/numpy_cli_peers.py", peer, file.string()};
        if (degree)
            peerArgs.push_back(degree);
        const double seconds = peerSeconds(peerArgs);
        state.counters["peer_s"] = seconds;
        if (seconds > 0 && ours > 0)
            state.counters["peer_ratio"] = seconds / ours;
    }
    fs::remove(file);
    state.SetItemsProcessed(state.iterations() * state.range(0));
#else
    (void)method;
    (void)degree;
    (void)peer;
    state.SkipWithError("built without the quorvex tool");
    for (auto _ : state) {
    }
#endif
}

void BM_CliSmoothLsm10(benchmark::State& state) { smooth(state, "lsm", "10", "lsm"); }
BENCHMARK(BM_CliSmoothLsm10)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliSmoothSpline(benchmark::State& state) { smooth(state, "spline", nullptr, "spline"); }
BENCHMARK(BM_CliSmoothSpline)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CliRawValues(benchmark::State& state) { smooth(state, "none", nullptr, nullptr); }
BENCHMARK(BM_CliRawValues)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string selfPath;

// The spline's lines as the tool printed them before: the whole curve made
// by the list's entry, then formatted on several threads a round of blocks at
// a time and written (to standard output).
int printWholeSpline(const char* file)
{
    io::DataTable table;
    io::loadTable(table, QString::fromLocal8Bit(file), *io::kindFromExtension(QString::fromLocal8Bit(file)));
    const TArray values = io::readColumnNumbers(table, 0, table.cell(0, 0));
    core::LsmResult samples;
    core::SplineResult intervals;
    core::SplineCoefficients coefficients;
    core::SmoothingOutput out{&samples, &intervals, &coefficients};
    core::smoother(core::Method::Spline).smooth(values, core::SmootherSettings{}, out);
    std::fputs("index\tvalue\tderivative\n", stdout);
    std::fflush(stdout);
    const TArray& v = intervals.values;
    const TArray& d = intervals.derivs;
    constexpr std::size_t kBlock = std::size_t{1} << 15;
    const std::size_t blocks = (v.size() + kBlock - 1) / kBlock;
    const std::size_t perRound = static_cast<std::size_t>(core::workerThreads(blocks));
    std::vector<std::string> texts(perRound);
    for (std::size_t round = 0; round < blocks; round += perRound) {
        const std::size_t count = std::min(perRound, blocks - round);
        core::forEachPiece(count, [&](std::size_t k) {
            const std::size_t first = (round + k) * kBlock, end = std::min(v.size(), first + kBlock);
            std::string& text = texts[k];
            text.clear();
            char line[96];
            for (std::size_t i = first; i < end; ++i) {
                char* p = std::to_chars(line, line + 24, static_cast<long long>(i)).ptr;
                *p++ = '\t';
                p = std::to_chars(p, p + 32, v[i], std::chars_format::general, 17).ptr;
                *p++ = '\t';
                p = std::to_chars(p, p + 32, d[i], std::chars_format::general, 17).ptr;
                *p++ = '\n';
                text.append(line, static_cast<std::size_t>(p - line));
            }
        });
        for (std::size_t k = 0; k < count; ++k)
            if (::write(STDOUT_FILENO, texts[k].data(), texts[k].size()) < 0)
                return 1;
    }
    return 0;
}

void BM_CliSplineMillion(benchmark::State& state)
{
#ifdef QUORVEX_CLI
    const fs::path file = makeTextFile(1000000);
    auto timed = [](const std::vector<std::string>& command, double& seconds) {
        const auto start = std::chrono::steady_clock::now();
        const long kb = bench::runForPeakMemory(command);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return kb;
    };
    double ours = 0, former = 0;
    long oursKb = 0, formerKb = 0;
    for (auto _ : state) {
        oursKb = timed({QUORVEX_CLI, "smooth", file.string(), "--method", "spline"}, ours);
        formerKb = timed({selfPath, "--print-whole-spline", file.string()}, former);
        if (oursKb < 0 || formerKb < 0) {
            state.SkipWithError("a measured process failed");
            break;
        }
        state.SetIterationTime(ours);
    }
    state.counters["peak_MB"] = static_cast<double>(oursKb) / 1024.0;
    state.counters["former_s"] = former;
    state.counters["former_peak_MB"] = static_cast<double>(formerKb) / 1024.0;
    if (former > 0)
        state.counters["time_ratio"] = ours / former;
    fs::remove(file);
#else
    state.SkipWithError("built without the quorvex tool");
    for (auto _ : state) {
    }
#endif
}
BENCHMARK(BM_CliSplineMillion)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    selfPath = fs::canonical("/proc/self/exe").string();
    if (argc == 3 && std::string(argv[1]) == "--print-whole-spline")
        return printWholeSpline(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
