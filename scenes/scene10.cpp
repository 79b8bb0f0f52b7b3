// Scene 10.
#include "scenes/scenes.h"

int* fibonacciTable = nullptr;

void scene10Init() {}

void scene10Render(float p) {
    (void)p;
}

void scene10Release() {}
