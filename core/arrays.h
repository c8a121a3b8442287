// Sizing the large result arrays of the smoothing routines.
#pragma once

#include "qvx/qvx.h"

#include <cstddef>

namespace core {

// Makes a hold n elements whose old contents need not be kept (the caller
// overwrites all of them). Storage that is already large enough is reused; new
// storage of several megabytes is backed by huge pages where the system offers
// them, which makes the first writes into it many times cheaper.
void resizeForOverwrite(TArray& a, std::size_t n);

}  // namespace core
