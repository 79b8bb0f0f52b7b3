#include "draw/text.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

unsigned int fontTexture = 0;
unsigned int fontListBase = 0;

void initFont() {
    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // GL_CLAMP blends edge texels with the border colour, GL's black by default: the
    // waiting frame, drawn with blending (ONE, ZERO), would show grey seams at glyphs of
    // the atlas's outer columns. A transparent white border matches the atlas itself.
    static const GLfloat clearWhite[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, clearWhite);
    // GLU rescales to power-of-two sizes; the non-mipmapped filter samples level 0 only.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, fontAtlasWidth, fontAtlasHeight, GL_RGBA,
                      GL_UNSIGNED_BYTE, fontAtlasPixels());
    glEnable(GL_TEXTURE_2D);
    fontListBase = glGenLists(100);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    // List 99 - 10i - j is cell row 9 - i, column 9 - j; t = 0 is the atlas's top row,
    // so the quad's bottom edge takes the cell's lower t and the glyph stands upright.
    for (int i = 0; i < 10; i++) {
        for (int j = 0; j < 10; j++) {
            float t1 = 1.0f - (float)i / 10.0f;
            float s1 = 1.0f - (float)(10 * j) / 100.0f;
            glNewList(fontListBase + 99 - 10 * i - j, GL_COMPILE);
            glBegin(GL_QUADS);
            glTexCoord2f(s1 - 0.1f, t1);
            glVertex3f(0.0f, 0.0f, 0.0f);
            glTexCoord2f(s1, t1);
            glVertex3f(10.0f, 0.0f, 0.0f);
            glTexCoord2f(s1, t1 - 0.1f);
            glVertex3f(10.0f, 10.0f, 0.0f);
            glTexCoord2f(s1 - 0.1f, t1 - 0.1f);
            glVertex3f(0.0f, 10.0f, 0.0f);
            glEnd();
            glTranslatef(10.0f, 0.0f, 0.0f);
            glEndList();
        }
    }
    glDisable(GL_TEXTURE_2D);
}

void releaseFont() {
    glDeleteLists(fontListBase, 100);
}

void beginOrtho(float w, float h) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, (double)w, 0.0, (double)h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void endOrtho() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void drawText(const char* s, float x, float y) {
    int n = (int)std::strlen(s);
    beginOrtho(640.0f, 480.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glPushAttrib(GL_LIST_BIT);
    // The x position is computed in double on purpose and rounded once at the end.
    glTranslatef((float)(320.0 + 320.0 * ((double)x * 0.25) - 5.0 * n), 240.0f + 240.0f * y, 0.0f);
    glScalef(2.0f, 2.0f, 1.0f);
    glListBase(fontListBase - 32);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glCallLists(n, GL_UNSIGNED_BYTE, s);
    glPopAttrib();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);  // deliberately left on
    endOrtho();
}

void drawWorldText(const char* s) {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glPushAttrib(GL_LIST_BIT);
    glScalef(0.2f, 0.2f, 0.2f);
    glListBase(fontListBase - 32);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glCallLists((GLsizei)std::strlen(s), GL_BYTE, s);
    glPopAttrib();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}
