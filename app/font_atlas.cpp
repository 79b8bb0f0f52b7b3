// Placeholder until the atlas generator writes the real glyphs.
#include "app/text.h"

const unsigned char fontAtlas[fontAtlasWidth * fontAtlasHeight * 4] = {};
