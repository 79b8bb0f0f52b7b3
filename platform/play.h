// The program's whole run, shared by velmorashine and velmorashine-64k, whose main is
// this call; the edition linked with it (platform/edition.h) gives the name and music.
#pragma once

// Reads the command line, answers --help and --version, or opens the display and the
// sound and plays the show to its end or an early quit. Returns the exit status.
int playShow(int argc, char** argv);
