// sound_render: the show's module player rendered offline into a file, the same program
// natively and under node, so the two renders can be compared byte for byte.
//   sound_render MODULE MS OUT.raw                 renders a module file
//   sound_render --soundtrack MS OUT.raw [OUT.xm]  composes the soundtrack (writing its
//                                                  bytes to OUT.xm if given) and renders it
// OUT.raw: MS milliseconds of sound (rounded up to the mixer's whole chunks) at audioRate,
// signed 16-bit little-endian stereo, interleaved.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compose/soundtrack.h"
#include "music/musicfile.h"
#include "music/xmwriter.h"
#include "player/player.h"
#include "web/sound/module_render.h"

namespace {

bool writeFile(const char* path, const void* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    bool ok = f != nullptr && std::fwrite(data, 1, size, f) == size;
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "sound_render: cannot write %s\n", path);
        std::remove(path);
    }
    return ok;
}

int usage() {
    std::fprintf(stderr,
                 "usage: sound_render MODULE MS OUT.raw\n"
                 "       sound_render --soundtrack MS OUT.raw [OUT.xm]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool soundtrack = argc >= 2 && std::strcmp(argv[1], "--soundtrack") == 0;
    if (soundtrack ? argc != 4 && argc != 5 : argc != 4) return usage();
    char* end = nullptr;
    long ms = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || ms <= 0 || ms > 3600000) return usage();

    std::vector<unsigned char> module;
    if (soundtrack) {
        module = writeXm(composeSoundtrack());
        if (argc == 5 && !writeFile(argv[4], module.data(), module.size())) return 1;
    } else if (!readMusicFile(argv[1], &module) || !isPlayableXm(module.data(), module.size())) {
        std::fprintf(stderr, "sound_render: %s is not an XM module the show would play\n",
                     argv[1]);
        return 1;
    }
    std::vector<int16_t> pcm;
    std::string error;
    if (!renderModule(module.data(), module.size(), (int)ms, &pcm, &error)) {
        std::fprintf(stderr, "sound_render: %s\n", error.c_str());
        return 1;
    }
    // Both hosts are little-endian, so the samples are written as they lie in memory.
    if (!writeFile(argv[3], pcm.data(), pcm.size() * sizeof(int16_t))) return 1;
    std::printf("sound_render: %zu frames at %d Hz\n", pcm.size() / 2, audioRate);
    return 0;
}
