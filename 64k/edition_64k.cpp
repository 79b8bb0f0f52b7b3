// velmorashine-64k: no module file; the soundtrack is composed at start-up, the bytes
// makemusic writes as music.xm.
#include "platform/edition.h"

#include "compose/soundtrack.h"
#include "music/xmwriter.h"

const char* const programName = "velmorashine-64k";

std::string musicHelp() {
    return "The music is composed by the program itself.\n";
}

Mix_Music* loadShowMusic(std::vector<unsigned char>* bytes, std::string* refused) {
    *bytes = writeXm(composeSoundtrack());
    std::string why;
    Mix_Music* music = loadMusicBytes(bytes, &why);
    if (music == nullptr) *refused = "the composed soundtrack: " + why;
    return music;
}
