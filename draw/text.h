// The show's one font: a 10 x 10 grid atlas of glyph cells in a texture, one display
// list per glyph (a 10 x 10 quad, then a 10-unit advance), built once by initFont.
#pragma once

constexpr int fontAtlasWidth = 190;
constexpr int fontAtlasHeight = 381;
// RGBA rows from the top; white pixels, glyph coverage in alpha. Cell k (row k / 10,
// column k % 10, 19 x 38.1 pixels) holds code 32 + k for k < 90 and 'z'..'~' in 95..99.
extern const unsigned char fontAtlas[fontAtlasWidth * fontAtlasHeight * 4];
// The atlas initFont uploads, those same bytes: fontAtlas itself (font_rgba.cpp), or in
// the 64k build rebuilt from its alpha channel (font_from_alpha.cpp).
const unsigned char* fontAtlasPixels();

extern unsigned int fontTexture;
extern unsigned int fontListBase;

void initFont();
void releaseFont();

// A pixel-space projection of a w x h screen, origin at the lower left; endOrtho pops
// both matrices and leaves GL_MODELVIEW current.
void beginOrtho(float w, float h);
void endOrtho();

// Screen text in the 640 x 480 space: x in -4..4 and y in -1..1 span the screen, the
// string's left edge moved left by 5 pixels per character; 20 x 20 pixel glyphs.
void drawText(const char* s, float x, float y);
// Text in the current modelview: 2 x 2 unit glyphs with a 2-unit advance. It leaves the
// modelview scaled and advanced, so callers push and pop around it.
void drawWorldText(const char* s);
