// Large buffers (a file's bytes, its lines, a column of a big table) are
// asked to be backed by huge pages where the system offers them on request:
// filling a buffer of hundreds of MB then costs a few hundred page faults
// instead of a hundred thousand, which is much of the time of loading it.
// Only a hint: without it nothing changes but the speed.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

namespace io {

// Advises the whole 2 MiB pages within [data, data + bytes), before the
// buffer's memory is first touched; buffers under 4 MiB are left alone.
inline void adviseHugePages(const void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kPage = std::uintptr_t{1} << 21;
    if (bytes < 2 * kPage)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace io
