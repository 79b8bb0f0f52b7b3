// Scene 2.
#include "scenes/scenes.h"

void scene2Init() {}

void scene2Render(float p) {
    (void)p;
}

void scene2Release() {}
