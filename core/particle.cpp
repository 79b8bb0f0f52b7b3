/*
 * Keeps particle populations going: it creates them from random draws, moves and ages them, swaps
 * the dead for new ones, and copies whole lists to and from saved bytes. Both the first fill and
 * the replacements go through the same constructor with the flow's birth values. Since births draw
 * from one shared generator, the order in which particles die decides which values each
 * replacement gets.
 */
#include "core/particle.h"

#include "core/list.h"
#include "core/random.h"

Particle::Particle(int cube, float lifeScale, float spread) {
    float base = lifeScale * 0.7f;
    // The spread of 0.3 is not scaled: lifeScale 1 gives lives from 0.7 to 1.0, lifeScale 2 from
    // 1.4 to 1.7.
    life = initialLife = frand() * 0.3f + base;
    Vec3 d;
    if (cube != 0) {
        // Each draw has its own statement because C++ leaves the evaluation order of function
        // arguments open, and the order decides which axis gets which value.
        float x = frand();
        float y = frand();
        float z = frand();
        d = Vec3((x + x) - 1.0f, (y + y) - 1.0f, (z + z) - 1.0f);
    } else {
        float x = frand();
        float z = frand();
        d = Vec3((x + x) - 1.0f, 0.0f, (z + z) - 1.0f);
    }
    position = d * spread;
    previous = position;
}

bool Particle::step(const Vec3& velocity, float dt, float bound) {
    // Judged at the position before the move, so a particle that crosses the bound in this step
    // ages faster only from the next one.
    bool outside = position.x > bound || position.x < -bound ||
                   position.y > bound || position.y < -bound ||
                   position.z > bound || position.z < -bound;
    float decay = outside ? 5.0f : 1.0f;
    // The floor makes life fall even when dt is zero or negative. It applies to the movement below
    // as well.
    if (dt < 0.0015f) dt = 0.0015f;
    previous = position;
    life = life - decay * dt;
    if (life <= 0.0f) return false;
    position += velocity * dt;
    return true;
}

float wanderingDistance(const Vec3& P, float p) {
    Vec3 q1(3.0f * fsin(13.5f * p) + 7.0f * fcos(24.0f * p), 7.0f * fcos(56.0f * p + 0.2f),
            7.0f * fcos(15.0f * p));
    Vec3 q2(5.0f * fcos(17.0f * p), 19.0f * fcos(26.0f * p), 7.0f * fcos(11.0f * p));
    return (P - q1).length() + (P - q2).length();
}

PtrList* newParticles(int count, const ParticleFlow& flow) {
    PtrList* particles = new PtrList;
    for (int i = 0; i < count; i++) particles->add(new Particle(flow.cube, flow.lifeScale, flow.spread));
    return particles;
}

int advanceParticles(PtrList& particles, const ParticleFlow& flow, float p, float dt,
                     float alpha, DrawParticle draw) {
    // Births of this pass form the list's tail: first the replacements of older
    // particles, then (from firstDeferred on) those that must wait for the next frame.
    // Each marker is compared only before the walk has passed it, so it still points at
    // a live particle.
    void* firstBorn = nullptr;
    // If A dies, its replacement A2 becomes firstBorn; if A2 then dies in the same pass, its
    // replacement A3 becomes firstDeferred, and the walk ends on reaching A3.
    void* firstDeferred = nullptr;
    bool inBorn = false;
    int births = 0;
    particles.rewind();
    while (particles.next()) {
        Particle* particle = (Particle*)particles.current();
        if (particle == firstDeferred) break;
        if (!inBorn && particle == firstBorn) inBorn = true;
        Vec3 velocity = flow.field(particle->position, p) * flow.speed;
        if (particle->step(velocity, dt, flow.bound)) {
            draw(*particle, alpha);
            continue;
        }
        // Taken before the check below can set inBorn, which would describe the particle now under
        // the cursor and not the one that died.
        bool diedAtBirth = inBorn;
        particles.removeCurrent();
        // The cursor may have slid onto a marker, which the next() below passes over.
        void* under = particles.count() > 0 ? particles.current() : nullptr;
        if (!inBorn && under == firstBorn) inBorn = true;
        bool stop = under == firstDeferred;
        Particle* fresh = new Particle(flow.cube, flow.lifeScale, flow.spread);
        particles.add(fresh);
        births++;
        if (firstBorn == nullptr) firstBorn = fresh;
        if (diedAtBirth && firstDeferred == nullptr) firstDeferred = fresh;
        if (stop) break;
    }
    return births;
}

void saveParticles(PtrList& particles, StateBytes& out) {
    out.put((size_t)particles.count());
    // An empty list is saved as just its count. Unlike the walk in advanceParticles, the do-while
    // includes the head.
    if (!particles.rewind()) return;
    do {
        out.put(*(const Particle*)particles.current());
    } while (particles.next());
}

bool restoreParticles(PtrList& particles, StateReader& in) {
    size_t count = 0;
    // Dividing avoids the overflow that count * sizeof(Particle) could have. With 32-byte
    // particles, 70 bytes left allow a count of at most 2. Checking before deleteAll keeps the old
    // list on refusal, and means the reads below cannot run short.
    if (!in.get(count) || count > in.left / sizeof(Particle)) return false;
    particles.deleteAll();
    for (size_t i = 0; i < count; i++) {
        Particle* p = new Particle;
        in.get(*p);
        particles.add(p);
    }
    return true;
}
