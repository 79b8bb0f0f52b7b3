// The page's sound, mixed before the show starts: the soundtrack composed here (the
// composer's code, the bytes makemusic writes as music.xm) and mixed by the show's module
// player a few chunks a call, so that sound.js can mix it in slices between which the
// page keeps drawing and answering, into one buffer that Web Audio plays. The mixing runs
// ahead of time, not in an audio callback on the browser's main thread, where slow scenes
// would starve it.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compose/soundtrack.h"
#include "music/xmwriter.h"
#include "player/player.h"
#include "web/sound/module_render.h"

namespace {

constexpr int chunksPerCall = 4;  // about 0.7 s of sound, a millisecond or so of mixing
std::vector<int16_t> frames;      // the last call's chunks: left and right in turn
long chunksLeft = 0;              // until the mix is complete
bool mixing = false;

}  // namespace

extern "C" {

// Composes the soundtrack and starts mixing its first `ms` milliseconds (rounded up to
// the mixer's whole chunks). Returns the number of stereo frames the whole mix has, or 0
// when libmikmod fails (it says why on the console).
EMSCRIPTEN_KEEPALIVE int velmora_sound_open(int ms) {
    if (mixing) renderClose();
    mixing = false;
    std::vector<unsigned char> module = writeXm(composeSoundtrack());
    std::string error;
    if (ms <= 0 || !renderOpen(module.data(), module.size(), &error)) {
        if (!error.empty()) emscripten_log(EM_LOG_CONSOLE | EM_LOG_ERROR, "sound: %s", error.c_str());
        return 0;
    }
    mixing = true;
    chunksLeft = renderChunksFor(ms);
    frames.assign((size_t)chunksPerCall * audioBuffers * 2, 0);
    return (int)(chunksLeft * audioBuffers);
}

// Mixes the next few chunks into the buffer velmora_sound_frames() points to and returns
// how many stereo frames it holds now; 0 once the whole mix has been given, when the
// player is closed and its memory freed.
EMSCRIPTEN_KEEPALIVE int velmora_sound_mix() {
    if (!mixing) return 0;
    long chunks = chunksLeft < chunksPerCall ? chunksLeft : chunksPerCall;
    for (long c = 0; c < chunks; c++) renderChunk(frames.data() + (size_t)c * audioBuffers * 2);
    chunksLeft -= chunks;
    if (chunks == 0) {
        renderClose();
        mixing = false;
        frames = std::vector<int16_t>();
    }
    return (int)(chunks * audioBuffers);
}

// The frames of the last velmora_sound_mix: left and right signed 16-bit samples in turn.
EMSCRIPTEN_KEEPALIVE const int16_t* velmora_sound_frames() {
    return frames.data();
}

EMSCRIPTEN_KEEPALIVE int velmora_sound_rate() {
    return audioRate;
}

}  // extern "C"
