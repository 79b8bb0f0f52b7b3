// Scene 11.
#include "scenes/scenes.h"

void scene11Init() {}

void scene11Render(float p) {
    (void)p;
}

void scene11Release() {}
