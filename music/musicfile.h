// Reading the music module safely before any player sees it: a regular file of bounded
// size read whole, and the strict reader's verdict on its bytes. Pure C++ and POSIX.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Largest module read: ample for any tracker song (ours is under 64 KiB).
constexpr size_t MUSIC_FILE_MAX_BYTES = 32u << 20;

// Reads the file at path whole into *out. Opened without blocking (a FIFO or a device
// never holds the program), it must be a regular file (symbolic links are followed) of
// at most MUSIC_FILE_MAX_BYTES. False, with *out empty, for anything else or a read
// error.
bool readMusicFile(const std::string& path, std::vector<unsigned char>* out);

// True when the bytes are an XM module the strict reader accepts.
bool isPlayableXm(const unsigned char* data, size_t size);
