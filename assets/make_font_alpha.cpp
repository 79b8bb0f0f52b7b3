// make_font_alpha OUT.cpp: writes the font atlas's alpha channel as C++ source, the
// compact font data of velmorashine-64k. Every atlas pixel is white, so the alpha bytes
// give back the whole RGBA atlas; a pixel that is not white is refused.
#include <cstdio>

#include "draw/text.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_font_alpha OUT.cpp\n");
        return 2;
    }
    constexpr int pixels = fontAtlasWidth * fontAtlasHeight;
    for (int i = 0; i < pixels; i++) {
        const unsigned char* p = fontAtlas + i * 4;
        if (p[0] != 255 || p[1] != 255 || p[2] != 255) {
            std::fprintf(stderr, "make_font_alpha: atlas pixel %d is not white\n", i);
            return 1;
        }
    }
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "make_font_alpha: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by make_font_alpha: the font atlas's alpha, rows from the top.\n"
                      "#include \"draw/text.h\"\n\n"
                      "extern const unsigned char fontAlpha[fontAtlasWidth * fontAtlasHeight];\n"
                      "const unsigned char fontAlpha[fontAtlasWidth * fontAtlasHeight] = {\n");
    for (int i = 0; i < pixels; i++)
        std::fprintf(out, "%d,%s", fontAtlas[i * 4 + 3], i % fontAtlasWidth == fontAtlasWidth - 1 ? "\n" : "");
    std::fprintf(out, "};\n");
    bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0 || failed) {
        std::fprintf(stderr, "make_font_alpha: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
