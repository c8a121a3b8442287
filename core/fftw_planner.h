// FFTW's planner (making and destroying plans) is not reentrant: every caller
// in the process holds this one lock around it (executing a plan needs none).
#pragma once

#include <mutex>

namespace core {

std::mutex& fftwPlannerMutex();

}  // namespace core
