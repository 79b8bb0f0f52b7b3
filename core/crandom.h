// The show's own copy of the C library's rand()/srand(): glibc's default generator (an
// additive feedback generator over 31 words, "TYPE_3"), seeded exactly as glibc seeds it,
// so the scenes draw the values a fresh glibc process gives, from a state nobody else
// touches. The C library's own state is shared with the module player, which calls
// random() from the audio thread while the music plays.
//
// Like frand, there is one global state; it starts as a fresh process's rand() does (as
// after cSrand(1)). A draw whose value is thrown away still advances it.
#pragma once

#include <cstdint>

struct CRandState {
    int32_t table[31];
    int front;  // the word that is added to and returned (three ahead of rear)
    int rear;   // the word added to it

    bool operator==(const CRandState& o) const;
    bool operator!=(const CRandState& o) const { return !(*this == o); }
};

// srand(seed): seed 0 is taken as 1, as glibc does.
void cSrand(unsigned seed);
// rand(): the next value in [0, 2^31 - 1].
int cRand();

// The whole state, to save and restore the sequence at a frame.
CRandState cRandState();
void setCRandState(const CRandState& state);

// One step of a state: advances it and returns the value.
constexpr int cRandNext(CRandState* s) {
    uint32_t sum = (uint32_t)s->table[s->front] + (uint32_t)s->table[s->rear];  // mod 2^32
    s->table[s->front] = (int32_t)sum;
    s->front = s->front == 30 ? 0 : s->front + 1;
    s->rear = s->rear == 30 ? 0 : s->rear + 1;
    return (int)(sum >> 1);  // the lowest bit is the least random
}

// The state cSrand(seed) sets, without touching the global one.
constexpr CRandState cRandSeeded(unsigned seed) {
    if (seed == 0) seed = 1;
    CRandState s{};
    // The table is filled by the minimal standard generator, word = 16807 word mod
    // (2^31 - 1), from the seed taken as a signed 32-bit word, in Schrage's form so the
    // products stay within 32 bits, as the C library computes it.
    int32_t word = (int32_t)seed;
    s.table[0] = word;
    for (int i = 1; i < 31; i++) {
        int32_t hi = word / 127773;
        int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        s.table[i] = word;
    }
    s.front = 3;  // x^31 + x^3 + 1
    s.rear = 0;
    for (int i = 0; i < 310; i++) cRandNext(&s);  // the first 310 values are discarded
    return s;
}
