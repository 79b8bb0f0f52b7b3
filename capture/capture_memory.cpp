// The memory of a run's processes and how many workers fit.
//
// The figures are proportional set sizes (a shared page counted once), measured with
// bench/bench_capture_memory.sh and rounded up: a process that draws is the show's
// start-up and Mesa and some 24 bytes a pixel (the RGBA and depth buffers, the frame
// read back and converted); an encoder's frames in flight grow with its threads, and
// ffmpeg queues eight frames from the pipe besides. The measurements:
// docs/benchmarks.md, "What chose the capture's settings".
#include "capture/capture_memory.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t MB = 1u << 20;

size_t pixels(int width, int height) {
    return (size_t)width * (size_t)height;
}

// A number of bytes with an optional K, M or G; 0 when it is not one.
size_t parseBytes(const char* s) {
    if (s == nullptr || !(*s >= '0' && *s <= '9')) return 0;
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s, &end, 10);
    if (errno != 0) return 0;
    unsigned shift = 0;
    if (*end == 'K' || *end == 'k') shift = 10;
    if (*end == 'M' || *end == 'm') shift = 20;
    if (*end == 'G' || *end == 'g') shift = 30;
    if (shift != 0) end++;
    if (*end != '\0' || v > (SIZE_MAX >> shift)) return 0;
    return (size_t)(v << shift);
}

// The first number in a file ("max" and a missing file give 0).
size_t readNumber(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return 0;
    unsigned long long v = 0;
    bool ok = std::fscanf(f, "%llu", &v) == 1;
    std::fclose(f);
    return ok ? (size_t)v : 0;
}

// A field of a control group's memory.stat ("inactive_file 123"); 0 when missing.
size_t statField(const std::string& path, const char* field) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return 0;
    char name[64];
    unsigned long long v = 0, found = 0;
    while (std::fscanf(f, "%63s %llu", name, &v) == 2) {
        if (std::strcmp(name, field) == 0) found = v;
    }
    std::fclose(f);
    return (size_t)found;
}

// The room under the memory limit of one control group directory; 0 when it has none.
// Its usage counts the page cache of the files its processes touched, of which the
// inactive part is given back at once when memory is wanted: it is left out.
size_t roomIn(const std::string& dir, bool version2) {
    size_t limit = 0, usage = 0;
    if (version2) {
        limit = readNumber(dir + "/memory.max");
        usage = readNumber(dir + "/memory.current");
        usage -= std::min(usage, statField(dir + "/memory.stat", "inactive_file"));
    } else {
        limit = readNumber(dir + "/memory.limit_in_bytes");
        usage = readNumber(dir + "/memory.usage_in_bytes");
        usage -= std::min(usage, statField(dir + "/memory.stat", "total_inactive_file"));
    }
    // Version 1 says "no limit" with a number near 2^63.
    if (limit == 0 || limit >= ((size_t)1 << 62)) return 0;
    return limit > usage ? limit - usage : 1;
}

// The room under the memory limits of this process's control group and every group
// above it (a limit on any of them holds): the smallest; 0 when none has a limit.
size_t controlGroupRoom() {
    FILE* f = std::fopen("/proc/self/cgroup", "r");
    if (f == nullptr) return 0;
    char line[4096];
    size_t room = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        size_t first = l.find(':'), second = l.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        std::string controllers = l.substr(first + 1, second - first - 1);
        std::string path = l.substr(second + 1);
        bool version2 = l.compare(0, 3, "0::") == 0;
        if (!version2 && ("," + controllers + ",").find(",memory,") == std::string::npos) {
            continue;
        }
        std::string base = version2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory";
        for (;;) {
            size_t left = roomIn(base + (path == "/" ? "" : path), version2);
            if (left != 0) room = room == 0 ? left : std::min(room, left);
            size_t slash = path.rfind('/');
            if (path.empty() || path == "/" || slash == std::string::npos) break;
            path = slash == 0 ? "/" : path.substr(0, slash);
        }
    }
    std::fclose(f);
    return room;
}

// Processes the kernel's out-of-memory killer has ended since the machine started; -1
// when it does not say.
long outOfMemoryKills() {
    FILE* f = std::fopen("/proc/vmstat", "r");
    if (f == nullptr) return -1;
    char name[64];
    long long v = 0, found = -1;
    while (std::fscanf(f, "%63s %lld", name, &v) == 2) {
        if (std::strcmp(name, "oom_kill") == 0) found = v;
    }
    std::fclose(f);
    return (long)found;
}

long killsAtStart = -1;

}  // namespace

size_t rendererBytes(int width, int height) {
    return 120 * MB + 24 * pixels(width, height);
}

size_t drawingAddressSpace(int width, int height, int rasterizers) {
    return 400 * MB + 24 * pixels(width, height) + (size_t)std::max(0, rasterizers) * 150 * MB;
}

size_t addressSpaceLimit() {
    rlimit as{};
    if (getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return 0;
    return (size_t)as.rlim_cur;
}

int rasterizersWithin(size_t limit, int width, int height, size_t mapped) {
    size_t none = drawingAddressSpace(width, height, 0) + mapped;
    if (none > limit) return -1;
    return (int)std::min<size_t>((limit - none) / (150 * MB), 1024);
}

size_t captureBaseBytes() {
    return 100 * MB;
}

size_t encoderBytes(Encoder encoder, int width, int height, int threads, bool rgbFrames) {
    size_t px = pixels(width, height);
    // ffmpeg's queue of eight frames as they come from the pipe.
    size_t queue = 8 * px * (rgbFrames ? 3 : 2);
    switch (encoder) {
        case Encoder::x264:
            return 100 * MB + px * (60 + 15 * (size_t)std::max(1, threads)) + queue;
        case Encoder::svtav1: {
            // Its own choice of processors, or fewer (lp).
            size_t own = 700 * MB + px * 460;
            if (threads == 0) return own + queue;
            return std::min(own, 150 * MB + px * (70 + 50 * (size_t)threads)) + queue;
        }
        default:
            return 0;
    }
}

int encoderAutoThreads() {
    cpu_set_t set;
    long cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set)
                                                            : sysconf(_SC_NPROCESSORS_ONLN);
    return (int)std::max(1L, cpus * 3 / 2);
}

WorkerChoice chooseWorkers(const RunNeeds& needs, int wanted, size_t available,
                           int autoThreads) {
    WorkerChoice c;
    c.workers = std::max(1, wanted);
    c.workerBytes = rendererBytes(needs.width, needs.height) + needs.ringBytes;
    size_t fixed = captureBaseBytes() + needs.captureBytes;
    size_t renderer = rendererBytes(needs.width, needs.height);
    // Workers hand the encoder yuv420p frames, one process RGB.
    auto encoder = [&](int threads, bool rgbFrames = false) {
        return encoderBytes(needs.encoder, needs.width, needs.height,
                            threads == 0 ? autoThreads : threads, rgbFrames);
    };
    // One process drawing, or a checkpoint pass and n workers; the encoder beside them.
    auto planned = [&](int workers, int threads) {
        size_t drawing = workers <= 1 ? renderer : renderer + (size_t)workers * c.workerBytes;
        return fixed + drawing + encoder(threads, workers <= 1);
    };
    c.encoderBytes = encoder(0, c.workers <= 1);
    if (available == 0) {  // nothing known: the CPUs decide
        c.plannedBytes = planned(c.workers, 0);
        return c;
    }
    c.budgetBytes = available / 4 * 3;
    size_t budget = c.budgetBytes;
    // The most workers that fit beside an encoder with threads threads (0 if not two).
    auto mostWorkers = [&](int threads) {
        size_t base = fixed + renderer + encoder(threads);
        if (base >= budget) return 0;
        size_t n = (budget - base) / c.workerBytes;
        return n < 2 ? 0 : (int)std::min<size_t>(n, (size_t)c.workers);
    };
    // The most encoder threads whose encoder fits in room (0: its own choice fits; 1 when
    // not even one does).
    auto threadsWithin = [&](size_t room, bool rgbFrames) {
        if (needs.encoder == Encoder::none || encoder(0, rgbFrames) <= room) return 0;
        int t = autoThreads - 1;
        while (t > 1 && encoder(t, rgbFrames) > room) t--;
        return std::max(1, t);
    };
    int threads = 0;
    int n = c.workers >= 2 ? mostWorkers(0) : 0;
    if (c.workers >= 2 && n == 0) {
        threads = threadsWithin(budget / 2, false);
        n = mostWorkers(threads);
    }
    if (n < 2) {
        n = 1;
        size_t others = fixed + renderer;
        threads = threadsWithin(budget > others ? budget - others : 0, true);
    }
    c.workers = n;
    c.encoderThreads = threads;
    c.encoderBytes = encoder(threads, n <= 1);
    c.plannedBytes = planned(n, threads);
    c.fits = c.plannedBytes <= available;
    return c;
}

void rememberOutOfMemoryKills() {
    killsAtStart = outOfMemoryKills();
}

const char* likelyOutOfMemory() {
    long now = outOfMemoryKills();
    if (killsAtStart < 0 || now <= killsAtStart) return "";
    return ", likely for want of memory (the kernel's out-of-memory killer has ended "
           "processes since the run began)";
}

const char* addressSpaceNote() {
    static char text[128];
    rlimit as{};
    if (getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return "";
    std::snprintf(text, sizeof text, ", perhaps for want of address space (ulimit -v allows %.1f GB)",
                  (double)as.rlim_cur / (double)(1u << 30));
    return text;
}

size_t availableMemory() {
    size_t given = parseBytes(std::getenv("VELMORA_CAPTURE_MEMORY"));
    if (given != 0) return given;
    size_t available = 0;
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (f != nullptr) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            unsigned long long kb = 0;
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) available = (size_t)kb << 10;
        }
        std::fclose(f);
    }
    size_t room = controlGroupRoom();
    if (room != 0 && (available == 0 || room < available)) available = room;
    return available;
}
