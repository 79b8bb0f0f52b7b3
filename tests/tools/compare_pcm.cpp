// compare_pcm A B FRAMES RATE: compares the first FRAMES stereo frames of two renders
// (signed 16-bit stereo, the same byte order) and prints one line of figures: identical,
// or how many samples differ, by how much at most and from when. Exit status 0 when the
// frames are identical, 1 when they differ or a file is shorter, 2 when one cannot be read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool readAll(const char* path, std::vector<int16_t>* samples) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    int16_t buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, sizeof(int16_t), 8192, f)) > 0)
        samples->insert(samples->end(), buffer, buffer + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: compare_pcm A B FRAMES RATE\n");
        return 2;
    }
    std::vector<int16_t> a, b;
    for (int i = 1; i <= 2; i++)
        if (!readAll(argv[i], i == 1 ? &a : &b)) {
            std::fprintf(stderr, "compare_pcm: cannot read %s\n", argv[i]);
            return 2;
        }
    long frames = std::atol(argv[3]);
    double rate = std::atof(argv[4]);
    for (int i = 1; i <= 2; i++) {
        size_t have = (i == 1 ? a : b).size() / 2;
        if (have < (size_t)frames) {
            std::printf("%s holds %zu frames (%.3f s), fewer than %ld\n", argv[i], have,
                        have / rate, frames);
            return 1;
        }
    }
    long differing = 0, first = -1;
    int largest = 0;
    for (long i = 0; i < frames * 2; i++) {
        int d = std::abs(a[i] - b[i]);
        if (d == 0) continue;
        differing++;
        if (first < 0) first = i / 2;
        if (d > largest) largest = d;
    }
    if (differing == 0) {
        std::printf("%ld frames (%.3f s) identical, byte for byte\n", frames, frames / rate);
        return 0;
    }
    std::printf("%ld of %ld samples differ (%.4f %%), by at most %d, the first at frame %ld "
                "(%.3f s)\n", differing, frames * 2, 100.0 * differing / (frames * 2.0), largest,
                first, first / rate);
    return 1;
}
