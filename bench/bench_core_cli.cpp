// End-to-end speed of the command-line tool on a large text data file:
//   quorvex smooth FILE --method lsm --degree 10 > /dev/null
// on 1,000,000 values (reading, number test, fit, 17-digit output), and the
// spline on 65,535 values (3.3 million output lines). Wall time of the whole
// process, start to exit. Beside each, in the same run, its peer on the same
// file (bench/numpy_cli_peers.py: numpy's polynomial fit, scipy's natural
// cubic spline, reading the file and printing the same lines): peer_s is the
// peer's seconds, peer_ratio the peer's time over ours. Without numpy (or
// scipy) the row says so and has our figures only.
#include "bench_support.h"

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

}  // namespace

BENCHMARK_MAIN();
