// What the program and the 64k file differ in: their name and where their music comes
// from. The build links one of edition_file.cpp (velmorashine, music.xm beside it) and
// edition_64k.cpp (velmorashine-64k, the soundtrack composed in memory).
#pragma once

#include <string>
#include <vector>

#include "player/player.h"

extern const char* const programName;
// The line of --help that says where the music comes from.
std::string musicHelp();
// The show's module, loaded with the audio device open: *bytes holds what it plays from
// and must outlive it. Null, the show then silent, when there is none to play; *refused
// then names the module and the reason it was refused, or is empty when there is none.
Mix_Music* loadShowMusic(std::vector<unsigned char>* bytes, std::string* refused);
