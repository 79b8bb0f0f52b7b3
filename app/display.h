// The program's display: SDL 1.2's full-screen OpenGL window on a real screen.
#pragma once

#include <string>

// SDL's video on a real display (the driver in SDL_VIDEODRIVER, else the first of X11,
// Wayland, KMS/DRM, DirectFB that starts), hidden pointer, 640x480 full-screen OpenGL
// mode, caption. False, with *failure saying why in a few words from SDL, when no
// display starts or the mode switch fails.
bool initDisplay(std::string* failure);
