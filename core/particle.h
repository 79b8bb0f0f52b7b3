// Particle: the spark record of the two particle-streak scenes.
//
// Born at a random offset with a random life, stepped by a velocity the scene supplies,
// aged five times faster outside the cube [-bound, bound]^3. Pure arithmetic: the walk
// hands each living particle to the caller's drawing function.
#pragma once

#include "core/math.h"
#include "core/state.h"

struct Particle {
    Vec3 position;
    Vec3 previous;
    float life = 0.0f;         // dead at 0 or below
    float initialLife = 0.0f;

    // A particle with no life at the origin, drawing nothing: storage that saved
    // particles are copied into.
    Particle() = default;
    // Draws 4 frand values (life, then x, y, z) when cube is non-zero, else 3 (life,
    // then x, z: a start offset in the x-z plane).
    Particle(int cube, float lifeScale, float spread);

    // Ages and moves the particle; dt is raised to at least 0.0015. A particle that
    // dies in this step does not move. Returns true while it lives.
    bool step(const Vec3& velocity, float dt, float bound);
};

// The swirl of both streak scenes turns with P's distance from two centres that wander
// on fixed paths over the progress p: the sum of the two distances.
float wanderingDistance(const Vec3& P, float p);

class PtrList;

// A scene's flow: the field that pushes its particles and how replacements are born.
struct ParticleFlow {
    Vec3 (*field)(Vec3 position, float p);
    float speed;      // velocity = field(position, p) * speed
    float bound;      // particles outside [-bound, bound] on any axis age five times faster
    int cube;         // birth parameters of replacements, as for the constructor
    float lifeScale;
    float spread;
};

// A population of count particles born as the flow's replacements are (frand draws,
// in order), owned by the returned list.
PtrList* newParticles(int count, const ParticleFlow& flow);

// Draws one living particle with the given alpha (drawParticle in draw/particles.h).
using DrawParticle = void (*)(const Particle& particle, float alpha);

// One frame of a population of Particles owned by `particles`: steps each one with the
// flow's velocity and, if it lives, hands it to draw with `alpha`; a particle that dies
// is removed and replaced at the tail by a new one (frand draws).
//
// The walk starts with next() after rewind(), so the head is never stepped or drawn, and
// after a removal the particle that slid under the cursor waits for the next frame. A
// replacement is reached later in the same pass, except the replacement of a particle
// that was itself born in this pass: that one waits for the next frame, so a dt longer
// than every life (a late frame) cannot chain births forever.
// Returns the number of particles born.
int advanceParticles(PtrList& particles, const ParticleFlow& flow, float p, float dt,
                     float alpha, DrawParticle draw);

// A population as values, oldest first (the list order the walk depends on), and back:
// restoring replaces every particle of the list with copies of the saved ones; false,
// the list then unchanged, when the state holds no whole population.
void saveParticles(PtrList& particles, StateBytes& out);
bool restoreParticles(PtrList& particles, StateReader& in);
