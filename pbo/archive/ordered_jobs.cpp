/*
 * Chooses the default thread count for RunInOrder.
 */
#include "archive/ordered_jobs.h"

namespace pbo {

unsigned DefaultJobCount() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when it cannot tell; one thread is used then.
    return n == 0 ? 1 : n;
}

}  // namespace pbo
