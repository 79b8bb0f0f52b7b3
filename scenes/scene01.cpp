// Scene 1: the credits. Eight lines, each in its own tenth of the scene, fade in as a
// row of numbers, get typed over from the left by their credit text and fade out as the
// plain text, while a breathing, slightly rolling camera looks at the text plane and
// rushes forward through it in the last tenth. Nothing is precalculated.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "core/math.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "draw/text.h"
#include "scenes/scenes.h"

namespace {

// Credit texts (odd rows) and the number rows they are typed over (even rows). The
// trailing spaces belong to the rows; every row is zero-filled to 32 bytes, so a mixed
// line ends at index 30 at the latest.
const char creditsTable[16][32] = {
    "Vomarune                      ",
    "70 836 4030 5830 7192 7912    ",
    "presents a port of 64k intro",
    "159 105 69 103 5996 1919 6905 ",
    "for your enjoyment            ",
    "10 50 41 86 225 69 109 56901 1",
    "from Vindralessors to AOS4  ",
    "223 6588 149 5896 1337 4096 11",
    "Velmorashine                  ",
    "14159 26535 89793 23846 2643  ",
    "(Quorinthel)                  ",
    "2718 281 82845 90452 353      ",
    "[740e-9, 380e-9] :  Halvisen  ",
    "21 2133 19521 176661 129127041",
    "[20, 20000] : Tosk            ",
    "301 16513 60110701 1977225901 ",
};

struct CreditLine {
    Vec3 position;    // bottom-left corner of the first glyph, world units
    int finalRow;     // index into creditsTable
    int initialRow;
    float start, end;  // window in scene progress
};

// The camera looks along +z, so world -x is screen right: the text runs towards -x.
const CreditLine creditLines[8] = {
    {Vec3(9.0f, 2.0f, 0.0f), 0, 1, 0.1f, 0.2f},
    {Vec3(11.0f, -0.5f, 0.0f), 2, 3, 0.2f, 0.3f},
    {Vec3(15.0f, 3.2f, 0.0f), 4, 5, 0.3f, 0.4f},
    {Vec3(13.0f, -1.2f, 0.0f), 6, 7, 0.4f, 0.5f},
    {Vec3(6.0f, -1.2f, 0.0f), 8, 9, 0.5f, 0.6f},
    {Vec3(6.0f, -1.2f, 0.0f), 10, 11, 0.6f, 0.7f},
    {Vec3(11.0f, 1.5f, 0.0f), 12, 13, 0.7f, 0.8f},
    {Vec3(12.0f, 0.2f, 0.0f), 14, 15, 0.8f, 0.9f},
};

// One credit line at the moment x of its window (a, b). Over the window's first 30 %
// it shows initialText; then finalText overwrites it from the left, one character per
// 1/32 of the next 55 %, until at n = 27 the rule jumps to the whole finalText (so the
// last three characters of a 30-character row switch together).
void drawCreditLine(const Vec3& position, const Vec3& colour, const char* finalText,
                    const char* initialText, float x, float a, float b, float gain) {
    float alpha = sineEnvelope(x, a, b, 1.0f) * gain;
    if (alpha <= 0.001f) return;
    float q = linearStep(x, a, b);

    int n = 0;
    if (q >= 0.3f) {
        float u = q <= 0.85f ? (q - 0.3f) * 1.8181817f : q;
        n = u <= 0.85f ? (int)(u * 32.0f) : 32;
    }

    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    // With drawWorldText's own 0.2 a glyph is a 1 x 1 unit square; the half-turn makes
    // the glyphs advance along world -x, left to right on screen.
    glScalef(0.5f, 0.5f, 0.5f);
    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    glPushMatrix();
    glColor4f(colour.x, colour.y, colour.z, alpha);

    // Both rows hold a zero by index 30, so the mixed text always ends there.
    char buffer[33];
    for (int i = 0; i < 32; i++) buffer[i] = i < n ? finalText[i] : initialText[i];
    buffer[32] = 0;
    drawWorldText(buffer);

    glPopMatrix();
    glPopMatrix();
}

}  // namespace

void scene1Init() {}

void scene1Render(float p) {
    float sceneAlpha = sineEnvelope(p, 0.0f, 1.0f, 6.0f);
    glLoadIdentity();

    // The zoom term stays below 0.01 units until p is about 0.85, reaches about 18 at
    // p = 0.9 and 10000 at p = 0.944: the camera rushes through the text plane and away.
    float zoom = (float)std::pow((double)(p + 0.056f), 140.0);
    Vec3 offset = (Vec3(0.0f, 0.0f, 1.0f) * zoom) * 10000.0f;
    // Breathing: the distance to the text plane is 30 - 2 sin 4p, from 28 to about 31.5.
    Vec3 eye = Vec3(0.0f, 0.0f, 2.0f * fsin(4.0f * p) - 30.0f) + offset;
    Vec3 centre = Vec3(0.0f, 0.0f, 0.0f) + offset;
    // Roll of at most 0.02 radians: up becomes (sin r, cos r, 0).
    float roll = 0.02f * fsin(7.0f * p);
    Mat3 m;
    m.setRotation(0.0f, 0.0f, roll);
    Vec3 up(0.0f, 1.0f, 0.0f);
    up *= m;
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);

    useInk();
    glDisable(GL_DEPTH_TEST);

    // At most one line is visible: consecutive windows only touch. drawWorldText turns
    // blending and depth testing off after a line; scene 2 relies on blending being on
    // in the overlap, where no line is drawn.
    const Vec3 black(0.0f, 0.0f, 0.0f);
    for (const CreditLine& line : creditLines) {
        drawCreditLine(line.position, black, creditsTable[line.finalRow],
                       creditsTable[line.initialRow], p, line.start, line.end, sceneAlpha);
    }
}

void scene1Release() {}
