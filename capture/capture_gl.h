// The capture's OpenGL: an OSMesa context whose pictures are drawn into framebuffer
// objects, as the program's window is, and read back as RGB rows.
#pragma once

#include <cstdint>
#include <vector>

// True in a process that draws no pictures, only the scenes' state from frame to frame:
// glVertex3f and glColor4f then do nothing (see capture_gl.cpp).
extern bool discardVertices;

// True once the run has said that the system limits the threads it may start (then
// createContext fits Mesa's threads without a word).
extern bool threadLimitSaid;

// A w x h context with a w x h picture framebuffer bound and a one-pixel framebuffer
// beside it. Under a process or thread limit Mesa is first given the rasteriser threads
// that can start (LP_NUM_THREADS, unless it is set), saying so once. False after a
// message when OSMesa, the memory or the link order does not allow it.
bool createContext(int w, int h);
void destroyContext();

// Where the next frame is drawn: the picture, or the one-pixel framebuffer for frames
// nobody looks at.
void drawIntoPicture();
void drawIntoOnePixel();

// The frame as RGB rows from the top.
void readFrame(int w, int h, std::vector<uint8_t>& rgb);
// The frame as GL holds it: RGBA rows from the bottom (alpha 255), read without
// repacking or turning, which costs half the time of readFrame at large sizes.
void readFrameBottomUp(int w, int h, std::vector<uint8_t>& rgba);
