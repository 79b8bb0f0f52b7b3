// Particle: the spark record of the two particle-streak scenes.
//
// Born at a random offset with a random life, stepped by a velocity the scene supplies,
// aged five times faster outside the cube [-bound, bound]^3, drawn as one red line
// segment from its current to its previous position inside the caller's GL_LINES.
#pragma once

#include "core/math.h"

struct Particle {
    Vec3 position;
    Vec3 previous;
    float life = 0.0f;         // dead at 0 or below
    float initialLife = 0.0f;

    // Draws 4 frand values (life, then x, y, z) when cube is non-zero, else 3 (life,
    // then x, z: a start offset in the x-z plane).
    Particle(int cube, float lifeScale, float spread);

    // Ages and moves the particle; dt is raised to at least 0.0015. A particle that
    // dies in this step does not move. Returns true while it lives.
    bool step(const Vec3& velocity, float dt, float bound);

    // Colour and two vertices; the caller brackets its loop with glBegin/glEnd(GL_LINES).
    void draw(float alpha) const;
};
