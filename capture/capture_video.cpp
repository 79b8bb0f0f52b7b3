// --video: the show with its soundtrack, encoded by ffmpeg. The frames are drawn as a
// run (capture_run); while the workers begin, the module is mixed into a WAV file
// (capture_soundtrack) and ffmpeg started (capture_ffmpeg) reading that file and the
// frames from a pipe, into which they go as they are drawn. The video appears under its
// name only when complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "capture/capture_cleanup.h"
#include "capture/capture_encoders.h"
#include "capture/capture_ffmpeg.h"
#include "capture/capture_files.h"
#include "capture/capture_log.h"
#include "capture/capture_modes.h"
#include "capture/capture_pipe.h"
#include "capture/capture_plan.h"
#include "capture/capture_run.h"
#include "capture/capture_soundtrack.h"
#include "player/player.h"

namespace {

// Every failure once anything has started: ffmpeg and the workers stopped, the
// temporary and partial files removed.
int giveUp(const std::string& file) {
    cleanUpNow();
    say("no video written to %s", file.c_str());
    return 1;
}

// The module beside the capture, readable; false after a line naming what is wrong.
bool findModule(std::string& module) {
    std::string dir = programDirectory();
    if (dir.empty()) {
        say("no soundtrack: the capture cannot find its own directory (/proc/self/exe: %s), "
            "where the module is", std::strerror(errno));
        return false;
    }
    module = dir + "music.xm";
    int fd = open(module.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int error = errno;
    struct stat st;
    bool directory = fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (fd >= 0) close(fd);
    if (fd >= 0 && !directory) return true;
    if (directory) {
        say("no soundtrack: %s is a directory, not the module", module.c_str());
    } else if (error == ENOENT && lstat(module.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        say("no soundtrack: %s is a symbolic link to nothing", module.c_str());
    } else if (error == ENOENT) {
        say("no soundtrack: %s is missing (a video needs the module beside the capture)",
            module.c_str());
    } else if (error == ELOOP) {
        say("no soundtrack: %s is a loop of symbolic links", module.c_str());
    } else {
        say("no soundtrack: cannot read %s: %s", module.c_str(), std::strerror(error));
    }
    return false;
}

}  // namespace

int runVideo(const Options& o) {
    const VideoEncoder* encoder = encoderFor(o.file);
    if (encoder == nullptr) {
        say("%s: the video must be a .mp4, .webm or .mkv file", o.file.c_str());
        return 2;
    }
    if (!canWriteOutput(o.file, "--video")) return 2;
    FfmpegJob job;
    job.program = findOnPath("ffmpeg");
    if (job.program.empty()) {
        say("ffmpeg is not on PATH; a video needs it (Debian: apt-get install ffmpeg)");
        return 2;
    }
    std::string module;
    if (!findModule(module)) return 2;
    int64_t first = 0, last = 0;
    if (!framesBetween(o.fps, o.fromMs, o.toMs, first, last)) return 2;

    FrameRun run = makeRun(o.width, o.height, o.fps, last, FrameFormat::rgb);
    run.drawAll = o.drawAll;
    for (int64_t k = first; k <= last; k++) run.wanted[(size_t)k] = 1;
    WorkerRequest request;
    request.label = "video";
    request.jobs = o.jobs;
    request.jobsGiven = o.jobsGiven;
    request.encoder = encoder->kind;
    request.heldBytes = soundtrackBytes(o.fps, last);
    RunProcesses processes;
    if (!chooseWorkersFor(run, request, processes)) return 1;
    // With workers the frames reach ffmpeg as yuv420p, converted in the workers as ffmpeg
    // would convert them (capture_yuv.h): the one encoder, the limit then, is spared that
    // work and half the bytes. In one process ffmpeg converts them beside the drawing.
    bool workers = processes.workers > 1;
    if (workers) run.format = FrameFormat::yuv420;

    job.width = o.width;
    job.height = o.height;
    job.fps = o.fps;
    job.yuv420 = workers;
    job.codec = encoderArguments(*encoder, o.width, o.height, processes.encoderThreads);
    job.container = encoder->container;
    job.output = o.file;
    Ffmpeg ffmpeg;
    FrameSink sink;
    // The sound is mixed and the encoder started once the workers (if any) are on their
    // way, so that they draw their first frames meanwhile. Frames are spliced only from
    // workers' rings (this process reuses its buffer).
    sink.ready = [&](int drawing) {
        return writeSoundtrack(module, o.fps, first, last, job.wav) &&
               startFfmpeg(job, drawing > 1, ffmpeg);
    };
    sink.take = [&](int64_t, int, const uint8_t* data, size_t size) {
        return sendFrame(ffmpeg, data, size);
    };
    // Frames from workers stay in their rings until ffmpeg has read them.
    if (workers) sink.heldFrames = framesThePipeHolds(o.width, o.height);
    EncoderCost cost = encoderCost(*encoder, o.width, o.height);
    bool fed = drawFrames(run, processes, "video", cost, sink);
    if (ffmpeg.pid == 0 || !finishFfmpeg(ffmpeg, fed, o.file)) return giveUp(o.file);
    removeFile(job.wav);
    int64_t count = last - first + 1;
    std::fprintf(stderr, "%s: %s: %" PRId64 " frames at %d frames/s (%.3f s) with sound\n",
                 toolName, o.file.c_str(), count, o.fps, (double)count / o.fps);
    return 0;
}
