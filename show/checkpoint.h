// Everything the show carries from one frame to the next, as bytes: the two random
// streams (frand and the show's copy of the C library's generator), then the state of
// each scene row that keeps one of its own (Scene::saveState), in table order.
//
// Saved after a frame and restored in another process running the same program, it
// lets that process draw the following frames exactly as one process drawing every
// frame in order would. Only the scenes that remember earlier frames change it, so
// replaying those scenes alone (renderRememberingScenes) gives the state at any later
// frame.
#pragma once

#include "core/state.h"

void saveShowState(StateBytes& state);
// False, with the show's state then undefined, when the bytes are not a state
// saveShowState wrote.
bool restoreShowState(const StateBytes& state);
