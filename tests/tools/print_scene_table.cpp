// Prints the show's scene table for the shell tests: "scene K START END REMEMBERS" a
// scene, then "end SHOW_END".
#include <cstdio>

#include "show/show.h"

int main() {
    for (int k = 1; k <= sceneCount; k++) {
        const Scene& s = sceneTable[k - 1];
        std::printf("scene %d %d %d %d\n", k, s.window.startMs, s.window.endMs, s.remembersFrames ? 1 : 0);
    }
    std::printf("end %d\n", showEndMs);
    return 0;
}
