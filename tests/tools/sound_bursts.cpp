// Counts the bursts of sound in raw signed 16-bit audio: runs of non-silent frames
// separated by at least GAP silent frames (every channel exactly zero).
//   sound_bursts FILE CHANNELS GAP     prints the number of bursts
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE CHANNELS GAP\n", argv[0]);
        return 2;
    }
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) return 1;
    int channels = std::atoi(argv[2]);
    long gap = std::atol(argv[3]);
    long silentRun = gap;  // the file starts as if after a gap
    int bursts = 0;
    for (;;) {
        bool silent = true;
        for (int c = 0; c < channels; c++) {
            unsigned char sample[2];
            if (std::fread(sample, 1, 2, in) != 2) {
                std::printf("%d\n", bursts);
                return 0;
            }
            silent = silent && sample[0] == 0 && sample[1] == 0;
        }
        if (!silent) {
            if (silentRun >= gap) bursts++;
            silentRun = 0;
        } else {
            silentRun++;
        }
    }
}
