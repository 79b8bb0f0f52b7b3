// Scene 8.
#include "scenes/scenes.h"

void scene8Init() {}

void scene8Render(float p) {
    (void)p;
}

void scene8Release() {}
