// The capture's cleanup registry, what it removes of killed runs, and its choice of
// workers by memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture/capture_options.h"
#include "capture/capture_cleanup.h"
#include "capture/capture_leftovers.h"
#include "capture/capture_memory.h"

namespace {

constexpr size_t MB = 1u << 20;
constexpr size_t GB = 1u << 30;

// Every worker --jobs accepts, the checkpoint pass and the encoder are registered at
// once, and cleanUpNow stops and reaps them all.
TEST(CaptureCleanup, RegistersAsManyChildrenAsTheLargestRun) {
    // Whatever fails, no child is left waiting.
    struct Reaper {
        ~Reaper() { cleanUpNow(); }
    } reaper;
    std::vector<pid_t> pids;
    for (int i = 0; i < maxJobs + 2; i++) {
        pid_t pid = forkChild(SIGTERM);
        if (pid == 0) {
            pause();
            _exit(0);
        }
        ASSERT_GT(pid, 0) << "child " << i + 1 << " was not registered";
        pids.push_back(pid);
    }
    cleanUpNow();
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), -1) << pid << " was not reaped";
    }
}

struct MemoryCase {
    const char* what;
    int width, height;
    Encoder encoder;
    int wanted;
    size_t available;
    int autoThreads;
};

RunNeeds needsOf(const MemoryCase& c) {
    RunNeeds n;
    n.width = c.width;
    n.height = c.height;
    n.ringBytes = 30 * MB;
    n.encoder = c.encoder;
    return n;
}

// Whatever is asked, the run chosen fits in three quarters of what is available, uses
// as many workers as fit (up to those wanted) and slows the encoder only when not even
// two workers would fit beside it.
TEST(CaptureMemory, ChosenRunsFitAndUseWhatFits) {
    const MemoryCase cases[] = {
        {"small frames, plenty", 640, 480, Encoder::x264, 15, 20 * GB, 22},
        {"small frames, a thousand workers", 640, 480, Encoder::none, 1024, 20 * GB, 22},
        {"2880x2160 video", 2880, 2160, Encoder::x264, 15, 20 * GB, 22},
        {"2880x2160 video, little memory", 2880, 2160, Encoder::x264, 15, 3 * GB, 22},
        {"8192x6144 stills", 8192, 6144, Encoder::none, 15, 20 * GB, 22},
        {"8192x6144 video", 8192, 6144, Encoder::x264, 15, 20 * GB, 22},
        {"8192x6144 video, one process", 8192, 6144, Encoder::x264, 1, 20 * GB, 22},
        {"2880x2160 webm", 2880, 2160, Encoder::svtav1, 15, 20 * GB, 22},
        {"8192x6144 webm", 8192, 6144, Encoder::svtav1, 15, 20 * GB, 22},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunNeeds needs = needsOf(c);
        WorkerChoice w = chooseWorkers(needs, c.wanted, c.available, c.autoThreads);
        EXPECT_TRUE(w.fits);
        EXPECT_GE(w.workers, 1);
        EXPECT_LE(w.workers, c.wanted);
        EXPECT_LE(w.plannedBytes, c.available / 4 * 3);
        if (w.workers > 1 && w.workers < c.wanted) {
            WorkerChoice more = chooseWorkers(needs, w.workers + 1, c.available, c.autoThreads);
            EXPECT_EQ(more.workers, w.workers) << "one more worker would have fitted";
        }
        if (w.encoderThreads > 0) {
            EXPECT_LT(w.encoderThreads, c.autoThreads);
            EXPECT_NE(c.encoder, Encoder::none);
        }
    }
}

// A choice on 15 CPUs (x264's own choice: 22 threads).
WorkerChoice choose(int width, int height, Encoder encoder, int wanted, size_t available) {
    return chooseWorkers(needsOf({"", width, height, encoder, wanted, available, 22}), wanted,
                         available, 22);
}

TEST(CaptureMemory, FiguresAtEachSize) {
    // Plenty of memory: the CPUs decide at 640x480, the encoder keeps its threads.
    WorkerChoice small = choose(640, 480, Encoder::x264, 15, 20 * GB);
    EXPECT_EQ(small.workers, 15);
    EXPECT_EQ(small.encoderThreads, 0);
    // A thousand workers at 640x480 are held to what three quarters of 20 GB hold.
    WorkerChoice many = choose(640, 480, Encoder::none, 1024, 20 * GB);
    EXPECT_LT(many.workers, 120);
    EXPECT_GT(many.workers, 60);
    // At 8192x6144 x264 with its own 22 threads alone would take more than the budget.
    EXPECT_GT(encoderBytes(Encoder::x264, 8192, 6144, 22, false), 15 * GB);
    WorkerChoice huge = choose(8192, 6144, Encoder::x264, 15, 20 * GB);
    EXPECT_GT(huge.encoderThreads, 0);
    EXPECT_GE(huge.workers, 2);
    // With 7 GB not even one x264 thread and one renderer fit in three quarters, but
    // they fit in all of it (measured: 5.8 GB); with 5 GB they do not.
    WorkerChoice tight = choose(8192, 6144, Encoder::x264, 15, 7 * GB);
    EXPECT_EQ(tight.workers, 1);
    EXPECT_EQ(tight.encoderThreads, 1);
    EXPECT_TRUE(tight.fits);
    EXPECT_FALSE(choose(8192, 6144, Encoder::x264, 15, 5 * GB).fits);
    // Nothing known about memory: the workers asked for.
    EXPECT_EQ(choose(8192, 6144, Encoder::x264, 15, 0).workers, 15);
}

TEST(CaptureMemory, AvailableMemoryCanBeGiven) {
    unsetenv("VELMORA_CAPTURE_MEMORY");
    size_t machine = availableMemory();
    EXPECT_GT(machine, 0u);
    // Anything but a size leaves the machine's figure.
    const struct {
        const char* given;
        size_t bytes;
    } cases[] = {{"1500M", 1500 * MB}, {"3G", 3 * GB}, {"4096", 4096}, {"64k", 64 * 1024},
                 {"lots", machine},    {"-1G", machine}, {"2T", machine}, {"", machine}};
    for (const auto& c : cases) {
        setenv("VELMORA_CAPTURE_MEMORY", c.given, 1);
        size_t got = availableMemory();
        // The machine's figure moves a little between readings.
        if (c.bytes == machine) {
            EXPECT_NEAR((double)got, (double)machine, 512.0 * MB) << c.given;
        } else {
            EXPECT_EQ(got, c.bytes) << c.given;
        }
    }
    unsetenv("VELMORA_CAPTURE_MEMORY");
}

// A pid that was just in use and is gone now.
pid_t deadPid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

// The names of the capture's temporary and partial files, and names that only look like
// them: a user's own files are never taken for a run's.
TEST(CaptureLeftovers, KnowsItsOwnNames) {
    struct Case {
        const char* name;
        bool ours;
        long pid;
    };
    const Case cases[] = {
        {"velmorashine-capture-1234-aB3dE9.wav", true, 1234},
        {"velmorashine-capture-1234-aB3dE9.log", true, 1234},
        {".velmorashine-77-zzzzzz.part", true, 77},
        {".velmorashine-capture-probe-4321", true, 4321},
        {"velmorashine-capture-1234-aB3dE9.mp4", false, 0},
        {"velmorashine-capture-1234-aB3dE.wav", false, 0},   // five random characters
        {"velmorashine-capture-1234-aB3dE99.wav", false, 0}, // seven
        {"velmorashine-capture-aB3dE9.wav", false, 0},       // no pid (an older run's)
        {"velmorashine-capture-12x4-aB3dE9.wav", false, 0},
        {".velmorashine-77-zzzzzz.part~", false, 0},
        {".velmorashine-capture-probe-", false, 0},
        {".velmorashine-capture-probe-12.bak", false, 0},
        {"velmorashine-capture-1234-aB3d-9.log", false, 0},
        {"my-velmorashine-capture-1234-aB3dE9.wav", false, 0},
    };
    for (const Case& c : cases) {
        long pid = 0;
        EXPECT_EQ(leftoverName(c.name, pid), c.ours) << c.name;
        if (c.ours) {
            EXPECT_EQ(pid, c.pid) << c.name;
        }
    }
}

// Only files of a process that is gone, that nobody holds locked, that are regular files
// of this user, are removed.
TEST(CaptureLeftovers, RemovesOnlyWhatADeadRunLeft) {
    char dirTemplate[] = "/tmp/velmora-leftovers-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    std::string dir = dirTemplate;
    std::string gone = std::to_string(deadPid());
    std::string alive = std::to_string(getpid());
    auto make = [&](const std::string& name) {
        int fd = open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        EXPECT_GE(fd, 0) << name;
        return fd;
    };
    struct Case {
        std::string name;
        bool removed;
    };
    std::vector<Case> cases = {
        {"velmorashine-capture-" + gone + "-aaaaaa.wav", true},
        {"velmorashine-capture-" + gone + "-bbbbbb.log", true},
        {".velmorashine-" + gone + "-cccccc.part", true},
        {".velmorashine-capture-probe-" + gone, true},
        {"velmorashine-capture-" + alive + "-dddddd.wav", false},  // this process lives
        {"velmorashine-capture-" + gone + "-eeeeee.wav", false},   // still locked
        {"velmorashine-capture-" + gone + "-ffffff.log", false},   // another user's
        {"velmorashine-capture-" + gone + "-gggggg.wav", false},   // a link
        {"velmorashine-capture-notes.txt", false},
    };
    std::vector<int> open;
    for (const Case& c : cases) {
        if (c.name.find("-gggggg") != std::string::npos) {
            ASSERT_EQ(symlink("/etc/hostname", (dir + "/" + c.name).c_str()), 0);
            continue;
        }
        int fd = make(c.name);
        if (c.name.find("-eeeeee") != std::string::npos) {
            // Held as a live run holds it; removeLeftovers's own open file cannot lock it.
            ASSERT_EQ(flock(fd, LOCK_EX), 0);
            open.push_back(fd);
            continue;
        }
        if (c.name.find("-ffffff") != std::string::npos && geteuid() == 0) {
            ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        }
        close(fd);
    }
    removeLeftovers({dir});
    for (const Case& c : cases) {
        struct stat st;
        bool there = lstat((dir + "/" + c.name).c_str(), &st) == 0;
        if (c.name.find("-ffffff") != std::string::npos && geteuid() != 0) continue;
        EXPECT_EQ(!there, c.removed) << c.name;
    }
    for (int fd : open) close(fd);
    for (const Case& c : cases) unlink((dir + "/" + c.name).c_str());
    rmdir(dir.c_str());
}

}  // namespace
