// Point sizes and line widths are pixels in GL: drawn larger than 640x480, the show widens
// them by the same factor as the frame, so the picture looks like the 640x480 one. The
// program and the capture link widths.cpp's wraps of glPointSize and glLineWidth
// (-Wl,--wrap, the velmora_widths library); at the factor 1 they pass sizes unchanged.
#pragma once

// The frame's height / 480 where sizes follow the frame, else 1.
extern float widthScale;
