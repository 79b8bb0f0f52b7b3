// Scene 10.
#include "scenes/scenes.h"

int* fibonacciTable = nullptr;

void scene10Init() {
    // 1, 1, 2, 3, 5, ...; entries past 45 overflow 32 bits and are never read.
    fibonacciTable = new int[100];
    fibonacciTable[0] = fibonacciTable[1] = 1;
    for (int i = 2; i < 100; i++)
        fibonacciTable[i] = (int)((unsigned)fibonacciTable[i - 1] + (unsigned)fibonacciTable[i - 2]);
}

void scene10Render(float p) {
    (void)p;
}

void scene10Release() {}
