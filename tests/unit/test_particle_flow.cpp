// The particle walk shared by scenes 9 and 12, on small populations with a simple field.
#include <gtest/gtest.h>

#include <vector>

#include "core/list.h"
#include "core/particle.h"
#include "core/random.h"
#include "draw/particles.h"
#include "tests/standins/fakegl.h"

namespace {

Vec3 outward(Vec3 position, float) { return position * 0.5f + Vec3(0.3f, 0.0f, 0.2f); }

const ParticleFlow flatFlow = {outward, 40.0f, 6.7f, 0, 0.05f, 6.7f};
// Slow enough that nothing dies in a few steps of the smallest dt, even at the bound.
const ParticleFlow gentleFlow = {outward, 0.01f, 6.7f, 0, 0.05f, 6.7f};

// One frame as the scenes draw it: the walk inside one GL_LINES.
int frame(PtrList& list, const ParticleFlow& flow, float dt) {
    glBegin(GL_LINES);
    int births = advanceParticles(list, flow, 0.5f, dt, 1.0f, drawParticle);
    glEnd();
    return births;
}

struct Population {
    PtrList list;
    std::vector<Particle*> items;  // in list order, refreshed by snapshot()

    Population(int n, uint32_t seed) {
        setRandomSeed(seed);
        for (int i = 0; i < n; i++) list.add(new Particle(0, 0.05f, 6.7f));
        snapshot();
    }
    ~Population() { list.deleteAll(); }
    void snapshot() {
        items.clear();
        if (!list.rewind()) return;
        do items.push_back((Particle*)list.current());
        while (list.next());
    }
};

// The walk as the scenes describe it, with no guard against endless births.
void walkAsWritten(PtrList& list, const ParticleFlow& flow, float p, float dt, float alpha) {
    list.rewind();
    while (list.next()) {
        Particle* particle = (Particle*)list.current();
        Vec3 velocity = flow.field(particle->position, p) * flow.speed;
        if (particle->step(velocity, dt, flow.bound)) {
            drawParticle(*particle, alpha);
        } else {
            list.removeCurrent();
            list.add(new Particle(flow.cube, flow.lifeScale, flow.spread));
        }
    }
}

void expectSameParticle(const Particle& a, const Particle& b) {
    EXPECT_EQ(a.position.x, b.position.x);
    EXPECT_EQ(a.position.y, b.position.y);
    EXPECT_EQ(a.position.z, b.position.z);
    EXPECT_EQ(a.previous.x, b.previous.x);
    EXPECT_EQ(a.previous.z, b.previous.z);
    EXPECT_EQ(a.life, b.life);
    EXPECT_EQ(a.initialLife, b.initialLife);
}

class ParticleWalk : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::setRecording(true);
        fakegl::reset();
    }
};

TEST_F(ParticleWalk, HeadIsNeverSteppedAndEveryOtherParticleIsSteppedOnce) {
    Population pop(10000, 12345);
    Particle head = *pop.items[0];
    Particle second = *pop.items[1];
    // dt 0 is raised to 0.0015: three steps, even five times faster, are below every
    // life (>= 0.035), so nothing dies.
    for (int i = 0; i < 3; i++) EXPECT_EQ(frame(pop.list, gentleFlow, 0.0f), 0);
    pop.snapshot();
    ASSERT_EQ(pop.list.count(), 10000);
    expectSameParticle(*pop.items[0], head);
    EXPECT_FLOAT_EQ(pop.items[1]->life, second.life - 3 * 0.0015f);
    EXPECT_NE(pop.items[1]->position.x, second.position.x);
    // 9999 segments per frame, two vertices each.
    EXPECT_EQ(fakegl::totalVertices(), 3 * 2 * 9999);
}

TEST_F(ParticleWalk, DeadParticleIsReplacedAndTheReplacementSteppedInTheSamePass) {
    Population pop(10, 777);
    pop.items[3]->life = 0.001f;  // dies in the next step
    Particle slidUnder = *pop.items[4];
    Particle dying = *pop.items[3];
    uint32_t before = randomState;
    EXPECT_EQ(frame(pop.list, gentleFlow, 0.01f), 1);

    // Exactly one birth, drawn right after the frame's start: replaying it from the
    // same state gives the same particle and the same final state.
    uint32_t after = randomState;
    randomState = before;
    Particle reference(0, 0.05f, 6.7f);
    EXPECT_EQ(randomState, after);

    pop.snapshot();
    ASSERT_EQ(pop.list.count(), 10);
    // The particle that slid under the cursor waits for the next frame.
    expectSameParticle(*pop.items[3], slidUnder);
    EXPECT_NE(pop.items[3]->life, dying.life);
    // The replacement is the tail, stepped once: it left its birth place.
    Particle* fresh = pop.items[9];
    EXPECT_EQ(fresh->initialLife, reference.initialLife);
    EXPECT_FLOAT_EQ(fresh->life, reference.initialLife - 0.01f);
    EXPECT_EQ(fresh->previous.x, reference.position.x);
    EXPECT_NE(fresh->position.x, reference.position.x);
    // Drawn: the seven old particles other than the head, the dead one and the one
    // under the cursor, and the replacement.
    EXPECT_EQ(fakegl::totalVertices(), 2 * 8);
}

TEST_F(ParticleWalk, SameAsTheWrittenWalkWhileNoNewbornDies) {
    fakegl::setRecording(false);
    Population guarded(2000, 4242);
    Population plain(2000, 4242);
    // dt 0.03 is below the shortest newborn life (0.035), so only older particles die;
    // the field drives many of them out of the bound, where they age five times faster.
    int births = 0;
    for (int frame = 0; frame < 40; frame++) {
        uint32_t start = randomState;
        births += advanceParticles(guarded.list, flatFlow, 0.5f, 0.03f, 1.0f, drawParticle);
        uint32_t afterGuarded = randomState;
        randomState = start;
        walkAsWritten(plain.list, flatFlow, 0.5f, 0.03f, 1.0f);
        ASSERT_EQ(randomState, afterGuarded);
    }
    EXPECT_GT(births, 1000);
    guarded.snapshot();
    plain.snapshot();
    ASSERT_EQ(guarded.items.size(), plain.items.size());
    for (size_t i = 0; i < guarded.items.size(); i++)
        expectSameParticle(*guarded.items[i], *plain.items[i]);
}

TEST_F(ParticleWalk, HugeTimeStepEndsAndKeepsThePopulation) {
    Population pop(10000, 99);
    for (float dt : {0.335f, 1.0f, 1.0e6f}) {
        int births = frame(pop.list, flatFlow, dt);
        EXPECT_GT(births, 0);
        EXPECT_LT(births, 20000);
        EXPECT_EQ(pop.list.count(), 10000);
    }
    // Nothing survives such steps, so nothing is drawn; the newest particles, born to
    // replace newborns that died at once, are untouched and will step next frame.
    EXPECT_EQ(fakegl::totalVertices(), 0);
    pop.snapshot();
    EXPECT_EQ(pop.items.back()->life, pop.items.back()->initialLife);
}

}  // namespace
