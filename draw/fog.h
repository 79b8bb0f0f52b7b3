// The show's one kind of fog: linear, white like the background, so far geometry fades
// into the page.
#pragma once

// Mode GL_LINEAR, colour (1, 1, 1, 1), hint GL_DONT_CARE, the given range in eye-space
// distance, then GL_FOG enabled. The caller disables it when done.
void enableWhiteFog(float start, float end);
