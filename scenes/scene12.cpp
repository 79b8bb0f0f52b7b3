// Scene 12.
#include "scenes/scenes.h"

void scene12Init() {}

void scene12Render(float p) {
    (void)p;
}

void scene12Release() {}
