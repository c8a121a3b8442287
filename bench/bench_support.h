// What the benchmarks share: a temporary folder for generated files, and
// running a command in a child process to learn its peak memory.
#pragma once

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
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

}  // namespace bench
