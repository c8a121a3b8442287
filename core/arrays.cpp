#include "core/arrays.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace core {

namespace {
constexpr std::size_t kLargeBytes = std::size_t(4) << 20;
}  // namespace

void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = begin + bytes;
    if (end >= first + huge)
        madvise(reinterpret_cast<void*>(first), (end - first) & ~(huge - 1), MADV_HUGEPAGE);
#endif
}

void resizeForOverwrite(TArray& a, std::size_t n)
{
    if (n > a.capacity() && n * sizeof(double) >= kLargeBytes) {
        TArray fresh;
        fresh.reserve(n);
        // The advice has to come before resize, whose writes are the first to touch the new pages.
        adviseHugePages(fresh.data(), n * sizeof(double));
        a.swap(fresh);
    }
    a.resize(n);
}

}  // namespace core
