// The page's sound, rendered once before the show starts: the soundtrack composed here
// (the composer's code, the bytes makemusic writes as music.xm) and mixed whole by the
// show's module player into one buffer that sound.js hands to Web Audio. The mixing runs
// here, ahead of time, not in an audio callback on the browser's main thread, where slow
// scenes would starve it.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compose/soundtrack.h"
#include "music/xmwriter.h"
#include "player/player.h"
#include "web/sound/module_render.h"

namespace {

std::vector<int16_t> samples;  // interleaved stereo frames, until released

}  // namespace

extern "C" {

// Renders the first `ms` milliseconds of the soundtrack (rounded up to the mixer's whole
// chunks) and returns the number of stereo frames, or 0 when libmikmod fails (it says
// why on the console).
EMSCRIPTEN_KEEPALIVE int velmora_sound_render(int ms) {
    std::vector<unsigned char> module = writeXm(composeSoundtrack());
    std::string error;
    if (ms <= 0 || !renderModule(module.data(), module.size(), ms, &samples, &error)) {
        if (!error.empty()) emscripten_log(EM_LOG_CONSOLE | EM_LOG_ERROR, "sound: %s", error.c_str());
        samples = std::vector<int16_t>();
        return 0;
    }
    return (int)(samples.size() / 2);
}

// The rendered frames: left and right signed 16-bit samples in turn.
EMSCRIPTEN_KEEPALIVE const int16_t* velmora_sound_samples() {
    return samples.data();
}

EMSCRIPTEN_KEEPALIVE int velmora_sound_rate() {
    return audioRate;
}

// Frees the rendered frames once Web Audio holds its own copy.
EMSCRIPTEN_KEEPALIVE void velmora_sound_release() {
    samples = std::vector<int16_t>();
}

}  // extern "C"
