// The page's OpenGL 1.x: the fixed-function subset the show calls (immediate mode, the
// font's display lists, smoothed wide lines and points, one positional light, linear
// fog, the modulated font texture, blending, both matrix stacks, GLU's perspective,
// look-at and mipmap upload), drawn over WebGL 2. The show calls the gl* and glu*
// functions themselves; the page's platform layer uses only what is declared here.
#pragma once

// Makes the WebGL 2 context of the canvas with this CSS selector current and builds the
// renderer's programs and buffers. False when the browser offers no WebGL 2.
bool createRenderer(const char* canvas);

// After a lost WebGL context came back: the renderer's programs, buffers and textures
// made again (the show's textures from the texels they were given). False when WebGL
// cannot make them.
bool restoreRenderer();

// The drawing buffer's size in pixels; the show's 640x480 viewport and its point sizes
// and line widths are scaled to it (by its height / 480).
void setRendererSize(int width, int height);

// True while frames are replayed only for the state they leave to later frames: every
// call keeps its effect on GL's state, but nothing is drawn or cleared.
void setRendererDiscarding(bool discarding);

// Draws what is still batched; called at the end of every frame.
void flushRenderer();
