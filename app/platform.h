// The thin layer over SDL 1.2 and SDL_mixer: the full-screen OpenGL display and the
// looping music module "music.xm" from the program's own directory.
#pragma once

#include <string>

extern bool musicEnabled;

// SDL start, hidden pointer, 640x480 full-screen OpenGL mode, caption. False when SDL
// or the mode switch fails.
bool initDisplay();
// Opens audio and loads the module. Never fails the show: a device that will not open
// prints one message, a missing module is silent.
bool initMusic();
void startMusic();
void stopMusic();

// The directory holding the executable itself (resolved from /proc/self/exe, so links
// and the working directory do not matter), with a trailing slash; empty if unknown.
std::string programDirectory();
