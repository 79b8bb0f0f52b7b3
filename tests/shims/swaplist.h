/* Shared by the preloaded shims: whether a comma-separated list of swap numbers, such as
 * "2,206,398", holds n. */
#pragma once

#include <stdlib.h>

static int listHolds(const char* list, long n) {
    while (list && *list) {
        char* end;
        long v = strtol(list, &end, 10);
        if (end == list) return 0;
        if (v == n) return 1;
        list = *end == ',' ? end + 1 : end;
    }
    return 0;
}
