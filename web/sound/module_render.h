// An XM module rendered offline by libmikmod, set up and driven as SDL_mixer 1.2 sets up
// and drives it for the show (the player's settings: audioRate, signed 16-bit stereo,
// chunks of audioBuffers frames; the song looping without end), so the samples are the
// ones the show's own player mixes before the sound device converts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Renders the first `ms` milliseconds of the module in `bytes`, rounded up to the
// mixer's whole chunks, as stereo frames at audioRate: left and right in turn, host
// byte order. False with `error` set when libmikmod cannot start or refuses the module.
// libmikmod keeps global state, so one render runs at a time.
bool renderModule(const unsigned char* bytes, size_t size, int ms, std::vector<int16_t>* pcm,
                  std::string* error);

// The same render a chunk at a time, for a caller that mixes in slices (the page, which
// keeps answering between them): renderOpen loads and starts the module (the bytes may be
// freed afterwards), each renderChunk mixes the next audioBuffers stereo frames into
// `frames` (2 * audioBuffers samples), renderClose stops and frees it. False from
// renderOpen, with `error` set and nothing left open, as from renderModule.
bool renderOpen(const unsigned char* bytes, size_t size, std::string* error);
void renderChunk(int16_t* frames);
void renderClose();

// The chunks that hold the first `ms` milliseconds.
long renderChunksFor(int ms);
