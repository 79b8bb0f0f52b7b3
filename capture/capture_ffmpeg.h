// ffmpeg, the video's encoder: found on PATH, started reading raw frames from a pipe and
// the soundtrack from a WAV file, its messages kept in a log, and judged at its end. The
// video appears under its name only when ffmpeg finished it without a word.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What ffmpeg is asked to do.
struct FfmpegJob {
    std::string program;               // ffmpeg's path (findOnPath)
    int width = 640, height = 480, fps = 60;
    bool yuv420 = false;               // the frames are yuv420p, else rgb24
    std::string wav;                   // the soundtrack
    std::vector<std::string> codec;    // encoderArguments
    const char* container = "";        // ffmpeg's name of the output's format
    std::string output;                // the video, written beside it under a partial name
};

// A started ffmpeg; pid 0 until it runs.
struct Ffmpeg {
    pid_t pid = 0;
    int input = -1;       // the pipe's writing end
    bool splice = false;  // frames are spliced into the pipe (capture_pipe.h)
    int64_t written = 0;  // frames sent
    std::string log, partial;
};

// The executable named name in a directory of PATH, or empty.
std::string findOnPath(const char* name);

// Starts ffmpeg on job, registered for cleanup with its log and partial file. splice:
// whether frames are to be spliced (kept where the pipe allows it). False after a
// message.
bool startFfmpeg(const FfmpegJob& job, bool splice, Ffmpeg& f);
// One frame into ffmpeg's pipe. False when ffmpeg stopped reading (finishFfmpeg says why).
bool sendFrame(Ffmpeg& f, const uint8_t* data, size_t size);
// Closes the pipe and waits for ffmpeg. fed: every frame was sent. Prints the first
// lines of its log, if any, and how it ended when that was not well (a signal with its
// name, a status, a pipe it stopped reading); when fed, ffmpeg ended well, wrote nothing
// in its log and left a file, the partial file becomes output and the log goes. False
// after a message otherwise (what is left is removed by cleanUpNow).
bool finishFfmpeg(Ffmpeg& f, bool fed, const std::string& output);
