// Scene 9.
#include "scenes/scenes.h"

void scene9Init() {}

void scene9Render(float p) {
    (void)p;
}

void scene9Release() {}
