// Entry points of the twelve scenes, called through the show's scene table
// (show/show.h): sceneNInit once before the clock starts, sceneNRender(p) in every frame
// whose millisecond lies in the scene's window (p in [0, 1]), sceneNRelease once after
// the last frame. Renders draw straight into the cleared frame and never swap.
//
// Scenes 9 and 12 also save and restore what they carry from frame to frame (their
// particles and the p of their previous frame), so that another process can continue
// them exactly; restoring is false when the state is not one they saved.
#pragma once

struct StateBytes;
struct StateReader;

void scene1Init();
void scene1Render(float p);
void scene1Release();
void scene2Init();
void scene2Render(float p);
void scene2Release();
void scene3Init();
void scene3Render(float p);
void scene3Release();
void scene4Init();
void scene4Render(float p);
void scene4Release();
void scene5Init();
void scene5Render(float p);
void scene5Release();
void scene6Init();
void scene6Render(float p);
void scene6Release();
void scene7Init();
void scene7Render(float p);
void scene7Release();
void scene8Init();
void scene8Render(float p);
void scene8Release();
void scene9Init();
void scene9Render(float p);
void scene9Release();
void scene9SaveState(StateBytes& state);
bool scene9RestoreState(StateReader& state);
void scene10Init();
void scene10Render(float p);
void scene10Release();
void scene11Init();
void scene11Render(float p);
void scene11Release();
void scene12Init();
void scene12Render(float p);
void scene12Release();
void scene12SaveState(StateBytes& state);
bool scene12RestoreState(StateReader& state);
