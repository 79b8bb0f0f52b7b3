/*
 * Flags the frames that are wanted or fall in a remembering scene's window, each with its warm-up
 * frames.
 */
#include "show/history.h"

#include "show/show.h"

bool historyFrame(int t) {
    for (const Scene& s : sceneTable) {
        if (s.remembersFrames && isInWindow(t, s.window)) return true;
    }
    return false;
}

// wanted needs an entry for each time.
std::vector<uint8_t> framesToDraw(const std::vector<int>& times, const std::vector<uint8_t>& wanted) {
    std::vector<uint8_t> draw(times.size(), 0);
    for (int64_t k = (int64_t)times.size() - 1; k >= 0; k--) {
        if (!wanted[(size_t)k] && !historyFrame(times[(size_t)k])) continue;
        // Frame 10 marks 8, 9 and 10; overlapping runs just set flags again.
        for (int64_t j = firstWarmUpFrame(k); j <= k; j++) draw[(size_t)j] = 1;
    }
    return draw;
}
