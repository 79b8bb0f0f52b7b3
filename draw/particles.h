// How a spark of the two particle-streak scenes is drawn.
#pragma once

#include "core/particle.h"

// One red line segment from the particle's current to its previous position, its alpha
// rising and falling over its life (times alpha); the caller brackets its loop with
// glBegin/glEnd(GL_LINES).
void drawParticle(const Particle& particle, float alpha);
