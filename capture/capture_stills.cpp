// Stills (--at: DIR/MMMMMM.png at those milliseconds) and sequences (--from/--to: every
// frame of the range as DIR/frame-NNNNN.png, numbered from 0).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture_files.h"
#include "capture/capture_log.h"
#include "capture/capture_modes.h"
#include "capture/capture_plan.h"
#include "capture/capture_run.h"
#include "show/frame_times.h"

namespace {

// The processes a run of PNG pictures is drawn with, chosen under label.
bool chooseForPictures(const Options& o, const FrameRun& run, const char* label,
                       RunProcesses& processes) {
    WorkerRequest request;
    request.label = label;
    request.jobs = o.jobs;
    request.jobsGiven = o.jobsGiven;
    return chooseWorkersFor(run, request, processes);
}

// A sequence's frames are numbered from 0 whatever the range: frames of another run in
// the same directory could not be told from this one's. So a sequence is refused (status
// 2) in a directory that holds a frame-*.png already, or while another capture writes a
// sequence into it (a lock on the directory, held until this process ends).
bool claimForSequence(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        say("cannot open the directory %s: %s", dir.c_str(), std::strerror(errno));
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        say("another capture is writing a sequence into %s; a sequence needs a directory "
            "of its own", dir.c_str());
        close(fd);
        return false;
    }
    DIR* d = fdopendir(dup(fd));
    long frames = 0;
    std::string example;
    while (d != nullptr) {
        dirent* e = readdir(d);
        if (e == nullptr) break;
        std::string name = e->d_name;
        if (name.size() > 10 && name.compare(0, 6, "frame-") == 0 && endsWith(name, ".png")) {
            if (frames++ == 0) example = name;
        }
    }
    if (d != nullptr) closedir(d);
    if (frames > 0) {
        say("%s already holds %ld frame%s of another run (%s%s): a sequence is written into a "
            "directory without frames, so that its frames are all its own",
            dir.c_str(), frames, frames == 1 ? "" : "s", example.c_str(),
            frames > 1 ? ", ..." : "");
        close(fd);
        return false;
    }
    return true;  // fd stays open: the lock lasts as long as the run
}

}  // namespace

int runStills(const Options& o) {
    // For each requested time, the frame that answers it (several may snap to one).
    std::vector<std::pair<int64_t, int>> requests;
    int64_t last = 0;
    for (int t : o.stills) {
        int64_t k = lastFrameAtOrBefore(t, o.fps);
        if (frameTime(k, o.fps) != t) {
            say("%d ms is not a frame time at %d frames/s: %06d.png holds the frame at %d ms",
                t, o.fps, t, (int)frameTime(k, o.fps));
        }
        requests.push_back({k, t});
        last = std::max(last, k);
    }
    FrameRun run = makeRun(o.width, o.height, o.fps, last, FrameFormat::png);
    run.drawAll = o.drawAll;
    for (const auto& r : requests) run.wanted[(size_t)r.first] = 1;
    RunProcesses processes;
    if (!chooseForPictures(o, run, "stills", processes)) return 1;
    int written = 0;
    FrameSink sink;
    sink.take = [&](int64_t k, int, const uint8_t* png, size_t size) {
        for (const auto& r : requests) {
            if (r.first != k) continue;
            char name[32];
            std::snprintf(name, sizeof name, "/%06d.png", r.second);
            if (!writeFile(o.outDir + name, png, size)) return false;
            written++;
        }
        return true;
    };
    bool ok = drawFrames(run, processes, "stills", {}, sink);
    if (!ok) say("stopped after %d of %zu stills", written, o.stills.size());
    return ok ? 0 : 1;
}

int runSequence(const Options& o) {
    int64_t first = 0, last = 0;
    if (!framesBetween(o.fps, o.fromMs, o.toMs, first, last)) return 2;
    if (!claimForSequence(o.outDir)) return 2;
    int64_t count = last - first + 1;
    int digits = 5;
    while (std::to_string(count - 1).size() > (size_t)digits) digits++;
    FrameRun run = makeRun(o.width, o.height, o.fps, last, FrameFormat::png);
    run.drawAll = o.drawAll;
    for (int64_t k = first; k <= last; k++) run.wanted[(size_t)k] = 1;
    RunProcesses processes;
    if (!chooseForPictures(o, run, "sequence", processes)) return 1;
    int64_t written = 0;
    FrameSink sink;
    sink.take = [&](int64_t k, int, const uint8_t* png, size_t size) {
        std::string number = std::to_string(k - first);
        number.insert(0, (size_t)digits - std::min(number.size(), (size_t)digits), '0');
        if (!writeFile(o.outDir + "/frame-" + number + ".png", png, size)) return false;
        written++;
        return true;
    };
    bool ok = drawFrames(run, processes, "sequence", {}, sink);
    if (!ok) say("stopped after %" PRId64 " of %" PRId64 " frames", written, count);
    return ok ? 0 : 1;
}

