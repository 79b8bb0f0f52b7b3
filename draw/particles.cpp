/*
 * Emits the two vertices of a particle's line segment with a fade taken from its remaining life.
 */
#include "draw/particles.h"

#include <GL/gl.h>

#include "core/timing.h"

void drawParticle(const Particle& particle, float alpha) {
    // The ratio runs from 1 at birth down to 0, and gain 3 holds full alpha between about 0.89 and
    // 0.11.
    float a = sineEnvelope(particle.life / particle.initialLife, 0.0f, 1.0f, 3.0f) * alpha;
    glColor4f(1.0f, 0.0f, 0.0f, a);
    glVertex3f(particle.position.x, particle.position.y, particle.position.z);
    glVertex3f(particle.previous.x, particle.previous.y, particle.previous.z);
}
