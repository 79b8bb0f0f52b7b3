// Scene 6.
#include "scenes/scenes.h"

void scene6Init() {}

void scene6Render(float p) {
    (void)p;
}

void scene6Release() {}
