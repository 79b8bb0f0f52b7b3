#include "web/sound/module_render.h"

#include <mikmod.h>

#include <cstdlib>

#include "player/player.h"

namespace {

MODULE* song = nullptr;  // the module being rendered, between renderOpen and renderClose

// Mix_PlayMusic and SDL_mixer's restart of a looping song: the player started on the
// module, the music volume (128, SDL_mixer's maximum) set, then the position set to order
// 0, which also resets the song's speed, tempo and global volume (now 128).
void startSong(MODULE* module) {
    Player_Start(module);
    Player_SetVolume(128);
    Player_SetPosition(0);
}

}  // namespace

static_assert(audioFormat == 0x9010 && audioChannels == 2,
              "the player mixes signed 16-bit stereo, as rendered here");

bool renderOpen(const unsigned char* bytes, size_t size, std::string* error) {
    // Mix_OpenAudio's setup of libmikmod for signed 16-bit stereo (SDL_mixer swaps the
    // bytes to big-endian afterwards; here they stay in host order).
    md_mode = DMODE_16BITS | DMODE_STEREO;
    md_mixfreq = (UWORD)audioRate;
    md_device = 0;
    md_volume = 96;
    md_musicvolume = 128;
    md_sndfxvolume = 128;
    md_pansep = 128;
    md_reverb = 0;
    md_mode |= DMODE_HQMIXER | DMODE_SOFT_MUSIC | DMODE_SURROUND;
    // Only the no-sound driver: the mixing is driven from here, chunk by chunk. SDL_mixer
    // registers every loader, but the show plays XM modules only and those are the XM
    // loader's (the samples are the same, see the tests); the others would add half
    // again to the page's sound code.
    if (CHAR* drivers = MikMod_InfoDriver()) std::free(drivers);
    else MikMod_RegisterDriver(&drv_nos);
    if (CHAR* loaders = MikMod_InfoLoader()) std::free(loaders);
    else MikMod_RegisterLoader(&load_xm);
    if (MikMod_Init(nullptr) != 0) {
        *error = std::string("libmikmod does not start: ") + MikMod_strerror(MikMod_errno);
        return false;
    }
    song = Player_LoadMem((const char*)bytes, (int)size, 64, 0);
    if (song == nullptr) {
        *error = std::string("libmikmod refuses the module: ") + MikMod_strerror(MikMod_errno);
        MikMod_Exit();
        return false;
    }
    // SDL_mixer's load: no looping inside libmikmod; SDL_mixer restarts the song itself.
    song->extspd = 1;
    song->panflag = 1;
    song->wrap = 0;
    song->loop = 0;
    startSong(song);
    return true;
}

// SDL_mixer mixes a chunk a call and looks for the song's end, to start it again at
// order 0, only between calls.
void renderChunk(int16_t* frames) {
    if (!Player_Active()) {  // the song ended during the last chunk
        Player_Stop();
        startSong(song);
    }
    VC_WriteBytes((SBYTE*)frames, audioBuffers * 4);
}

void renderClose() {
    Player_Stop();
    Player_Free(song);
    song = nullptr;
    MikMod_Exit();
}

long renderChunksFor(int ms) {
    // long is 32 bits in wasm, hence the 64-bit product.
    long frames = (long)((int64_t)(ms > 0 ? ms : 0) * audioRate / 1000);
    return (frames + audioBuffers - 1) / audioBuffers;
}

bool renderModule(const unsigned char* bytes, size_t size, int ms, std::vector<int16_t>* pcm,
                  std::string* error) {
    if (!renderOpen(bytes, size, error)) return false;
    long chunks = renderChunksFor(ms);
    pcm->assign((size_t)chunks * audioBuffers * 2, 0);
    for (long c = 0; c < chunks; c++) renderChunk(pcm->data() + (size_t)c * audioBuffers * 2);
    renderClose();
    return true;
}
