// velmorashine: the module is the file music.xm beside the executable.
#include "platform/edition.h"

const char* const programName = "velmorashine";

std::string musicHelp() {
    std::string dir = programDirectory();
    std::string music = dir.empty() ? "music.xm beside the program" : dir + "music.xm";
    return "The music is read from " + music + "; without it the show is silent.\n";
}

Mix_Music* loadShowMusic(std::vector<unsigned char>* bytes, std::string* refused) {
    std::string dir = programDirectory();
    if (dir.empty()) return nullptr;
    std::string why;
    Mix_Music* music = loadMusic(dir + "music.xm", bytes, &why);
    // A missing module is no surprise: the show is silent without a word.
    if (music == nullptr && !why.empty()) *refused = dir + "music.xm: " + why;
    return music;
}
