// Rasterises a bold monospaced face into the show's font atlas and writes it as C++
// source: make_font_atlas FONT.ttf OUT.cpp
//
// The atlas is 190 x 381 RGBA, rows from the top, every pixel white with the glyph
// coverage in alpha: a 10 x 10 grid of cells 19 pixels wide and 38.1 high. Cell k holds
// code 32 + k for k < 90, cells 90-94 stay empty and 95-99 hold 'z' '{' '|' '}' '~'.
// The face's advance fills the 19-pixel width and its capital height covers the 24 rows
// above the baseline, which lies 30 rows below the cell's top, snapped to a whole pixel
// row so that horizontal edges stay sharp. Outlines are rendered unhinted, so the output
// depends only on the font file and the FreeType rasteriser.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int atlasWidth = 190;
constexpr int atlasHeight = 381;
constexpr int cellWidth = 19;
constexpr double cellHeight = 38.1;
constexpr int baselineRow = 30;  // rows from the cell's top
constexpr int capRows = 24;      // capitals and digits cover rows 6 to 29
constexpr int belowBaseline = 8; // rows kept under the baseline for descenders

int cellCode(int k) {
    if (k < 90) return 32 + k;
    if (k < 95) return 0;
    return 'z' + (k - 95);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FONT.ttf OUT.cpp\n", argv[0]);
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "make_font_atlas: cannot open font %s\n", argv[1]);
        return 1;
    }

    // Font units to pixels: the advance of 'M' fills the cell, the height of 'H' the cap rows.
    if (FT_Load_Char(face, 'M', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return 1;
    double advance = (double)face->glyph->advance.x;
    if (FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return 1;
    FT_BBox capBox;
    FT_Outline_Get_CBox(&face->glyph->outline, &capBox);
    double scaleX = cellWidth / advance;
    double scaleY = capRows / (double)capBox.yMax;
    // The outline transform maps font units to 26.6 pixels; its matrix is 16.16.
    FT_Matrix toPixels = {(FT_Fixed)std::lround(scaleX * 64.0 * 65536.0), 0, 0,
                          (FT_Fixed)std::lround(scaleY * 64.0 * 65536.0)};

    std::vector<unsigned char> alpha(atlasWidth * atlasHeight, 0);
    constexpr int bandRows = baselineRow + belowBaseline;
    unsigned char band[bandRows * cellWidth];
    for (int k = 0; k < 100; k++) {
        int code = cellCode(k);
        if (code <= 32) continue;
        if (FT_Load_Char(face, (FT_ULong)code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
            std::fprintf(stderr, "make_font_atlas: no glyph for '%c'\n", code);
            return 1;
        }
        FT_Outline* outline = &face->glyph->outline;
        FT_Outline_Transform(outline, &toPixels);
        FT_Outline_Translate(outline, 0, belowBaseline * 64);

        std::memset(band, 0, sizeof band);
        FT_Bitmap bitmap;
        std::memset(&bitmap, 0, sizeof bitmap);
        bitmap.rows = bandRows;
        bitmap.width = cellWidth;
        bitmap.pitch = cellWidth;
        bitmap.buffer = band;
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        if (FT_Outline_Get_Bitmap(library, outline, &bitmap) != 0) return 1;

        FT_BBox box;
        FT_Outline_Get_CBox(outline, &box);
        if (box.xMin < 0 || box.xMax > cellWidth * 64 || box.yMin < 0 || box.yMax > bandRows * 64)
            std::fprintf(stderr, "make_font_atlas: '%c' clipped to its cell\n", code);

        int row = k / 10, column = k % 10;
        int top = (int)std::lround(cellHeight * row + baselineRow) - baselineRow;
        for (int y = 0; y < bandRows; y++) {
            int ay = top + y;
            if (ay < 0 || ay >= atlasHeight) continue;
            std::memcpy(&alpha[ay * atlasWidth + column * cellWidth], &band[y * cellWidth], cellWidth);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "make_font_atlas: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by assets/make_font_atlas from DejaVu Sans Mono Bold (Debian's\n"
                 "// fonts-dejavu-core); regenerate instead of editing. One atlas row per line:\n"
                 "// 190 RGBA pixels, white, with the glyph coverage in alpha. Derived from the\n"
                 "// font, it is under the font's licence (the Bitstream Vera licence with\n"
                 "// DejaVu's changes): see LICENSE.DejaVu.\n"
                 "#include \"draw/text.h\"\n\n"
                 "const unsigned char fontAtlas[fontAtlasWidth * fontAtlasHeight * 4] = {\n");
    for (int y = 0; y < atlasHeight; y++) {
        for (int x = 0; x < atlasWidth; x++) std::fprintf(out, "255,255,255,%d,", alpha[y * atlasWidth + x]);
        std::fputc('\n', out);
    }
    std::fprintf(out, "};\n");
    if (std::fclose(out) != 0) return 1;
    return 0;
}
