// The program's display: SDL 1.2's full-screen OpenGL window on a real screen, or a
// resizable window with the picture laid out in it.
#pragma once

#include <string>

struct DisplayOptions;
// SDL's video on a real display (the driver in SDL_VIDEODRIVER, else the first of X11,
// Wayland, KMS/DRM, DirectFB that starts), the window class "velmorashine", then either
// the hidden pointer and the full-screen OpenGL mode at the frame size (640x480 unless
// the options say otherwise), or a resizable OpenGL window with the picture laid out in
// it; the caption. False, with *failure saying why in a few words from SDL, when no
// display starts or the mode switch fails.
bool initDisplay(const DisplayOptions& o, std::string* failure);
// Whether the X server in DISPLAY answers a new connection within the seconds given;
// true too when that cannot be asked (no thread to ask on).
bool displayAnswers(int seconds);
// A window after SDL_VIDEORESIZE: the new size, the largest 4:3 picture centred in it,
// with point sizes and line widths grown with it. False, with *failure, when SDL or
// OpenGL cannot.
bool resizeWindow(int width, int height, std::string* failure);
// Around each frame (the waiting frame too): where the drawing goes, then onto the
// screen. In a window the picture does not fill, it is drawn apart and shown in the
// middle between black bars; otherwise straight into the window. showFrame swaps.
void beginFrame();
void showFrame();
