// The font's pixels for the program and the capture: the committed RGBA atlas.
#include "draw/text.h"

const unsigned char* fontAtlasPixels() {
    return fontAtlas;
}
