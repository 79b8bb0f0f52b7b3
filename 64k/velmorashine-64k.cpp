// velmorashine-64k: the same show in one file, its soundtrack composed in memory
// (edition_64k.cpp).
#include "platform/play.h"

int main(int argc, char** argv) {
    return playShow(argc, argv);
}
