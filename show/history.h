// Which earlier frames a picture depends on, for a front-end that draws chosen frames
// of a run instead of every one (the capture tool). Two things carry over:
// - the show's state (show/checkpoint.h), changed only in frames where a scene that
//   remembers earlier frames draws (historyFrame): all of those before a picture are
//   drawn first, in order, or the state at the picture is restored from a checkpoint;
// - the GL state: scenes set what they rely on and restore nothing, so a frame starts
//   from what the frames before it left, and the warmUpFrames frames right before a
//   picture are drawn too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// True when a scene that remembers earlier frames draws at t.
bool historyFrame(int t);

// Two frames before each picture are drawn for the GL state they leave. Today they
// change no picture: without them the capture drew the same stills at every scene's
// start and at 32 other moments, and every scene that does not remember frames draws the
// same whatever came before it (tests/unit/test_scene_table.cpp). They are kept because a
// scene may rely on what its predecessor left (scenes set what they rely on and restore
// nothing): the frame before hands on what its scenes set, the one before that what
// they left untouched (a blank frame, or scene 5 drawing nothing, changes none of it).
constexpr int warmUpFrames = 2;

// The first frame drawn for a picture at frame k (frame 0 follows the start-up).
inline int64_t firstWarmUpFrame(int64_t k) {
    return k > warmUpFrames ? k - warmUpFrames : 0;
}

// For a run of frames 0..n-1, frame k at times[k] ms, of which the wanted ones are
// pictures: one flag a frame, set for those to draw, in order, so that every picture is
// the one a program drawing every frame shows (each picture, every history frame, and
// the warm-up frames before each of them).
std::vector<uint8_t> framesToDraw(const std::vector<int>& times, const std::vector<uint8_t>& wanted);
