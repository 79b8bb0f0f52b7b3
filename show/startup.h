// The show's one start-up and shut-down, shared by the program, the capture tool and the
// benchmarks. The display and the music are the caller's: they are opened before
// startShow and closed after stopShow.
#pragma once

// What differs between callers; any hook may be null.
struct StartHooks {
    // The waiting frame is drawn: the program swaps it onto the screen, the capture tool
    // lets the renderer finish it. It stays up while the initialisers run.
    void (*waitingFrameDrawn)() = nullptr;
    // Around each initialiser, with its scene number (the benchmarks time them).
    void (*beforeInit)(int scene) = nullptr;
    void (*afterInit)(int scene) = nullptr;
};

// The font, the white background, the waiting frame, then every initialiser in the
// show's fixed order.
void startShow(const StartHooks& hooks = StartHooks());
// Every release in the show's fixed order, then the font.
void stopShow();
