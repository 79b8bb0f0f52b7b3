// Velmorashine: twelve procedural scenes in 245 seconds, with a looping module, its
// music the file music.xm beside the program (edition_file.cpp).
#include "platform/play.h"

int main(int argc, char** argv) {
    return playShow(argc, argv);
}
