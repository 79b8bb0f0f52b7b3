// One frame of a run drawn and read back.
#include "capture/capture_frames.h"

#include <GL/gl.h>

#include "capture/capture_files.h"
#include "capture/capture_gl.h"
#include "capture/capture_yuv.h"
#include "show/frame.h"

const StartHooks captureStart = [] {
    StartHooks hooks;
    hooks.waitingFrameDrawn = [] { glFinish(); };
    return hooks;
}();

FrameRun makeRun(int width, int height, int fps, int64_t last, FrameFormat format) {
    FrameRun run;
    run.width = width;
    run.height = height;
    run.fps = fps;
    run.last = last;
    // One flag for each frame from 0 to last inclusive: last = 2 gives three flags.
    run.wanted.assign((size_t)last + 1, 0);
    run.format = format;
    return run;
}

// The picture handed back points into bytes, so it holds only until the next step with the same
// bytes.
bool stepFrame(int w, int h, int t, FrameKind kind, FrameFormat format, FrameBytes& bytes,
               const std::vector<uint8_t>** picture) {
    *picture = nullptr;
    if (kind == FrameKind::unseen) drawIntoOnePixel();
    drawFrame(t);
    // Bound again at once, so that a following full or picture frame, which binds nothing itself,
    // lands in the picture's framebuffer.
    if (kind == FrameKind::unseen) drawIntoPicture();
    // A full frame ends here as well, drawn but never read back.
    if (kind != FrameKind::picture) return true;
    if (format == FrameFormat::yuv420) {
        // Converted from the rows as GL holds them: no repacking to RGB and no turning.
        readFrameBottomUp(w, h, bytes.rgb);
        if (!convertBottomUpToYuv420(w, h, bytes.rgb.data(), bytes.encoded)) return false;
        *picture = &bytes.encoded;
        return true;
    }
    // Both remaining formats need the rows from the top, which readFrame turns round.
    readFrame(w, h, bytes.rgb);
    if (format == FrameFormat::rgb) {
        *picture = &bytes.rgb;
        return true;
    }
    if (!encodePng(w, h, bytes.rgb.data(), bytes.encoded)) return false;
    *picture = &bytes.encoded;
    return true;
}
