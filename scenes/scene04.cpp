// Scene 4.
#include "scenes/scenes.h"

void scene4Init() {}

void scene4Render(float p) {
    (void)p;
}

void scene4Release() {}
