// ffmpeg started, fed and judged.
#include "capture/capture_ffmpeg.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture/capture_cleanup.h"
#include "capture/capture_files.h"
#include "capture/capture_log.h"
#include "capture/capture_memory.h"
#include "capture/capture_pipe.h"
#include "capture/capture_yuv.h"

// The executable named name in a directory of PATH, or empty.
std::string findOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos
                                                                        : colon - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string::npos) return std::string();
        start = colon + 1;
    }
}


namespace {

// The first n lines of a file, each prefixed "ffmpeg: ", and how many more there were.
std::string firstLines(const std::string& path, int n) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return std::string();
    std::string out;
    int lines = 0;
    bool lineStart = true;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (lines < n) {
            if (lineStart) out += "ffmpeg: ";
            out += (char)c;
        }
        lineStart = c == '\n';
        if (lineStart) lines++;
    }
    std::fclose(f);
    if (!lineStart) {
        if (lines < n) out += '\n';
        lines++;
    }
    if (lines > n) out += "ffmpeg: (" + std::to_string(lines - n) + " more lines)\n";
    return out;
}

}  // namespace

bool startFfmpeg(const FfmpegJob& job, bool splice, Ffmpeg& f) {
    // ffmpeg's messages (errors only, at this log level) go to a file: any of them,
    // whatever its exit status, means the video is not to be trusted.
    if (!createTemporaryFile("velmorashine-capture-", ".log", f.log)) return false;
    int logFd = open(f.log.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (logFd < 0) {
        say("cannot open %s: %s", f.log.c_str(), std::strerror(errno));
        return false;
    }
    if (!createPartialFile(job.output, f.partial)) {
        close(logFd);
        return false;
    }
    // Every name is given to ffmpeg as a plain file ("file:"), never read as a
    // protocol (pipe:1.mkv) or an option (-y.mp4). -xerror turns every error into a
    // failed exit, including the last write of the file (without it ffmpeg exits 0
    // when the disk fills while it writes the mp4 index).
    std::string size = std::to_string(job.width) + "x" + std::to_string(job.height);
    std::vector<std::string> args = {job.program, "-hide_banner", "-loglevel", "error",
                                     "-nostdin", "-xerror", "-y", "-f", "rawvideo",
                                     "-pix_fmt", job.yuv420 ? "yuv420p" : "rgb24", "-s", size,
                                     "-framerate", std::to_string(job.fps), "-i", "pipe:0",
                                     "-i", "file:" + job.wav, "-map", "0:v", "-map", "1:a"};
    args.insert(args.end(), job.codec.begin(), job.codec.end());
    // ffmpeg's own conversion of RGB frames with the workers' scaler flags.
    args.insert(args.end(),
                {"-sws_flags", yuvScalerFlags, "-f", job.container, "file:" + f.partial});

    int fds[2];
    f.splice = splice;
    if (!makeFramePipe(fds, f.splice)) {
        close(logFd);
        return false;
    }
    // SVT-AV1 writes its banner to standard error whatever ffmpeg's log level; at its
    // own level 1 only its errors.
    setenv("SVT_LOG", "1", 1);
    // Killed outright on an interrupt: its partial file is removed anyway.
    bool spawned = spawnChild(args, {{fds[0], STDIN_FILENO}, {logFd, STDERR_FILENO}},
                              SIGKILL, f.pid);
    close(fds[0]);
    close(logFd);
    if (!spawned) {
        close(fds[1]);
        f.pid = 0;
        return false;
    }
    f.input = fds[1];
    return true;
}

bool sendFrame(Ffmpeg& f, const uint8_t* data, size_t size) {
    // Why ffmpeg stopped reading is known once it has ended (finishFfmpeg).
    if (!spliceAll(f.input, data, size, f.splice)) return false;
    f.written++;
    return true;
}

bool finishFfmpeg(Ffmpeg& f, bool fed, const std::string& output) {
    close(f.input);
    f.input = -1;
    int status = 0;
    if (!reapChild(f.pid, status)) {
        say("waiting for ffmpeg: %s", std::strerror(errno));
        return false;
    }
    // How it ended, whatever else went wrong: its own lines, a signal, a failed status,
    // or a pipe it stopped reading.
    bool ok = fed;
    std::string errors = firstLines(f.log, 5);
    if (!errors.empty()) {
        std::fputs(errors.c_str(), stderr);
        ok = false;
    }
    if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        say("ffmpeg was killed by signal %d (%s) after %" PRId64 " frames%s", sig,
            strsignal(sig), f.written, sig == SIGKILL ? likelyOutOfMemory() : "");
        ok = false;
    } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        if (errors.empty()) say("ffmpeg failed (status %d)", WEXITSTATUS(status));
        ok = false;
    } else if (!fed && errors.empty()) {
        say("ffmpeg stopped reading after %" PRId64 " frames", f.written);
    }
    struct stat st;
    if (ok && (stat(f.partial.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)) {
        say("ffmpeg reported success but left no file");
        ok = false;
    }
    if (ok && !commitFile(f.partial, output)) {
        say("cannot rename %s to %s: %s", f.partial.c_str(), output.c_str(),
            std::strerror(errno));
        ok = false;
    }
    if (ok) removeFile(f.log);
    return ok;
}
