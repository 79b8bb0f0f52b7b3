// The capture's options: the usage, the command line read into Options and checked as a
// whole (which options go together, what a mode needs), and the frames of --from/--to.
#include "capture/capture_options.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "capture/capture_log.h"
#include "process/descriptors.h"
#include "show/frame_times.h"
#include "show/framesize.h"
#include "show/show.h"

namespace {

// The limits and defaults are written out as plain text, so a change to maxJobs, showEndMs or the
// defaults in Options has to be repeated here.
const char* usageText =
    "usage: velmorashine-capture [--fps N] [--size WxH] MODE\n"
    "  --at MS[,MS...] --out DIR    stills DIR/MMMMMM.png at those milliseconds\n"
    "  --from MS --to MS --out DIR  every frame from <= t < to as DIR/frame-NNNNN.png\n"
    "                               (DIR holding no frames of another run)\n"
    "  --video FILE.mp4|.webm|.mkv  a video with the soundtrack (music.xm beside the\n"
    "                               capture; --from/--to choose a part, default all)\n"
    "  --sheet FILE.png             a labelled thumbnail of every scene where it is fully\n"
    "                               drawn (or at twelve --at times)\n"
    "  --bench                      frame and initialiser timings of every scene\n"
    "options:\n"
    "  --fps N         frame k is drawn at t = floor(k * 1000 / N) ms (default 60)\n"
    "  --size WxH      a 4:3 frame from 640x480 to 8192x6144 (default 640x480); point sizes\n"
    "                  and line widths grow with it unless --pixel-widths is given\n"
    "  --pixel-widths  keep GL's point sizes and line widths in pixels at any size\n"
    "  --draw-all      draw every earlier frame in full as the program does (slow; by\n"
    "                  default only frames a later picture depends on are drawn, and\n"
    "                  into one pixel); implies --jobs 1\n"
    "  --jobs N        draw frames in N worker processes at once, 1 to 1024 (default:\n"
    "                  the number of online CPUs), no more than the memory available\n"
    "                  holds; the files are the same for every N, and --jobs 1 draws\n"
    "                  every frame in the capture's own process\n"
    "Times are milliseconds of the show, 0 to 245000.\n";

// Digits only: strtol alone would also take leading blanks and a sign.
bool parseInt(const char* s, long low, long high, int& out) {
    // An empty string also stops here, since its first character is the terminator. strtol would
    // convert nothing, return 0 and leave end at that terminator, so "" would pass as 0.
    if (s == nullptr || !(*s >= '0' && *s <= '9')) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look bad.
    errno = 0;
    long v = std::strtol(s, &end, 10);
    // "12x" leaves end at the x and is refused. The bounds are tested on the long, before the cast
    // to int, and out keeps its old value on failure.
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = (int)v;
    return true;
}

// Both ends are allowed: showEndMs itself is a valid time, which lets --to name the end of a range
// that excludes its last moment.
bool parseTime(const char* option, const char* s, int& out) {
    if (parseInt(s, 0, showEndMs, out)) return true;
    say("%s wants a time in milliseconds from 0 to %d, not '%s'", option, showEndMs,
        s ? s : "");
    return false;
}

}  // namespace

// Works in two passes: the loop checks each option by itself, and the checks after it look at the
// combination, so the order of options on the command line does not matter there. The second pass
// relies on the defaults in o, where a negative fromMs or toMs means not given.
int parseOptions(int argc, char** argv, int reopened, Options& o) {
    bool jobsGiven = false;
    // Only the three modes with an option of their own pass through here; stills and sequence are
    // inferred after the loop. Naming the same mode again is accepted, so a repeated --bench does
    // no harm.
    auto setMode = [&](Mode m, const char* option) {
        if (o.mode != Mode::none && o.mode != m) {
            say("%s cannot be combined with another of --video, --sheet, --bench", option);
            return false;
        }
        o.mode = m;
        return true;
    };
    std::map<std::string, std::string> given;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool takesValue = a == "--fps" || a == "--size" || a == "--at" || a == "--from" ||
                          a == "--to" || a == "--out" || a == "--video" || a == "--sheet" ||
                          a == "--jobs";
        // Past this check, the branches of options that take a value can use it without testing
        // for null.
        if (takesValue && value == nullptr) {
            say("%s needs a value", a.c_str());
            return 2;
        }
        // Each option with one value is given once (--at adds to its list): a second
        // --video would otherwise silently replace the first.
        if (takesValue && a != "--at") {
            auto seen = given.find(a);
            if (seen != given.end()) {
                say("%s is given twice ('%s' and '%s')", a.c_str(), seen->second.c_str(), value);
                return 2;
            }
            given[a] = value;
        }
        if (a == "--help" || a == "-h") {
            std::fputs(usageText, stdout);
            // Exits at once, so mistakes before --help are still reported while whatever follows
            // it is not read.
            std::exit(finishStandardOutput(toolName, reopened));
        } else if (a == "--fps") {
            if (!parseInt(value, 1, 1000, o.fps)) {
                say("--fps wants a whole number of frames per second from 1 to 1000, not '%s'",
                    value);
                return 2;
            }
        } else if (a == "--size") {
            std::string problem = frameSizeProblem("--size", value, &o.width, &o.height);
            if (!problem.empty()) {
                say("%s", problem.c_str());
                return 2;
            }
        } else if (a == "--jobs") {
            if (!parseInt(value, 1, maxJobs, o.jobs)) {
                say("--jobs wants a number of worker processes from 1 to %d, not '%s'",
                    maxJobs, value);
                return 2;
            }
            jobsGiven = true;
        } else if (a == "--pixel-widths") {
            o.scaleWidths = false;
        } else if (a == "--draw-all") {
            o.drawAll = true;
        } else if (a == "--at") {
            // For "100,2000" the first comma is at 3, giving "100"; start becomes 4 and the rest,
            // "2000", is the last item. A trailing or doubled comma yields an empty item, which
            // parseTime refuses. Times keep their order and duplicates.
            std::string list = value;
            size_t start = 0;
            for (;;) {
                size_t comma = list.find(',', start);
                std::string item = list.substr(start, comma == std::string::npos
                                                          ? std::string::npos
                                                          : comma - start);
                int t = 0;
                if (!parseTime("--at", item.c_str(), t)) return 2;
                o.stills.push_back(t);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (a == "--from") {
            if (!parseTime("--from", value, o.fromMs)) return 2;
        } else if (a == "--to") {
            if (!parseTime("--to", value, o.toMs)) return 2;
        } else if (a == "--out") {
            o.outDir = value;
        } else if (a == "--video") {
            if (!setMode(Mode::video, "--video")) return 2;
            // Video and sheet share o.file; setMode has already refused the second of the two, so
            // neither can overwrite the other's name.
            o.file = value;
        } else if (a == "--sheet") {
            if (!setMode(Mode::sheet, "--sheet")) return 2;
            o.file = value;
        } else if (a == "--bench") {
            if (!setMode(Mode::bench, "--bench")) return 2;
        } else {
            say("unknown option '%s' (--help lists them)", a.c_str());
            return 2;
        }
        if (takesValue) i++;
    }

    // Taken before a video's missing ends are filled in below, so a plain --video counts as having
    // no range and skips the range checks.
    bool range = o.fromMs >= 0 || o.toMs >= 0;
    bool at = !o.stills.empty();
    if (o.mode == Mode::none && at && range) {
        say("--at and --from/--to cannot be combined");
        return 2;
    }
    // The mode is inferred only when no option set one. The checks below, including the one for
    // nothing to do, depend on this having happened.
    if (o.mode == Mode::none && at) o.mode = Mode::stills;
    if (o.mode == Mode::none && range) o.mode = Mode::sequence;
    if (at && o.mode == Mode::sheet && o.stills.size() != (size_t)sceneCount) {
        say("--at with --sheet gives the moment of each of the %d thumbnails, in scene "
            "order, not %zu", sceneCount, o.stills.size());
        return 2;
    }
    if (at && o.mode != Mode::stills && o.mode != Mode::sheet) {
        say("--at chooses stills, or the thumbnails of --sheet");
        return 2;
    }
    if (o.mode == Mode::none) {
        say("nothing to do: give --at, --from/--to, --video, --sheet or --bench "
            "(--help lists them)");
        return 2;
    }
    if (range && o.mode != Mode::sequence && o.mode != Mode::video) {
        say("--from/--to choose the frames of a sequence or a video only");
        return 2;
    }
    // Comes before the order check: with --from alone, toMs is still -1 and the message would
    // complain about a --to nobody gave.
    if (o.mode == Mode::sequence && (o.fromMs < 0 || o.toMs < 0)) {
        say("a sequence needs both --from and --to");
        return 2;
    }
    if (o.mode == Mode::video) {
        if (o.fromMs < 0) o.fromMs = 0;
        if (o.toMs < 0) o.toMs = showEndMs;
    }
    // Runs after the video's defaults are in place, so --video with --from at showEndMs is refused
    // too, as an empty range.
    if (range && o.fromMs >= o.toMs) {
        say("--from %d must come before --to %d (the frames are from <= t < to)", o.fromMs,
            o.toMs);
        return 2;
    }
    int64_t first = 0, last = 0;
    // Called only for its verdict and its message; the frame numbers are dropped.
    if (range && !framesBetween(o.fps, o.fromMs, o.toMs, first, last)) return 2;  // nothing to draw
    if (jobsGiven && o.jobs > 1 && o.drawAll) {
        say("--draw-all draws every frame in order in one process: it takes no --jobs %d",
            o.jobs);
        return 2;
    }
    // Unlike --draw-all, which accepts --jobs 1, the bench refuses any --jobs.
    if (jobsGiven && o.mode == Mode::bench) {
        say("--bench times frames in one process: it takes no --jobs");
        return 2;
    }
    if (!jobsGiven && !o.drawAll && o.mode != Mode::bench) {
        long cpus = sysconf(_SC_NPROCESSORS_ONLN);
        // sysconf returns -1 when it cannot tell, which the clamp turns into one process.
        o.jobs = (int)std::clamp(cpus, 1L, (long)maxJobs);
    }
    o.jobsGiven = jobsGiven;
    // Needs the final mode, since stills and sequence may have been inferred above.
    bool wantsDir = o.mode == Mode::stills || o.mode == Mode::sequence;
    if (wantsDir && o.outDir.empty()) {
        say("stills and sequences need --out DIR");
        return 2;
    }
    if (!wantsDir && !o.outDir.empty()) {
        say("--out DIR is for stills and sequences; --video and --sheet take a file name");
        return 2;
    }
    return 0;
}

bool framesBetween(int fps, int fromMs, int toMs, int64_t& first, int64_t& last) {
    first = firstFrameAtOrAfter(fromMs, fps);
    // The frame before the first one at or after toMs, which keeps toMs itself out. At 60 frames/s
    // frames 0, 1 and 2 fall at 0, 16 and 33 ms: from 0 to 33 gives first 0 and last 1, while from
    // 1 to 10 gives first 1 and last 0, an empty range.
    last = firstFrameAtOrAfter(toMs, fps) - 1;
    if (last >= first) return true;
    say("no frame at %d frames/s lies in %d <= t < %d", fps, fromMs, toMs);
    return false;
}
