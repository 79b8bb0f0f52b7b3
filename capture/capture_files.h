// The capture's output files: checking where they can go, the temporary and partial files
// registered for cleanup, and writing PNG pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// True when a file of probeBytes can be written in dir (tried, not guessed: root passes
// every permission check, a read-only or full file system does not); errno says why not.
constexpr int probeBytes = 64 * 1024;
bool canCreateIn(const std::string& dir);
// Creates dir if it is missing (its parent must exist; one another run creates at the
// same moment is fine) and checks that files can be written in it. A directory it made
// is removed by an interrupt or cleanUpNow while nothing is in it (see createDirectory).
// False after a message.
bool prepareDirectory(const std::string& dir);
// True when a file can be written under the name file (option names it in messages):
// the name is no directory and can be looked up, and its directory takes a new file.
// False after a message.
bool canWriteOutput(const std::string& file, const char* option);
// The directory part of a file name: "." for a bare name, "/" for a file in the root.
std::string directoryOf(const std::string& file);
bool endsWith(const std::string& s, const char* suffix);

// TMPDIR, or /tmp when it is unset or empty.
std::string temporaryDirectory();
// A new empty file prefixPID-XXXXXXsuffix in temporaryDirectory(), readable by the user
// alone, registered for removal (createFileIn). False after a message.
bool createTemporaryFile(const char* prefix, const char* suffix, std::string& path);
// The same beside the output file final, under a short name of its own
// (.velmorashine-PID-XXXXXX.part), whatever final's length: a run's partial output, renamed
// to final by commitFile when complete. Each run has its own, so two runs writing one
// name never share a partial file.
bool createPartialFile(const std::string& final, std::string& path);

// An 8-bit RGB PNG picture of w x h RGB rows from the top, in memory. False after a
// message.
bool encodePng(int w, int h, const uint8_t* rgb, std::vector<uint8_t>& png);
// Writes size bytes through a temporary name, so that a file under the final name is
// always complete. False after a message.
bool writeFile(const std::string& path, const uint8_t* data, size_t size);
// Writes all size bytes into fd (a pipe), however many writes it takes. False when it
// fails (errno set; a closed pipe gives EPIPE).
bool writeAll(int fd, const void* data, size_t size);
// Reads exactly size bytes from fd, however many reads it takes. False at an error or
// when the other end closes first.
bool readAll(int fd, void* data, size_t size);
// Writes an 8-bit RGB PNG (rows from the top) through a temporary name, so that a file
// under the final name is always complete. False after a message.
bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb);
