/*
 * Issues immediate OpenGL calls that leave their blend, matrix, colour and point-size changes in
 * place for the caller.
 */
#include "draw/figures.h"

#include <GL/gl.h>

void useInk() {
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
}

void rotateByTurns(const Vec3& turns) {
    // Each call multiplies on the right, so vertices are turned about Z first and X last.
    glRotatef(360.0f * turns.x, 1.0f, 0.0f, 0.0f);
    glRotatef(360.0f * turns.y, 0.0f, 1.0f, 0.0f);
    glRotatef(360.0f * turns.z, 0.0f, 0.0f, 1.0f);
}

void drawDotShell(const Vec3* points, int count, float alpha) {
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f * alpha);
    glPointSize(2.0f);
    glBegin(GL_POINTS);
    for (int k = 0; k < count; k++) glVertex3f(points[k].x, points[k].y, points[k].z);
    glEnd();
}
