/*
 * Checks the font from its atlas bytes up to finished text, by drawing into the recording GL and
 * reading back the quads, calls and state it logged. The fixture builds the font afresh for each
 * of its tests; these note how many primitives the log holds, draw, and look only at what was
 * added. The tests rest on one layout: ten by ten cells, counted from the top left, with the cell
 * number being the character code minus 32 for codes up to 'y'. The atlas tests at the end need no
 * GL and measure the ink of single cells.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "draw/text.h"
#include "show/frame.h"
#include "tests/standins/fakegl.h"

namespace {

// The log is reset before initFont, not after, so that the upload and list calls are still there
// for the tests that count them.
class Text : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::reset();
        initFont();
    }
    void TearDown() override { releaseFont(); }
};

// The quads drawn since the log had `from` primitives.
std::vector<fakegl::Primitive> quadsFrom(size_t from) {
    // Returns a copy, which stays valid while later draws extend the log. The log must not be
    // reset between taking `from` and calling this, or `from` would point past its end.
    const std::vector<fakegl::Primitive>& all = fakegl::primitives();
    return std::vector<fakegl::Primitive>(all.begin() + (long)from, all.end());
}

}  // namespace

TEST_F(Text, InitFontUploadsTheAtlasAndLeavesTexturingOff) {
    std::vector<fakegl::Call> build = fakegl::callsNamed("gluBuild2DMipmaps");
    // Arguments 2 and 3 are the image size. Neither 190 nor 381 is a power of two, which
    // gluBuild2DMipmaps accepts because it rescales the image itself.
    ASSERT_EQ(build.size(), 1u);
    EXPECT_EQ(build[0].args[1], 4.0);
    EXPECT_EQ(build[0].args[2], 190.0);
    EXPECT_EQ(build[0].args[3], 381.0);
    EXPECT_EQ(build[0].args[4], (double)GL_RGBA);
    EXPECT_EQ(build[0].args[5], (double)GL_UNSIGNED_BYTE);
    std::vector<fakegl::Call> params = fakegl::callsNamed("glTexParameteri");
    // The four parameters are told apart by their order: both filters first, then both wrap modes.
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0].args[2], (double)GL_LINEAR);
    EXPECT_EQ(params[1].args[2], (double)GL_LINEAR);
    EXPECT_EQ(params[2].args[2], (double)GL_CLAMP);
    EXPECT_EQ(params[3].args[2], (double)GL_CLAMP);
    EXPECT_EQ(fakegl::countCalls("glNewList"), 100);
    EXPECT_FALSE(fakegl::isEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(fakegl::primitives().empty());  // lists are compiled, not drawn
}

TEST_F(Text, EveryListMapsItsCellUprightAndAdvancesTenUnits) {
    glListBase(fontListBase);
    for (int k = 0; k < 100; k++) {
        unsigned char list = (unsigned char)k;
        size_t from = fakegl::primitives().size();
        // Element 12 of the column-major matrix is the x translation. It is never reset in this
        // loop, so each advance is measured as a difference.
        double xBefore = fakegl::modelview()[12];
        glCallLists(1, GL_UNSIGNED_BYTE, &list);
        std::vector<fakegl::Primitive> quads = quadsFrom(from);
        ASSERT_EQ(quads.size(), 1u) << k;
        ASSERT_EQ(quads[0].mode, (GLenum)GL_QUADS);
        ASSERT_EQ(quads[0].vertices.size(), 4u);
        // Cell 37, for example, is column 7 of row 3: s runs from 0.7 to 0.8 and t from 0.3 to
        // 0.4. Atlas rows count downwards, so the quad's lower corners take the larger t.
        float s0 = (float)(k % 10) / 10.0f, s1 = s0 + 0.1f;
        float tTop = (float)(k / 10) / 10.0f, tBottom = tTop + 0.1f;
        // Corners counter-clockwise from the lower left, each with its cell corner.
        const float expected[4][4] = {
            {0, 0, s0, tBottom}, {10, 0, s1, tBottom}, {10, 10, s1, tTop}, {0, 10, s0, tTop}};
        for (int v = 0; v < 4; v++) {
            const fakegl::Vertex& got = quads[0].vertices[v];
            EXPECT_EQ(got.x, expected[v][0]) << k;
            EXPECT_EQ(got.y, expected[v][1]) << k;
            EXPECT_NEAR(got.s, expected[v][2], 1e-6) << "cell " << k << " corner " << v;
            EXPECT_NEAR(got.t, expected[v][3], 1e-6) << "cell " << k << " corner " << v;
        }
        EXPECT_EQ(fakegl::modelview()[12] - xBefore, 10.0) << k;
    }
}

TEST_F(Text, PleaseWaitSitsAtItsScreenPlaceIn20PixelGlyphs) {
    size_t from = fakegl::primitives().size();
    drawText("please wait...", -0.9f, -0.9f);
    std::vector<fakegl::Primitive> quads = quadsFrom(from);
    // One quad per character, the space included.
    ASSERT_EQ(quads.size(), 14u);
    // Eye space is the 640 x 480 pixel space here: the modelview starts from identity.
    for (size_t i = 0; i < quads.size(); i++) {
        const fakegl::Vertex& lowerLeft = quads[i].vertices[0];
        const fakegl::Vertex& upperRight = quads[i].vertices[2];
        // Glyphs are 10 units wide in their lists and 20 pixels here, so drawText scales by 2. The
        // height follows from y = -0.9: a tenth of the 240-pixel half height is 24.
        EXPECT_NEAR(lowerLeft.ex, 178.0f + 20.0f * (float)i, 1e-3f) << i;
        EXPECT_NEAR(lowerLeft.ey, 24.0f, 1e-3f) << i;
        EXPECT_NEAR(upperRight.ex - lowerLeft.ex, 20.0f, 1e-4f) << i;
        EXPECT_NEAR(upperRight.ey - lowerLeft.ey, 20.0f, 1e-4f) << i;
        EXPECT_TRUE(quads[i].texture);
        EXPECT_TRUE(quads[i].blend);
    }
    std::vector<fakegl::Call> ortho = fakegl::callsNamed("glOrtho");
    ASSERT_EQ(ortho.size(), 1u);
    EXPECT_EQ(ortho[0].args[1], 640.0);
    EXPECT_EQ(ortho[0].args[3], 480.0);
    // 'p' is code 112, cell 80: row 8, column 0.
    EXPECT_NEAR(quads[0].vertices[0].s, 0.0f, 1e-6f);
    // Vertex 0 is the lower left corner, so it carries the bottom edge of row 8, 0.9, and not its
    // top at 0.8.
    EXPECT_NEAR(quads[0].vertices[0].t, 0.9f, 1e-6f);
}

TEST_F(Text, DrawTextLeavesTheSameStateWhateverItDraws) {
    const char* strings[] = {"", " ", "please wait...", "~"};
    for (const char* s : strings) {
        // Start from a scene-like state: a scaled modelview, blending off, a colour.
        glMatrixMode(GL_MODELVIEW);
        // Needed on every pass: the list called at the end of the previous one has moved the
        // modelview on by a glyph.
        glLoadIdentity();
        glScalef(0.02f, 0.02f, 0.02f);
        glDisable(GL_BLEND);
        // Blending and texturing start as the opposite of what drawText must leave, so neither
        // check can pass by chance.
        glEnable(GL_TEXTURE_2D);
        glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
        glListBase(fontListBase);
        double modelview[16];
        // The values are copied out because the comparison after drawText needs the matrix as it
        // was before.
        std::memcpy(modelview, fakegl::modelview(), sizeof modelview);
        size_t from = fakegl::primitives().size();

        drawText(s, 1.0f, 0.5f);

        EXPECT_EQ(quadsFrom(from).size(), std::strlen(s)) << '"' << s << '"';
        EXPECT_FALSE(fakegl::isEnabled(GL_TEXTURE_2D)) << s;
        EXPECT_TRUE(fakegl::isEnabled(GL_BLEND)) << s;
        EXPECT_EQ(fakegl::matrixMode(), (GLenum)GL_MODELVIEW) << s;
        EXPECT_EQ(fakegl::modelviewDepth(), 1) << s;
        EXPECT_EQ(fakegl::projectionDepth(), 1) << s;
        // Byte equality demands the very same matrix; undoing the scale by an inverse could leave
        // rounding behind.
        EXPECT_EQ(std::memcmp(modelview, fakegl::modelview(), sizeof modelview), 0) << s;
        EXPECT_EQ(fakegl::currentColour()[3], 0.5f) << s;
        // The list base comes back: list offset 1 is the caller's list 1, cell 1.
        unsigned char one = 1;
        from = fakegl::primitives().size();
        glCallLists(1, GL_UNSIGNED_BYTE, &one);
        std::vector<fakegl::Primitive> after = quadsFrom(from);
        ASSERT_EQ(after.size(), 1u) << s;
        EXPECT_NEAR(after[0].vertices[0].s, 0.1f, 1e-6f) << s;
        EXPECT_NEAR(after[0].vertices[0].t, 0.1f, 1e-6f) << s;
    }
}

TEST_F(Text, ASpaceIsTransparentAndAdvancesOneGlyph) {
    size_t from = fakegl::primitives().size();
    drawText(" a", 0.0f, 0.0f);
    std::vector<fakegl::Primitive> quads = quadsFrom(from);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(quads[1].vertices[0].ex - quads[0].vertices[0].ex, 20.0f, 1e-4f);
    // n = 2 moves the left edge 10 pixels left of the centre.
    EXPECT_NEAR(quads[0].vertices[0].ex, 310.0f, 1e-4f);
    // y = 0 puts the lower edge of the glyphs on the centre line, at half of 480, rather than
    // centring them on it.
    EXPECT_NEAR(quads[0].vertices[0].ey, 240.0f, 1e-4f);
}

TEST_F(Text, WorldTextScalesTheModelviewAndTurnsItsStateOff) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(0.2f, 0.0f, 0.0f, 1.0f);
    size_t from = fakegl::primitives().size();
    drawWorldText("AB1");
    std::vector<fakegl::Primitive> quads = quadsFrom(from);
    ASSERT_EQ(quads.size(), 3u);
    for (size_t i = 0; i < quads.size(); i++) {
        // The modelview starts from identity, so eye space equals world space: 10 list units
        // scaled by 0.2 make each glyph 2 units wide and high.
        EXPECT_NEAR(quads[i].vertices[0].ex, 2.0f * (float)i, 1e-5f);
        EXPECT_NEAR(quads[i].vertices[2].ey, 2.0f, 1e-5f);
        EXPECT_TRUE(quads[i].texture && quads[i].depthTest && quads[i].blend);
    }
    std::vector<fakegl::Call> lists = fakegl::callsNamed("glCallLists");
    EXPECT_EQ(lists.back().args[1], (double)GL_BYTE);
    // Not restored: scaled by 0.2 and advanced 3 glyphs of 2 units.
    EXPECT_NEAR(fakegl::modelview()[0], 0.2, 1e-7);
    EXPECT_NEAR(fakegl::modelview()[12], 6.0, 1e-5);
    // Unlike drawText, which leaves blending on, this leaves all three switched off, and a caller
    // that still needs its own modelview has to push it first.
    EXPECT_FALSE(fakegl::isEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(fakegl::isEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(fakegl::isEnabled(GL_BLEND));
}

TEST_F(Text, TheWaitingFrameIsWhiteTextOnWhite) {
    backgroundColour = {1.0f, 1.0f, 1.0f};
    size_t from = fakegl::primitives().size();
    drawWaitingFrame();
    std::vector<fakegl::Call> viewport = fakegl::callsNamed("glViewport");
    ASSERT_EQ(viewport.size(), 1u);
    EXPECT_EQ(viewport[0].args[2], 1024.0);
    EXPECT_EQ(viewport[0].args[3], 768.0);
    std::vector<fakegl::Call> clear = fakegl::callsNamed("glClearColor");
    ASSERT_EQ(clear.size(), 1u);
    // With components of at most 1, a sum of 4 means that all four are 1.
    EXPECT_EQ(clear[0].args[0] + clear[0].args[1] + clear[0].args[2] + clear[0].args[3], 4.0);
    std::vector<fakegl::Primitive> quads = quadsFrom(from);
    ASSERT_EQ(quads.size(), 14u);
    EXPECT_NEAR(quads[0].vertices[0].ex, 178.0f, 1e-3f);  // the 0.02 scale does not reach it
    for (const fakegl::Primitive& q : quads) EXPECT_EQ(q.vertices[0].r + q.vertices[0].g + q.vertices[0].b + q.vertices[0].a, 4.0f);
    // The std::string makes this a comparison of characters instead of pointers.
    EXPECT_EQ(fakegl::calls().back().name, std::string("glColor4f"));
}

// The atlas itself: white everywhere, the empty cells empty, capitals filling their cells.
namespace {

// Four bytes per pixel, rows from the top, alpha last: (0, 1) reads byte 190 * 4 + 3 = 763. There
// is no range check, so callers must stay inside the atlas.
int alphaAt(int x, int y) {
    return fontAtlas[(y * fontAtlasWidth + x) * 4 + 3];
}

// Rows and columns of the atlas with any ink in cell k.
struct Ink {
    // The starting values lose to the first inked pixel; bottom still at -1 means that none was
    // found.
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    int most = 0;  // highest coverage anywhere in the cell
};

// Cells are 19 pixels wide but 38.1 high, so the bounds are rounded outwards and neighbouring rows
// share a pixel row: cell rows 0 and 1 both scan y = 38. The height test guards the last row
// against rounding.
Ink inkOf(int k) {
    Ink ink;
    int x0 = (k % 10) * 19;
    int y0 = (int)std::floor(38.1 * (k / 10)), y1 = (int)std::ceil(38.1 * (k / 10 + 1));
    for (int y = y0; y < y1 && y < fontAtlasHeight; y++)
        for (int x = x0; x < x0 + 19; x++) {
            ink.most = std::max(ink.most, alphaAt(x, y));
            // Only pixels at least half covered count towards the extents, so soft edges do not
            // widen a glyph. Left and right are relative to the cell, but top and bottom are atlas
            // rows, from which callers subtract the cell's top.
            if (alphaAt(x, y) >= 128) {
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.left = std::min(ink.left, x - x0);
                ink.right = std::max(ink.right, x - x0);
            }
        }
    return ink;
}

}  // namespace

// Transparent pixels must be white too: linear filtering mixes neighbouring texels, and a dark one
// would tint the glyph edges.
TEST(FontAtlas, IsWhiteWithGlyphsInTheirCells) {
    for (int i = 0; i < fontAtlasWidth * fontAtlasHeight; i++) {
        ASSERT_EQ(fontAtlas[i * 4 + 0], 255) << i;
        ASSERT_EQ(fontAtlas[i * 4 + 1], 255) << i;
        ASSERT_EQ(fontAtlas[i * 4 + 2], 255) << i;
    }
    for (int k = 0; k < 100; k++) {
        // Cell 0 is the space; cells 90 to 94 lie between 'y' in 89 and 'z' in 95.
        bool empty = k == 0 || (k >= 90 && k < 95);
        EXPECT_EQ(inkOf(k).most == 0, empty) << "cell " << k;
        EXPECT_EQ(inkOf(k).bottom < 0, empty) << "cell " << k;
    }
    // Capitals and digits: 24 rows starting 6 rows below the cell's top (within the half
    // row that snapping the baseline to a pixel row moves it), the full cell width.
    const char capitals[] = "HEIT0147";
    for (const char* c = capitals; *c; c++) {
        int k = *c - 32;
        Ink ink = inkOf(k);
        double cellTop = 38.1 * (k / 10);
        EXPECT_NEAR(ink.top - cellTop, 6.0, 0.5) << *c;
        // The last of 24 rows that start at 6 is row 29.
        EXPECT_NEAR(ink.bottom - cellTop, 29.0, 0.5) << *c;
    }
    EXPECT_EQ(inkOf('W' - 32).left, 0);
    EXPECT_EQ(inkOf('W' - 32).right, 18);
    // Descenders go below the baseline and stay inside the cell.
    Ink p = inkOf('p' - 32);
    double pTop = 38.1 * (('p' - 32) / 10);
    // 'p' is in cell row 8, whose top is 304.8, so its lowest ink must be in atlas row 340 or 341;
    // the cell ends at 342.9.
    EXPECT_GE(p.bottom - pTop, 34.5);
    EXPECT_LE(p.bottom - pTop, 37.0);
    // 'z' '{' '|' '}' '~' sit in the last five cells: 'z' as high as 'x', '|' a thin bar.
    EXPECT_NEAR(inkOf(95).top - 38.1 * 9, inkOf('x' - 32).top - 38.1 * 8, 1.0);
    EXPECT_LE(inkOf(97).right - inkOf(97).left, 4);
    EXPECT_GE(inkOf(97).bottom - inkOf(97).top, 28);
}
