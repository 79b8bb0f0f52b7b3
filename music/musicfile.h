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
// error; *why (if given) then says why in a few words, and is empty when the file does
// not exist.
bool readMusicFile(const std::string& path, std::vector<unsigned char>* out,
                   std::string* why = nullptr);

// True when the bytes are an XM module the strict reader accepts; otherwise *why (if
// given) holds the reader's reason.
bool isPlayableXm(const unsigned char* data, size_t size, std::string* why = nullptr);
