// The soundtrack of a video: the module mixed exactly as the program plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What mixing the sound of frames 0..last at fps holds in memory: the samples, twice
// while they are converted.
size_t soundtrackBytes(int fps, int64_t last);

// Mixes module (an XM file) from the start of the music, which frame 0 begins, to the end
// of frame last at fps, and writes the part from frame first on, 16-bit stereo at the
// player's rate, as a WAV file in TMPDIR registered for removal; wav receives its name.
// Says "mixing ..." first. False after a message.
bool writeSoundtrack(const std::string& module, int fps, int64_t first, int64_t last,
                     std::string& wav);
