// The capture's say(), for tests that link capture sources without capture.cpp.
#include <cstdarg>
#include <cstdio>

#include "capture/capture.h"

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}
