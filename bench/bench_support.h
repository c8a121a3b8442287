// What the benchmarks share: a temporary folder for generated files,
// running a command in a child process to learn its peak memory, and finding
// the peers (bench::peers).
#pragma once

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

// The folder of this run's generated files, removed at exit.
inline QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Runs command (program path first) with its standard output to /dev/null,
// under /usr/bin/time when it is there: a child's peak memory as the kernel
// reports it to its parent starts from the parent's own peak, which in a
// benchmark holds the generated tables, so the figure comes from a small
// process in between. Returns the peak resident memory in kB, 0 when unknown,
// or -1 when the command failed.
inline long runForPeakMemory(std::vector<std::string> command)
{
    static const bool haveTime = access("/usr/bin/time", X_OK) == 0;
    const std::string report = folder().filePath("time.out").toStdString();
    if (haveTime)
        command.insert(command.begin(), {"/usr/bin/time", "-f", "%M", "-o", report});
    std::vector<char*> argv;
    for (std::string& a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    if (!haveTime)
        return 0;
    long peak = 0;
    if (std::FILE* f = std::fopen(report.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &peak) != 1)
            peak = 0;
        std::fclose(f);
    }
    return peak;
}

// A benchmark whose every iteration runs command, reporting its peak memory.
inline void reportPeakMemory(benchmark::State& state, const std::vector<std::string>& command)
{
    long kb = 0;
    for (auto _ : state) {
        kb = runForPeakMemory(command);
        if (kb < 0) {
            state.SkipWithError("the measured process failed");
            return;
        }
    }
    if (kb > 0)
        state.counters["peak_MB"] = static_cast<double>(kb) / 1024.0;
}

// The peers: other programs measured beside ours in the same run, installed
// by scripts/setup-bench (Debian packages, and the npm ones into the npm
// folder below). A benchmark asks whether its peer is there before running
// it; when it is not, peers::missing says so and the benchmark reports its
// own figures without the peer's. Commands are run by the shell; names and
// paths given here must not need quoting beyond the single quotes used.
namespace peers {

// Debian's interpreter: the python3-* peers are installed for it, not for
// another python3 that may come first on the PATH.
inline const std::string python3 = "/usr/bin/python3";

// The folder of the npm peers: $QUORVEX_BENCH_PEERS, else the build's
// bench-peers (where scripts/setup-bench puts them); node_modules is inside.
inline std::string npmFolder()
{
    const char* set = std::getenv("QUORVEX_BENCH_PEERS");
    return set && *set ? set : QVX_BENCH_PEERS;
}

// The program's path on the PATH, or empty.
inline std::string program(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Whether the shell command exits with 0 (its output dropped); asked once.
inline bool succeeds(const std::string& command)
{
    static std::map<std::string, bool> known;
    const auto it = known.find(command);
    if (it != known.end())
        return it->second;
    return known[command] = std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether Debian's python3 imports the modules ("numpy, scipy").
inline bool python(const std::string& modules)
{
    return access(python3.c_str(), X_OK) == 0 && succeeds(python3 + " -c 'import " + modules + "'");
}

// The start of a shell command running node with the npm peers to require.
inline std::string node()
{
    return "NODE_PATH='" + npmFolder() + "/node_modules' node";
}

// Whether node is on the PATH and requires the npm peer ("nodejs-polars").
inline bool npm(const std::string& module)
{
    return !program("node").empty() && succeeds(node() + " -e 'require(\"" + module + "\")'");
}

// Whether Rscript is on the PATH and loads the R package ("data.table").
inline bool r(const std::string& package)
{
    return !program("Rscript").empty() && succeeds("Rscript -e 'library(" + package + ")'");
}

// Says that the peer (named as the figures call it, with the Debian or npm
// package that brings it) is missing: once a run on standard error, and on
// each row it leaves out as the row's label.
inline void missing(benchmark::State& state, const std::string& peer, const std::string& package)
{
    static std::set<std::string> said;
    if (said.insert(peer).second)
        std::cerr << "peer missing: " << peer << " (" << package << "); its figures are left out of this run. "
                  << "bash scripts/setup-bench installs the peers.\n";
    state.SetLabel(peer + " missing");
}

}  // namespace peers

}  // namespace bench
