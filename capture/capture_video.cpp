// --video: the show with its soundtrack, encoded by ffmpeg. The module is first mixed by
// SDL_mixer as the program plays it and written to a temporary WAV file; then ffmpeg is
// started reading raw frames from a pipe and that file, and the frames go into the pipe
// as they are drawn. The video appears under its name only when complete.
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/player.h"
#include "capture/capture.h"
#include "capture/capture_cleanup.h"
#include "capture/capture_files.h"
#include "capture/capture_frames.h"
#include "capture/capture_jobs.h"
#include "capture/capture_yuv.h"

namespace {

// ---------------------------------------------------------------------------------------
// The soundtrack

struct SoundtrackCapture {
    std::vector<uint8_t> bytes;  // the mixer's output from the first byte of the music
    size_t wanted = 0;
    bool armed = false;          // set under the audio lock with the start of the music
    std::atomic<bool> full{false};
};

SoundtrackCapture soundtrack;

void collectMix(void*, Uint8* stream, int len) {
    if (!soundtrack.armed || soundtrack.full) return;
    size_t n = std::min(soundtrack.wanted - soundtrack.bytes.size(), (size_t)len);
    soundtrack.bytes.insert(soundtrack.bytes.end(), stream, stream + n);
    if (soundtrack.bytes.size() >= soundtrack.wanted) soundtrack.full = true;
}

// Runs standard error into /dev/null while SDL's disk driver announces itself. The
// interrupt signals wait meanwhile, so that an interrupt still says so; SDL's threads,
// started here, keep them blocked and leave them to the main thread.
struct QuietStderr {
    int saved = -1;
    sigset_t mask;
    QuietStderr() {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, s);
        pthread_sigmask(SIG_BLOCK, &interrupts, &mask);
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
        pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    }
};

// Plays the module through SDL_mixer, exactly as the program does (its mixer settings
// from player/player.h, loadMusic, looping from order 0 with Mix_PlayMusic(-1)), into
// SDL's disk driver at full speed, and keeps the first `frames` sample frames of the mix.
// Fills rate with the mixing rate. SDL_mixer mixes the module at the rate and format it
// reports for those settings (22050 Hz, signed 16-bit big-endian, stereo) and SDL
// resamples for the device afterwards.
bool renderSoundtrack(const std::string& module, size_t frames, int& rate,
                      std::vector<int16_t>& samples) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    std::string error;
    Mix_Music* music = nullptr;
    std::vector<unsigned char> moduleBytes;  // what music plays from, until it is freed
    int channels = 0;
    Uint16 format = 0;
    {
        QuietStderr quiet;
        if (SDL_Init(SDL_INIT_AUDIO) < 0) {
            error = std::string("SDL audio: ") + SDL_GetError();
        } else if (Mix_OpenAudio(audioRate, audioFormat, audioChannels, audioBuffers) != 0) {
            error = std::string("SDL_mixer: ") + SDL_GetError();
        } else if (Mix_QuerySpec(&rate, &format, &channels) == 0 || channels != 2 ||
                   (format != AUDIO_S16MSB && format != AUDIO_S16LSB)) {
            error = "the mixer did not open 16-bit stereo";
        } else if ((music = loadMusic(module, &moduleBytes)) == nullptr) {
            error = "cannot load " + module + ": not a readable, well-formed XM module";
        }
    }
    if (error.empty()) {
        soundtrack.bytes.clear();
        soundtrack.full = false;
        soundtrack.wanted = frames * 4;
        soundtrack.bytes.reserve(soundtrack.wanted);
        Mix_SetPostMix(collectMix, nullptr);
        // The music starts at the first byte of a mixing chunk: arming under the lock
        // makes that chunk the first one kept.
        SDL_LockAudio();
        Mix_PlayMusic(music, -1);
        soundtrack.armed = true;
        SDL_UnlockAudio();
        double started = nowSeconds();
        while (!soundtrack.full) {
            if (nowSeconds() - started > 600.0) {
                error = "the mixer stopped producing sound";
                break;
            }
            SDL_Delay(2);
        }
        Mix_HaltMusic();
        Mix_SetPostMix(nullptr, nullptr);
        soundtrack.armed = false;
    }
    if (music != nullptr) Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_Quit();
    if (!error.empty()) {
        say("%s", error.c_str());
        return false;
    }
    samples.resize(frames * 2);
    for (size_t i = 0; i < samples.size(); i++) {
        uint8_t a = soundtrack.bytes[2 * i], b = soundtrack.bytes[2 * i + 1];
        samples[i] = (int16_t)(format == AUDIO_S16MSB ? (a << 8) | b : (b << 8) | a);
    }
    soundtrack.bytes = std::vector<uint8_t>();
    return true;
}

void put16(FILE* f, int v) {
    std::fputc(v & 0xff, f);
    std::fputc((v >> 8) & 0xff, f);
}

void put32(FILE* f, uint32_t v) {
    put16(f, (int)(v & 0xffff));
    put16(f, (int)(v >> 16));
}

// The samples, interleaved stereo, as a 16-bit PCM WAV file.
bool writeWav(const std::string& path, int rate, const std::vector<int16_t>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        say("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    uint32_t dataBytes = (uint32_t)(samples.size() * 2);
    std::fputs("RIFF", f);
    put32(f, 36 + dataBytes);
    std::fputs("WAVEfmt ", f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 2);
    put32(f, (uint32_t)rate);
    put32(f, (uint32_t)rate * 4);
    put16(f, 4);
    put16(f, 16);
    std::fputs("data", f);
    put32(f, dataBytes);
    for (int16_t s : samples) put16(f, (int)(uint16_t)s);
    bool ok = std::ferror(f) == 0;
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) say("writing %s failed: %s", path.c_str(), std::strerror(error));
    return ok;
}

// ---------------------------------------------------------------------------------------
// Video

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

// ---------------------------------------------------------------------------------------
// The pipe to ffmpeg

// A 1 MiB pipe, the most an ordinary user may ask for by default: at 2880x2160 the
// default 64 KiB one carried about 400 MB/s, less than the 560 MB/s of 60 yuv420p frames
// a second, and 1 MiB 1.4 GB/s. Where it is refused the default one serves, only slower.
constexpr int pipeBytes = 1 << 20;

// Frames from workers are spliced into the pipe (vmsplice) rather than copied: the pipe
// then refers to the pages of the workers' rings, and ffmpeg's read copies them out. A
// pipe holds at most pipeBytes in buffers of at most a page, so once this many later
// frames are in it, ffmpeg has read every byte of a frame and its slot may be drawn
// into again (FrameRun::heldFrames). At 2880x2160 copying into the pipe kept this
// process in write() all the time, at 40 % of a CPU in the kernel (copying, allocating
// pipe pages, waking ffmpeg), and the workers waited behind it: the first 40 s of the
// show took 23.3 and 24.9 s as mp4, spliced 17.6 and 18.1 s.
int framesThePipeHolds(int w, int h) {
    size_t frame = yuv420Bytes(w, h);
    return (int)(((size_t)pipeBytes + frame - 1) / frame);
}

// All of data into the pipe by reference; falls back to copying where the kernel refuses
// to splice (splice stays false then). False when the pipe has no reader.
bool spliceAll(int fd, const uint8_t* data, size_t size, bool& splice) {
    while (size > 0 && splice) {
        iovec part = {const_cast<uint8_t*>(data), size};
        ssize_t n = vmsplice(fd, &part, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EPERM)) {
            splice = false;
            break;
        }
        if (n <= 0) return false;
        data += n;
        size -= (size_t)n;
    }
    return writeAll(fd, data, size);
}

// ---------------------------------------------------------------------------------------
// The encoders

// The encoder of each kind of file and what it costs: x264 for mp4 and mkv, SVT-AV1
// for webm. VP9, the other webm codec, spreads over few CPUs (two or three at 1280x960
// with row multithreading, tile columns and its fastest realtime setting, at 25 to 33
// frames/s on the show's busiest scenes) and wrote twice the bytes for the same
// quality; SVT-AV1 at preset 10 keeps seven to eleven CPUs busy and encoded the same
// frames as fast as x264 or faster, in about the same bytes at a higher quality. The
// costs start the estimate of a run. They come from whole-show runs with 15 workers on
// a 15-core machine, frames and encoder together, whose speed changed by up to 1.8 times
// from hour to hour: mp4 and mkv at 640x480 in 44 to 101 s, at 1280x960 in 91 to 137 s
// (four lookahead threads, below), at 2880x2160 in 166 to 291 s; webm at 640x480 in 67
// to 118 s at preset 10 and 63 to 93 s at preset 12 (below), at 1280x960 in 150 to
// 156 s, at 2880x2160 in 308 and 385 s. Each cost sits between the fast and the slow
// runs, so that the estimate is within half of either.
struct VideoEncoder {
    const char* extension;
    const char* container;  // ffmpeg's name of it
    Encoder kind;
    // Its wall time per frame in such a run: fixed plus per million pixels (at large
    // sizes: below), and how many CPUs it keeps busy.
    double fixedMs, msPerMegapixel, largeMsPerMegapixel, cpus;
};

constexpr VideoEncoder encoders[] = {
    {".mp4", "mp4", Encoder::x264, 2.77, 4.66, 1.87, 3.0},
    {".mkv", "matroska", Encoder::x264, 2.77, 4.66, 1.87, 3.0},
    {".webm", "webm", Encoder::svtav1, 3.03, 4.45, 3.45, 7.5},
};

// Frames of this many pixels or more are large (2880x2160 is): x264 and SVT-AV1 take
// other settings there, measured on 270 frames of scenes 9 to 11 at 2880x2160.
constexpr long largeFramePixels = 2560L * 1920L;
// Frames of at most this many pixels are small: SVT-AV1 takes a faster preset there.
constexpr long smallFramePixels = 640L * 480L;

// What the encoder takes per frame of w x h, for the estimate.
double encoderMs(const VideoEncoder& e, int w, int h) {
    long pixels = (long)w * (long)h;
    double perMegapixel = pixels >= largeFramePixels ? e.largeMsPerMegapixel : e.msPerMegapixel;
    return e.fixedMs + perMegapixel * (double)pixels / 1e6;
}

const VideoEncoder* encoderFor(const std::string& file) {
    for (const VideoEncoder& e : encoders) {
        if (endsWith(file, e.extension)) return &e;
    }
    return nullptr;
}


// The encoder's arguments for frames of w x h, yuv420p throughout.
// - x264's "veryfast" preset at crf 18: on the show's frames at 1280x960 a file the size
//   of "faster"'s and within a tenth of "medium"'s, with the same quality, at about 1.25
//   and 2.4 times their frames a second; the encoder is the limit with workers. It has
//   a fixed pattern of B-frames (b-adapt 0): x264's choice of B-frames runs in one
//   thread; without it "veryfast" took 0.79 times the time at 1280x960, in 0.95 times
//   the bytes at 0.2 dB less PSNR. From 960 rows on its lookahead (the macroblock tree of
//   the crf) runs in four threads: x264's own choice kept 3.2 CPUs busy and encoded 1200
//   frames of scenes 9 to 11 at 1280x960 in 11.3 to 12.3 s, four threads in 5.3 to 5.6 s
//   (two: 6.8 s, eight: 13 s) in the same bytes at the same quality; the whole show at
//   1280x960 as mkv took 91 and 137 s against 132 s. At 640x480 four threads took 56 s
//   against 52 s, eight 109 s, so there x264 chooses.
// - On large frames "ultrafast" at a constant quantiser of 24. ffmpeg hands every frame
//   to x264 in one thread, and there x264's rate control for crf also makes a quarter-
//   size copy of the frame: with 15 workers drawing beside it that thread was the limit,
//   at 45 frames/s. On 270 of the busiest frames at 2880x2160 "superfast" at crf 18 took
//   27 to 32 CPU-s and 3.4 to 4.6 s in that thread, for 59.0 MB at 39.85 dB PSNR and an
//   SSIM of 0.9864; "ultrafast" at qp 24 12 CPU-s and 1.8 to 2.4 s, for 112.9 MB at
//   42.31 dB and 0.9873 (at crf 18: 15.8 CPU-s, 2.7 to 3.2 s, 111.2 MB, 41.98 dB;
//   "superfast" at qp 26: 25 CPU-s, 2.1 s, 64.6 MB, 41.07 dB). The whole show at that
//   size then took 166 to 291 s here (286 to 380 s before), in 1.7 times the bytes at a
//   higher quality.
// - SVT-AV1's preset 10 at crf 32; on large frames preset 12 at crf 21. Preset 12 takes
//   0.65 times preset 10's CPU time, and at that preset the crf changes little of it: on
//   those 270 frames 74 CPU-s at crf 29, 77 at crf 21 (x264 at qp 24: 12 to 13.6). At crf
//   21 its quality matches x264's at qp 24, at 42.39 dB PSNR and an SSIM of 0.9874
//   (x264: 42.31 dB, 0.9873) in 1.13 times its bytes; over the 1200 frames from 180 s,
//   the benchmark's, 41.72 dB and 0.9817 (x264: 41.64 dB, 0.9797) in 0.81 times its
//   bytes, for 1.12 times crf 29's CPU time. crf 29 was 2.1 and 1.7 dB below x264.
//   At 640x480 preset 12 at crf 30: the whole show's frames, encoded alone, in 31.3 s
//   against preset 10's 55.2 s at crf 32, at the same PSNR (40.55 dB; x264: 37.94 dB)
//   and an SSIM of 0.9903 (0.9914; x264: 0.9893) in 1.25 times the bytes (232 MB; x264:
//   194 MB). There preset 10 kept the webm of the show over twice the mp4's time.
std::vector<std::string> encoderArguments(const VideoEncoder& e, int w, int h) {
    long pixels = (long)w * (long)h;
    bool large = pixels >= largeFramePixels;
    std::vector<std::string> args;
    if (std::strcmp(e.container, "webm") == 0) {
        bool small = pixels <= smallFramePixels;
        const char* preset = large || small ? "12" : "10";
        const char* crf = large ? "21" : small ? "30" : "32";
        args = {"-c:v", "libsvtav1", "-preset", preset, "-crf", crf, "-pix_fmt", "yuv420p",
                "-c:a", "libopus", "-b:a", "160k", "-ar", "48000"};
        return args;
    }
    if (large) {
        args = {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "24", "-pix_fmt", "yuv420p"};
    } else {
        args = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                "-x264-params", h >= 960 ? "b-adapt=0:lookahead-threads=4" : "b-adapt=0"};
    }
    if (std::strcmp(e.container, "mp4") == 0) {
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-ar", "44100", "-movflags",
                                 "+faststart"});
    } else {
        args.insert(args.end(), {"-c:a", "flac"});
    }
    return args;
}

}  // namespace

int runVideo(const Options& o) {
    const VideoEncoder* encoder = encoderFor(o.file);
    if (encoder == nullptr) {
        say("%s: the video must be a .mp4, .webm or .mkv file", o.file.c_str());
        return 2;
    }
    const char* container = encoder->container;
    std::vector<std::string> codec = encoderArguments(*encoder, o.width, o.height);
    if (!canWriteOutput(o.file, "--video")) return 2;
    std::string ffmpeg = findOnPath("ffmpeg");
    if (ffmpeg.empty()) {
        say("ffmpeg is not on PATH; a video needs it (Debian: apt-get install ffmpeg)");
        return 2;
    }
    std::string module = programDirectory() + "music.xm";
    if (access(module.c_str(), R_OK) != 0) {
        say("no soundtrack: %s is missing (a video needs the module beside the capture)",
            module.c_str());
        return 2;
    }

    int64_t first = 0, last = 0;
    if (!framesBetween(o, first, last)) return 2;
    int64_t count = last - first + 1;

    // Every failure from here on: ffmpeg and the workers stopped, the temporary and
    // partial files removed.
    auto giveUp = [&]() {
        cleanUpNow();
        say("no video written to %s", o.file.c_str());
        return 1;
    };

    // With workers the frames reach ffmpeg as yuv420p, converted in the workers as ffmpeg
    // would convert them (capture_yuv.h): the one encoder, the limit then, is spared that
    // work and half the bytes. In one process ffmpeg converts them beside the drawing.
    FrameRun run;
    run.last = last;
    run.wanted.assign(last + 1, 0);
    for (int64_t k = first; k <= last; k++) run.wanted[k] = 1;
    run.label = "video";
    run.encoder = encoder->kind;
    // The mixed sound, twice while it is converted.
    run.heldBytes = (size_t)((last + 1) * audioRate / o.fps) * 8;
    if (!chooseWorkersFor(o, run)) return 1;
    run.format = run.workers > 1 ? FrameFormat::yuv420 : FrameFormat::rgb;
    run.encoderMs = encoderMs(*encoder, o.width, o.height);
    run.encoderCpus = encoder->cpus;
    // Frames from workers stay in their rings until ffmpeg has read them.
    bool splice = run.workers > 1;
    if (splice) run.heldFrames = framesThePipeHolds(o.width, o.height);

    // The sound is mixed and the encoder started once the workers (if any) are on their
    // way, so that they draw their first frames meanwhile.
    std::string wav, log, partial;
    int toEncoder = -1;
    pid_t child = 0;
    auto startEncoder = [&]() {
        // The music starts with frame 0, as it starts with the program's clock; frame k
        // begins k / fps seconds into it.
        int rate = audioRate;
        std::vector<int16_t> samples;
        size_t skip = (size_t)(first * audioRate / o.fps);
        size_t keep = (size_t)((last + 1) * audioRate / o.fps) - skip;
        std::fprintf(stderr, "%s: mixing %.1f s of %s\n", toolName,
                     (double)(skip + keep) / audioRate, module.c_str());
        if (!renderSoundtrack(module, skip + keep, rate, samples)) return false;
        if (rate != audioRate) {
            say("the mixer runs at %d Hz, not %d; the soundtrack would drift", rate, audioRate);
            return false;
        }
        samples.erase(samples.begin(), samples.begin() + (ptrdiff_t)(skip * 2));

        if (!createTemporaryFile("velmorashine-capture-", ".wav", wav)) return false;
        if (!writeWav(wav, rate, samples)) return false;
        samples = std::vector<int16_t>();
        // ffmpeg's messages (errors only, at this log level) go to a file: any of them,
        // whatever its exit status, means the video is not to be trusted.
        if (!createTemporaryFile("velmorashine-capture-", ".log", log)) return false;
        int logFd = open(log.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (logFd < 0) {
            say("cannot open %s: %s", log.c_str(), std::strerror(errno));
            return false;
        }

        if (!createPartialFile(o.file, partial)) {
            close(logFd);
            return false;
        }
        // Every name is given to ffmpeg as a plain file ("file:"), never read as a
        // protocol (pipe:1.mkv) or an option (-y.mp4). -xerror turns every error into a
        // failed exit, including the last write of the file (without it ffmpeg exits 0
        // when the disk fills while it writes the mp4 index).
        std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
        const char* inputFormat = run.format == FrameFormat::yuv420 ? "yuv420p" : "rgb24";
        std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error",
                                         "-nostdin", "-xerror", "-y", "-f", "rawvideo",
                                         "-pix_fmt", inputFormat, "-s", size, "-framerate",
                                         std::to_string(o.fps), "-i", "pipe:0", "-i",
                                         "file:" + wav, "-map", "0:v", "-map", "1:a"};
        args.insert(args.end(), codec.begin(), codec.end());
        // Fewer threads where memory is short: x264 takes ffmpeg's -threads, SVT-AV1 its
        // own count of processors (it ignores -threads).
        if (run.encoderThreads > 0 && run.encoder == Encoder::svtav1) {
            args.insert(args.end(), {"-svtav1-params", "lp=" + std::to_string(run.encoderThreads)});
        } else if (run.encoderThreads > 0) {
            args.insert(args.end(), {"-threads", std::to_string(run.encoderThreads)});
        }
        // ffmpeg's own conversion of RGB frames with the workers' scaler flags.
        args.insert(args.end(), {"-sws_flags", yuvScalerFlags, "-f", container, "file:" + partial});

        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            say("pipe: %s", std::strerror(errno));
            close(logFd);
            return false;
        }
        fcntl(fds[1], F_SETPIPE_SZ, pipeBytes);
        // A pipe larger than asked for (not ours to size) could hold more frames.
        splice = splice && fcntl(fds[1], F_GETPIPE_SZ) <= pipeBytes;
        // SVT-AV1 writes its banner to standard error whatever ffmpeg's log level;
        // at its own level 1 only its errors.
        setenv("SVT_LOG", "1", 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
        // Killed outright on an interrupt: its partial file is removed anyway.
        bool spawned = spawnChild(args, &actions, SIGKILL, child);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        close(logFd);
        if (!spawned) {
            close(fds[1]);
            child = 0;
            return false;
        }
        toEncoder = fds[1];
        return true;
    };

    int64_t written = 0;
    bool ok = drawFrames(
        o, run,
        [&](int64_t, int, const uint8_t* rgb, size_t size) {
            if (!spliceAll(toEncoder, rgb, size, splice)) {
                say("ffmpeg stopped reading after %" PRId64 " frames", written);
                return false;
            }
            written++;
            return true;
        },
        startEncoder);
    if (child == 0) return giveUp();
    close(toEncoder);
    int status = 0;
    if (!reapChild(child, status)) {
        say("waiting for ffmpeg: %s", std::strerror(errno));
        return giveUp();
    }
    std::string errors = firstLines(log, 5);
    if (!errors.empty()) {
        std::fputs(errors.c_str(), stderr);
        ok = false;
    }
    if (ok && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        if (WIFSIGNALED(status)) {
            say("ffmpeg was killed by signal %d", WTERMSIG(status));
        } else {
            say("ffmpeg failed (status %d)", WEXITSTATUS(status));
        }
        ok = false;
    }
    struct stat st;
    if (ok && (stat(partial.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)) {
        say("ffmpeg reported success but left no file");
        ok = false;
    }
    if (ok && !commitFile(partial, o.file)) {
        say("cannot rename %s to %s: %s", partial.c_str(), o.file.c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok) return giveUp();
    removeFile(wav);
    removeFile(log);
    std::fprintf(stderr, "%s: %s: %" PRId64 " frames at %d frames/s (%.3f s) with sound\n",
                 toolName, o.file.c_str(), count, o.fps, (double)count / o.fps);
    return 0;
}

