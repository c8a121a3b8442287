// Work split over the machine's cores: a fixed number of worker threads run
// the pieces of a job, each piece by one thread, and the caller waits for all.
// The readers and writers of large tables use it where pieces are independent
// (number tests of line ranges, columns of a table, blocks of output lines);
// results are put together in order afterwards, so they never depend on the
// number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace core {

// Threads for a job of `pieces` independent pieces: one per core, at most
// cap (8 unless said: beyond that the memory bus, not the cores, sets the
// pace of moving a table's texts; work that does much to each byte, such as
// splitting and parsing text, passes kEveryCore), never more than there are
// pieces, at least 1. setWorkerThreads(n) fixes the count for the whole
// process (tests compare 1 thread with several); 0 returns to the machine's.
constexpr int kDefaultThreadCap = 8;
constexpr int kEveryCore = 0;
void setWorkerThreads(int threads);
int workerThreads(std::size_t pieces, int cap = kDefaultThreadCap);

namespace detail {
inline std::atomic<int>& fixedWorkerThreads()
{
    static std::atomic<int> n{0};
    return n;
}
}  // namespace detail

inline void setWorkerThreads(int threads) { detail::fixedWorkerThreads() = std::max(0, threads); }

inline int workerThreads(std::size_t pieces, int cap)
{
    int n = detail::fixedWorkerThreads();
    if (n == 0) {
        const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        n = cap == kEveryCore ? cores : std::min(cores, std::max(1, cap));
    }
    return static_cast<int>(std::clamp<std::size_t>(pieces, 1, static_cast<std::size_t>(n)));
}

// Runs piece(i) for i in [0, pieces) on workerThreads(pieces, cap) threads,
// the calling thread among them; pieces are handed out in order as threads
// come free. The first exception a piece throws is rethrown here after every
// thread has stopped (pieces not yet begun are then left out).
template <class Piece>
void forEachPiece(std::size_t pieces, Piece&& piece, int cap = kDefaultThreadCap)
{
    const int threads = workerThreads(pieces, cap);
    if (threads <= 1) {
        for (std::size_t i = 0; i < pieces; ++i)
            piece(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::atomic_flag errorTaken = ATOMIC_FLAG_INIT;
    auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= pieces || failed.load(std::memory_order_relaxed))
                return;
            try {
                piece(i);
            } catch (...) {
                if (!errorTaken.test_and_set())
                    error = std::current_exception();
                failed = true;
                return;
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads - 1));
    try {
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work);
    } catch (...) {
        // No thread to be had: the threads there are do the work.
    }
    work();
    for (std::thread& t : helpers)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

}  // namespace core
