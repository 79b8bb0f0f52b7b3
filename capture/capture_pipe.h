// The pipe that carries a video's frames to ffmpeg. Frames from workers are spliced into
// it (vmsplice) rather than copied: the pipe then refers to the pages of the workers'
// rings, and ffmpeg's read copies them out.
#pragma once

#include <cstddef>
#include <cstdint>

// A pipe (both ends close-on-exec) of 1 MiB where the kernel allows it, the default one
// where it refuses. splice stays true only when the pipe is no larger than asked for,
// so that framesThePipeHolds holds. False after a message.
bool makeFramePipe(int fds[2], bool& splice);

// With frames of w x h spliced into the pipe: once this many later frames are in it,
// ffmpeg has read every byte of a frame, and its slot may be drawn into again
// (FrameSink::heldFrames).
int framesThePipeHolds(int w, int h);

// All of data into the pipe fd, by reference while splice is true; falls back to copying
// where the kernel refuses to splice (splice is false then). False when the pipe has no
// reader.
bool spliceAll(int fd, const uint8_t* data, size_t size, bool& splice);
