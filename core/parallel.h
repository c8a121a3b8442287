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
#include <memory>
#include <type_traits>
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
// piece begun has ended (pieces not yet begun are then left out).
// The caller waits for the pieces, not for the helper threads: on a busy
// machine a new thread may get a core only some milliseconds later, by when
// the caller has often done every piece itself; such a helper finds nothing
// left and ends on its own (the state it reads is shared, not the caller's).
template <class Piece>
void forEachPiece(std::size_t pieces, Piece&& piece, int cap = kDefaultThreadCap)
{
    const int threads = workerThreads(pieces, cap);
    if (threads <= 1) {
        for (std::size_t i = 0; i < pieces; ++i)
            piece(i);
        return;
    }
    struct Shared {
        std::size_t pieces = 0;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> ended{0};  // pieces run or left out
        std::atomic<bool> failed{false};
        std::exception_ptr error;
        std::atomic_flag errorTaken = ATOMIC_FLAG_INIT;
        std::remove_reference_t<Piece>* piece = nullptr;
        // Takes pieces until none is left; a piece taken after a failure is
        // left out. The piece is called only for an index below pieces, so
        // only while the caller still waits.
        void work()
        {
            for (;;) {
                const std::size_t i = next.fetch_add(1);
                if (i >= pieces)
                    return;
                if (!failed.load(std::memory_order_relaxed)) {
                    try {
                        (*piece)(i);
                    } catch (...) {
                        if (!errorTaken.test_and_set())
                            error = std::current_exception();
                        failed = true;
                    }
                }
                if (ended.fetch_add(1) + 1 == pieces)
                    ended.notify_all();
            }
        }
    };
    const auto shared = std::make_shared<Shared>();
    shared->pieces = pieces;
    shared->piece = &piece;
    for (int t = 1; t < threads; ++t) {
        try {
            std::thread([shared] { shared->work(); }).detach();
        } catch (...) {
            // No thread to be had: the threads there are do the work.
            break;
        }
    }
    shared->work();
    // Every index has been taken; wait for the pieces still running.
    for (std::size_t e = shared->ended.load(); e < pieces; e = shared->ended.load())
        shared->ended.wait(e);
    if (shared->error)
        std::rethrow_exception(shared->error);
}

}  // namespace core
