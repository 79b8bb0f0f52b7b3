// The capture's log.
#include "capture/capture_log.h"

#include <cstdarg>
#include <cstdio>

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The prefix and newline are added here, so callers pass only the message itself.
    std::fprintf(stderr, "%s: ", toolName);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}
