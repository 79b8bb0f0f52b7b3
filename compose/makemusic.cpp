// makemusic FILE: composes the soundtrack and writes it as an XM module. The module is
// read back with the program's own reader before it is written, so a module the
// program would refuse never leaves the build.
#include <cstdio>
#include <string>

#include "music/xmwriter.h"
#include "compose/soundtrack.h"

constexpr size_t SIZE_BUDGET = 65536;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makemusic FILE\n");
        return 2;
    }
    XmModule module = composeSoundtrack();
    std::vector<unsigned char> bytes = writeXm(module);
    XmModule check;
    std::string error;
    if (!readXm(bytes.data(), bytes.size(), &check, &error)) {
        std::fprintf(stderr, "makemusic: the module does not read back: %s\n", error.c_str());
        return 1;
    }
    if (bytes.size() > SIZE_BUDGET) {
        std::fprintf(stderr, "makemusic: module is %zu bytes, the budget is %zu\n", bytes.size(),
                     SIZE_BUDGET);
        return 1;
    }
    FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "makemusic: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("makemusic: %s, %zu bytes, %zu orders, %zu patterns, %zu instruments\n", argv[1],
                bytes.size(), module.orders.size(), module.patterns.size(),
                module.instruments.size());
    return 0;
}
