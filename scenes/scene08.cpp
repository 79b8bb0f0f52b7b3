// Scene 8: 700 spiral filaments, most black and some red, scattered
// through a cube and growing together along their precomputed spirals while each
// tumbles about its own origin and the swarm turns; white linear fog swallows the far
// ones.
#include <GL/gl.h>
#include <GL/glu.h>


#include "core/crandom.h"
#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "draw/fog.h"
#include "scenes/scenes.h"

namespace {

struct Filament {
    int vertexCount;  // always 100
    Vec3* vertices;   // the spiral in the local frame, first point at the origin
    float growStart;  // progress window of the growth: always 0 to 1
    float growEnd;
    Vec3 origin;      // translation of the local frame, each component in [-10, 10]
    Vec3 spinStart;   // rotation about x, y, z in turns: (0, 0, 0) ...
    Vec3 spinEnd;     // ... to components in [0, 0.2]
    Vec3 colour;      // red or black
};

constexpr int filamentCount = 700;
constexpr int filamentVertices = 100;
constexpr float fogStart = 15.0f;
constexpr float fogEnd = 25.0f;

Filament* filaments = nullptr;

// At growth q (here q = p) the filament shows its first floor(100 q) points, the newest
// one fading in with the fractional part.
void drawFilament(const Filament& f, float p, float sceneAlpha) {
    float q = linearStep(p, f.growStart, f.growEnd);
    if (q < 0.001f || q > 0.999f) return;
    float t = q * (float)f.vertexCount;
    int k = (int)t;
    float frac = t - (float)k;
    float a = 0.7f * sineEnvelope(q, 0.0f, 1.0f, 3.0f);

    glPushMatrix();
    glTranslatef(f.origin.x, f.origin.y, f.origin.z);
    Vec3 s = lerp(f.spinStart, f.spinEnd, q);
    rotateByTurns(s);
    glBegin(GL_LINE_STRIP);
    for (int j = 0; j < k; j++) {
        float alpha = sceneAlpha * a;
        if (j == k - 1) alpha = sceneAlpha * a * frac;
        glColor4f(f.colour.x, f.colour.y, f.colour.z, alpha);
        const Vec3& v = f.vertices[j];
        glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
    glPopMatrix();
}

}  // namespace

// 11 frand draws per filament (position 3, spin 3, spiral 5: 7700 in all) from whatever
// state the earlier initialisers left, and 2 cRand() calls per filament after cSrand(168).
void scene8Init() {
    filaments = new Filament[filamentCount];
    cSrand(168);
    Mat3 spread;
    spread.setDiagonal(20.0f, 20.0f, 20.0f);
    for (int i = 0; i < filamentCount; i++) {
        Filament& f = filaments[i];
        float a = frand() - 0.5f;
        float b = frand() - 0.5f;
        float c = frand() - 0.5f;
        f.origin = Vec3(a, b, c) * spread;
        f.spinStart = Vec3(0.0f, 0.0f, 0.0f);
        float x = frand();
        float y = frand();
        float z = frand();
        f.spinEnd = Vec3(x, y, z) * 0.2f;
        f.growStart = 0.0f;
        f.growEnd = 1.0f;
        // 16 of the 100 remainders give red.
        int r = cRand() % 100;
        f.colour = r <= 15 ? Vec3(1.0f, 0.0f, 0.0f) : Vec3(0.0f, 0.0f, 0.0f);
        cRand();  // deliberately unused, but it advances the sequence
        f.vertexCount = filamentVertices;
        f.vertices = new Vec3[filamentVertices];

        // Constant angle steps and a constant step length: a regular coil of 99 equal
        // segments, each 0.1 to 0.3 long.
        float theta = 2.0f * frand() * PI_F;
        float phi = 2.0f * frand() * PI_F;
        float dTheta = 0.5f * frand();
        float dPhi = 0.5f * frand();
        float step = 0.2f * frand() + 0.1f;
        Vec3 point;
        for (int j = 0; j < filamentVertices; j++) {
            Vec3 d = sphericalPoint(step, theta, phi);
            theta += dTheta;
            phi += dPhi;
            f.vertices[j] = point;
            point += d;
        }
    }
}

void scene8Render(float p) {
    float sceneAlpha = sineEnvelope(p, 0.0f, 1.0f, 6.0f);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, -27.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(50.0f * p, 0.2f, 0.5f, 0.1f);

    useInk();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glLineWidth(4.0f);

    enableWhiteFog(fogStart, fogEnd);

    for (int i = 0; i < filamentCount; i++) drawFilament(filaments[i], p, sceneAlpha);

    glDisable(GL_FOG);
}

void scene8Release() {
    for (int i = 0; i < filamentCount; i++) delete[] filaments[i].vertices;
    delete[] filaments;
    filaments = nullptr;
}
