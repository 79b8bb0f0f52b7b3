#include <gtest/gtest.h>

#include <cstdlib>

#include "core/crandom.h"

namespace {

// Read before main, so before any test has drawn from either generator.
const CRandState stateAtStart = cRandState();

}  // namespace

TEST(CRandom, StartsAsAFreshProcessRandDoes) {
    EXPECT_TRUE(stateAtStart == cRandSeeded(1));
    // This process's C library generator has not been touched: its values are those of
    // a fresh process.
    CRandState fresh = stateAtStart;
    for (int i = 0; i < 1000; i++) ASSERT_EQ(cRandNext(&fresh), rand()) << "draw " << i;
}

TEST(CRandom, MatchesTheCLibraryForEverySeedTheScenesUseAndTheEdges) {
    // The scenes' seeds, scene 11's from 16100 q (0 .. 16100), and seeds whose signed
    // word is negative or zero.
    const unsigned seeds[] = {15106919u, 6501u, 168u, 0u, 1u, 2u, 16100u, 8050u, 12345u,
                              127773u, 2147483646u, 2147483647u, 2147483648u, 4294967295u};
    for (unsigned seed : seeds) {
        srand(seed);
        cSrand(seed);
        for (int i = 0; i < 100000; i++) {
            int expected = rand();
            ASSERT_EQ(cRand(), expected) << "seed " << seed << ", draw " << i;
        }
    }
    for (unsigned seed = 0; seed < 2000; seed++) {
        srand(seed);
        cSrand(seed);
        for (int i = 0; i < 100; i++) ASSERT_EQ(cRand(), rand()) << "seed " << seed << ", draw " << i;
    }
}

TEST(CRandom, StateCanBeSavedAndRestoredAndIsNotTheCLibrarys) {
    cSrand(6501);
    for (int i = 0; i < 777; i++) cRand();
    CRandState saved = cRandState();
    int first[50];
    for (int& v : first) v = cRand();
    EXPECT_TRUE(cRandState() != saved);

    // Draws from the C library in between change nothing.
    srand(3);
    for (int i = 0; i < 100; i++) rand();
    setCRandState(saved);
    for (int v : first) ASSERT_EQ(cRand(), v);

    // cRandSeeded leaves the global state alone; a copy steps on its own.
    CRandState after = cRandState();
    CRandState copy = cRandSeeded(6501);
    EXPECT_TRUE(cRandState() == after);
    cSrand(6501);
    EXPECT_EQ(cRandNext(&copy), cRand());
    EXPECT_TRUE(copy == cRandState());
}
