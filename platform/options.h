// The program's command line: full screen or a window, and the size the show is drawn at.
#pragma once

#include <string>

struct DisplayOptions {
    bool window = false;                    // --window
    int windowWidth = 0, windowHeight = 0;  // --window WxH; 0 when not given
    bool screenSize = false;                // --size screen
    int width = 640, height = 480;          // --size WxH, the frame drawn full screen
};

enum class Request { show, help, version, badValue };

// --help or --version anywhere answers that; otherwise the options are read into *o.
// A known option with a bad value (or none, or given twice) gives badValue and *problem
// in a few words; any other argument is ignored.
Request readCommandLine(int argc, char** argv, DisplayOptions* o, std::string* problem);
