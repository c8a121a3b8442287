// Sizing the large result arrays of the smoothing routines.
#pragma once

#include "qvx/qvx.h"

#include <cstddef>
#include <vector>

namespace core {

// Makes a hold n elements whose old contents need not be kept (the caller
// overwrites all of them). Storage that is already large enough is reused; new
// storage of several megabytes is backed by huge pages where the system offers
// them, which makes the first writes into it many times cheaper.
void resizeForOverwrite(TArray& a, std::size_t n);

// Asks for huge pages behind bytes at data (where the system offers them).
void adviseHugePages(void* data, std::size_t bytes);

// Makes a vector of other plain elements hold n, new storage of several
// megabytes backed by huge pages as above (new elements are zeroed).
template <typename T>
void resizeLarge(std::vector<T>& a, std::size_t n)
{
    if (n > a.capacity() && n * sizeof(T) >= (std::size_t(4) << 20)) {
        std::vector<T> fresh;
        fresh.reserve(n);
        adviseHugePages(fresh.data(), n * sizeof(T));
        a.swap(fresh);
    }
    a.resize(n);
}

}  // namespace core
