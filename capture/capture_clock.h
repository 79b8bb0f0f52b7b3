// The capture's clock: monotonic seconds, for progress lines, estimates and timings.
#pragma once

// Seconds of CLOCK_MONOTONIC (unaffected by changes of the wall clock).
double monotonicSeconds();
