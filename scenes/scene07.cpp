// Scene 7.
#include "scenes/scenes.h"

void scene7Init() {}

void scene7Render(float p) {
    (void)p;
}

void scene7Release() {}
