// Scene 1: the credits.
#include "scenes/scenes.h"

void scene1Init() {}

void scene1Render(float p) {
    (void)p;
}

void scene1Release() {}
