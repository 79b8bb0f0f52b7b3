/*
 * Sets the fixed-function fog state and then enables it; with a range of 10 to 20, geometry at 15
 * is half white.
 */
#include "draw/fog.h"

#include <GL/gl.h>

void enableWhiteFog(float start, float end) {
    static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glFogf(GL_FOG_MODE, (GLfloat)GL_LINEAR);
    glFogfv(GL_FOG_COLOR, white);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    glEnable(GL_FOG);
}
