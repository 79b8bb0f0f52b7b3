// Scene 3.
#include "scenes/scenes.h"

void scene3Init() {}

void scene3Render(float p) {
    (void)p;
}

void scene3Release() {}
