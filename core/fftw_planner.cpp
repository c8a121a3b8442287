#include "core/fftw_planner.h"

namespace core {

std::mutex& fftwPlannerMutex()
{
    static std::mutex m;
    return m;
}

}  // namespace core
