// Scene 5.
#include "scenes/scenes.h"

void scene5Init() {}

void scene5Render(float p) {
    (void)p;
}

void scene5Release() {}
