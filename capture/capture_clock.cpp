// The capture's clock.
#include "capture/capture_clock.h"

#include <ctime>

// The zero point is arbitrary, so only differences between readings mean anything.
double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}
