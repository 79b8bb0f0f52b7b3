// The font's pixels for velmorashine-64k, which carries only the atlas's alpha channel
// (written by make_font_alpha) and rebuilds the white RGBA atlas from it: the same bytes
// the program uploads.
#include "draw/text.h"

extern const unsigned char fontAlpha[fontAtlasWidth * fontAtlasHeight];

const unsigned char* fontAtlasPixels() {
    static unsigned char rgba[fontAtlasWidth * fontAtlasHeight * 4];
    for (int i = 0; i < fontAtlasWidth * fontAtlasHeight; i++) {
        rgba[i * 4 + 0] = 255;
        rgba[i * 4 + 1] = 255;
        rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = fontAlpha[i];
    }
    return rgba;
}
