// --sheet: a contact sheet, a PNG of every scene's frame at a moment where it is fully
// drawn (or at twelve --at times) at half size, four across and three down, each
// labelled with the number of the scene drawing at that frame and the frame's time.
#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/timing.h"
#include "draw/text.h"
#include "show/frame.h"
#include "capture/capture_files.h"
#include "capture/capture_gl.h"
#include "capture/capture_log.h"
#include "capture/capture_modes.h"
#include "capture/capture_plan.h"
#include "capture/capture_run.h"
#include "show/frame_times.h"

namespace {

// The default moment of each scene: one where it is fully drawn. The middles of the
// windows will not do: scenes 1, 3 and 11 are white there (between two lines of the
// credits, between two fractals, between two quarters).
constexpr int sheetMoments[] = {12000,  51500,  76000,  99500,  112500, 125500,
                                138500, 152000, 165500, 185000, 205000, 234500};
static_assert(sizeof sheetMoments / sizeof sheetMoments[0] == sceneCount,
              "one moment per scene");

constexpr int sheetColumns = 4;
constexpr int sheetRows = 3;

// The frame at half its size, each pixel the rounded mean of a 2 x 2 block.
std::vector<uint8_t> halfSize(int w, int h, const uint8_t* rgb) {
    std::vector<uint8_t> half((size_t)(w / 2) * (size_t)(h / 2) * 3);
    size_t stride = (size_t)w * 3;
    for (int y = 0; y < h / 2; y++) {
        for (int x = 0; x < w / 2; x++) {
            for (int c = 0; c < 3; c++) {
                const uint8_t* p = rgb + (size_t)(2 * y) * stride + (size_t)(2 * x) * 3 + c;
                int sum = p[0] + p[3] + p[stride] + p[stride + 3];
                half[((size_t)y * (size_t)(w / 2) + (size_t)x) * 3 + (size_t)c] =
                    (uint8_t)((sum + 2) / 4);
            }
        }
    }
    return half;
}

// Draws text with the show's font in black at pixel (x, y) of the 640 x 480 text space
// (lower left corner of the first glyph); glyphs are 20 pixels wide and high there.
void drawLabel(const char* s, float x, float y) {
    int n = (int)std::strlen(s);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    drawText(s, (x - 320.0f + 5.0f * (float)n) / 80.0f, (y - 240.0f) / 240.0f);
}

// What a thumbnail's label calls the scenes drawing at t: "scene 9", "9+10" where two
// windows overlap (the label and the time share 16 glyphs), "no scene" after the last.
std::string scenesAt(int t) {
    std::string numbers;
    int count = 0;
    for (int s = 0; s < sceneCount; s++) {
        if (!isInWindow(t, sceneTable[s].window)) continue;
        numbers += (count++ > 0 ? "+" : "") + std::to_string(s + 1);
    }
    if (count == 0) return "no scene";
    return count == 1 ? "scene " + numbers : numbers;
}

}  // namespace

int runSheet(const Options& o) {
    if (!endsWith(o.file, ".png")) {
        say("%s: the contact sheet is a .png file", o.file.c_str());
        return 2;
    }
    if (!canWriteOutput(o.file, "--sheet")) return 2;
    std::vector<int64_t> frames;               // per scene, the frame shown
    std::vector<std::vector<uint8_t>> thumbs(sceneCount);
    int64_t last = 0;
    for (int s = 0; s < sceneCount; s++) {
        int t = o.stills.empty() ? sheetMoments[s] : o.stills[(size_t)s];
        frames.push_back(lastFrameAtOrBefore(t, o.fps));
        last = std::max(last, frames.back());
    }
    FrameRun run = makeRun(o.width, o.height, o.fps, last, FrameFormat::rgb);
    run.drawAll = o.drawAll;
    for (int64_t k : frames) run.wanted[(size_t)k] = 1;
    WorkerRequest request;
    request.label = "contact sheet";
    request.jobs = o.jobs;
    request.jobsGiven = o.jobsGiven;
    request.heldBytes = thumbs.size() * (size_t)(o.width / 2) * (size_t)(o.height / 2) * 3;
    RunProcesses processes;
    if (!chooseWorkersFor(run, request, processes)) return 1;
    FrameSink sink;
    sink.take = [&](int64_t k, int, const uint8_t* rgb, size_t) {
        for (int s = 0; s < sceneCount; s++) {
            if (frames[s] == k) thumbs[s] = halfSize(o.width, o.height, rgb);
        }
        return true;
    };
    if (!drawFrames(run, processes, request.label, {}, sink)) return 1;

    // Labels: rendered one by one into the lower left corner of a frame of a context of
    // their own with the show's font, so no scene's GL state touches them, however the
    // pictures were drawn. They scale with the frame, as the glyphs do.
    if (!createContext(o.width, o.height)) return 1;
    initFont();
    backgroundColour = {1.0f, 1.0f, 1.0f};
    float scale = (float)o.width / 640.0f;
    int thumbW = o.width / 2, thumbH = o.height / 2;
    int labelH = (int)(28.0f * scale + 0.5f), margin = (int)(16.0f * scale + 0.5f);
    int cellH = thumbH + labelH;
    int sheetW = sheetColumns * thumbW + (sheetColumns + 1) * margin;
    int sheetH = sheetRows * cellH + (sheetRows + 1) * margin;
    std::vector<uint8_t> sheet((size_t)sheetW * (size_t)sheetH * 3, 255);
    auto pixel = [&](int x, int y) { return sheet.data() + ((size_t)y * sheetW + x) * 3; };
    std::vector<uint8_t> frame;
    for (int s = 0; s < sceneCount; s++) {
        int x0 = margin + (s % sheetColumns) * (thumbW + margin);
        int y0 = margin + (s / sheetColumns) * (cellH + margin);
        for (int y = 0; y < thumbH; y++) {
            std::memcpy(pixel(x0, y0 + y), thumbs[s].data() + (size_t)y * thumbW * 3,
                        (size_t)thumbW * 3);
        }
        // A grey frame round the white picture.
        for (int x = x0 - 1; x <= x0 + thumbW; x++) {
            std::memset(pixel(x, y0 - 1), 160, 3);
            std::memset(pixel(x, y0 + thumbH), 160, 3);
        }
        for (int y = y0 - 1; y <= y0 + thumbH; y++) {
            std::memset(pixel(x0 - 1, y), 160, 3);
            std::memset(pixel(x0 + thumbW, y), 160, 3);
        }

        int64_t k = frames[s];
        int t = (int)frameTime(k, o.fps);
        char when[16];
        std::snprintf(when, sizeof when, "%d.%d s", t / 1000, t % 1000 / 100);
        setBaseState();
        drawLabel(scenesAt(t).c_str(), 0.0f, 4.0f);
        drawLabel(when, 320.0f - 20.0f * (float)std::strlen(when), 4.0f);
        readFrame(o.width, o.height, frame);
        for (int y = 0; y < labelH; y++) {
            const uint8_t* row = frame.data() + ((size_t)(o.height - labelH + y) * o.width) * 3;
            std::memcpy(pixel(x0, y0 + thumbH + y), row, (size_t)thumbW * 3);
        }
    }
    releaseFont();
    destroyContext();
    if (!writePng(o.file, sheetW, sheetH, sheet)) return 1;
    std::fprintf(stderr, "%s: %s: %d scenes, %dx%d\n", toolName, o.file.c_str(), sceneCount,
                 sheetW, sheetH);
    return 0;
}

