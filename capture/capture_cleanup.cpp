// The cleanup registry and the interrupt handlers.
//
// The registry is fixed arrays of atomic slots, so that the handler can read it at any
// moment without a lock: a file slot holds a heap copy of the name (null when free), a
// child slot its pid (0 when free). Whoever exchanges a slot's value for null or 0 owns
// it: the handler, cleanUpNow or the forgetting call, never two of them. The handler
// never frees a name (the process ends right after), so a name another thread is
// comparing stays readable.
#include "capture/capture_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "capture/capture_log.h"
#include "capture/capture_options.h"

extern char** environ;

namespace {

constexpr int fileSlots = 256;
// Every worker --jobs allows, the checkpoint pass and the encoder.
constexpr int childSlots = maxJobs + 2;
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A registered file: its name and a descriptor holding a lock on it for as long as this
// run has it (-1: none), which tells a later run that the file is still in use.
struct FileSlot {
    std::atomic<char*> name{nullptr};
    std::atomic<int> fd{-1};
};

struct ChildSlot {
    std::atomic<pid_t> pid{0};
    std::atomic<int> stopSignal{SIGTERM};
};

FileSlot files[fileSlots];
// The output directory this run created (null: none): removed after the files, when
// nothing is left in it.
std::atomic<char*> madeDirectory{nullptr};
ChildSlot children[childSlots];
std::atomic<int> handling{0};
volatile sig_atomic_t stderrIsTerminal = 0;
// A copy of standard error for the handler's message, which must reach the user even
// while the tool has pointed descriptor 2 elsewhere (SDL's chatter into /dev/null).
volatile sig_atomic_t messageFd = STDERR_FILENO;
// Which of handledSignals were ignored when the capture started (nohup, a script's
// background job): its children keep them ignored.
bool ignoredAtStart[sizeof handledSignals / sizeof handledSignals[0]] = {};

static_assert(std::atomic<char*>::is_always_lock_free, "the handler needs lock-free slots");
static_assert(std::atomic<pid_t>::is_always_lock_free, "the handler needs lock-free slots");

// Holds the handled signals off in this thread; the returned mask restores them.
sigset_t holdInterrupts() {
    sigset_t set, old;
    sigemptyset(&set);
    for (int s : handledSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    return old;
}

void releaseInterrupts(const sigset_t& old) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void sleepMs(long ms) {
    timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Stops every registered child and reaps it; async-signal-safe.
void stopAndReapChildren() {
    pid_t pids[childSlots];
    int n = 0;
    for (ChildSlot& c : children) {
        int stop = c.stopSignal.load();
        pid_t pid = c.pid.exchange(0);
        if (pid <= 0) continue;
        kill(pid, stop);
        pids[n++] = pid;
    }
    // 5 s for children to finish their own cleanup, then SIGKILL.
    for (int round = 0; n > 0; round++) {
        int left = 0;
        for (int i = 0; i < n; i++) {
            int status = 0;
            pid_t r = waitpid(pids[i], &status, WNOHANG);
            if (r == 0) pids[left++] = pids[i];  // still running
        }
        n = left;
        if (n == 0) break;
        if (round == 500) {
            for (int i = 0; i < n; i++) kill(pids[i], SIGKILL);
        }
        sleepMs(10);
    }
}

// Removes every registered file, then the directory the run made if it is empty (the
// finished frames of a sequence keep it); async-signal-safe unless freeNames.
void removeFiles(bool freeNames) {
    for (FileSlot& slot : files) {
        char* name = slot.name.exchange(nullptr);
        if (name == nullptr) continue;
        unlink(name);
        int fd = slot.fd.exchange(-1);
        if (fd >= 0) close(fd);
        if (freeNames) std::free(name);
    }
    char* dir = madeDirectory.exchange(nullptr);
    if (dir == nullptr) return;
    rmdir(dir);
    if (freeNames) std::free(dir);
}

void writeStderr(const char* s) {
    size_t left = std::strlen(s);
    while (left > 0) {
        ssize_t n = write(messageFd, s, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        s += n;
        left -= (size_t)n;
    }
}

void onInterrupt(int sig) {
    if (handling.exchange(1) != 0) {
        // Another thread is cleaning up and will end the process.
        for (;;) pause();
    }
    // Children first: the encoder must not write into a file after it is removed.
    stopAndReapChildren();
    removeFiles(false);
    // A progress line on a terminal has no newline yet.
    writeStderr(stderrIsTerminal ? "\n" : "");
    writeStderr(toolName);
    writeStderr(": interrupted\n");
    // End by the signal itself: the parent sees a death by SIGINT (a shell stops its
    // script) and the status 128 + signal.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    _exit(128 + sig);
}

bool addFile(const std::string& path, int lockFd = -1) {
    char* name = strdup(path.c_str());
    if (name == nullptr) {
        say("out of memory registering %s", path.c_str());
        return false;
    }
    for (FileSlot& slot : files) {
        char* expected = nullptr;
        if (slot.name.compare_exchange_strong(expected, name)) {
            slot.fd.store(lockFd);
            return true;
        }
    }
    std::free(name);
    say("too many files to clean up at once (%d)", fileSlots);
    return false;
}

}  // namespace

void installInterruptHandlers() {
    stderrIsTerminal = isatty(STDERR_FILENO) != 0;
    int copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    if (copy >= 0) messageFd = copy;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int s : handledSignals) sigaddset(&action.sa_mask, s);
    for (size_t i = 0; i < sizeof handledSignals / sizeof handledSignals[0]; i++) {
        struct sigaction old;
        ignoredAtStart[i] =
            sigaction(handledSignals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
        if (!ignoredAtStart[i]) sigaction(handledSignals[i], &action, nullptr);
    }
}

bool removeOnInterrupt(const std::string& path) {
    return addFile(path);
}

void keepFile(const std::string& path) {
    for (FileSlot& slot : files) {
        char* name = slot.name.load();
        if (name == nullptr || path != name) continue;
        int fd = slot.fd.load();
        if (slot.name.compare_exchange_strong(name, nullptr)) {
            std::free(name);
            slot.fd.store(-1);
            if (fd >= 0) close(fd);
        }
        return;
    }
}

void removeFile(const std::string& path) {
    unlink(path.c_str());
    keepFile(path);
}

bool commitFile(const std::string& partial, const std::string& final) {
    sigset_t old = holdInterrupts();
    bool ok = std::rename(partial.c_str(), final.c_str()) == 0;
    int error = errno;
    if (ok) keepFile(partial);
    releaseInterrupts(old);
    errno = error;
    return ok;
}

bool createDirectory(const std::string& dir) {
    char* name = strdup(dir.c_str());
    if (name == nullptr) {
        errno = ENOMEM;
        return false;
    }
    sigset_t old = holdInterrupts();
    bool made = mkdir(name, 0755) == 0;
    int error = errno;
    if (made) std::free(madeDirectory.exchange(name));
    releaseInterrupts(old);
    if (!made) std::free(name);
    errno = error;
    return made;
}

void keepDirectory() {
    std::free(madeDirectory.exchange(nullptr));
}

bool createFileIn(const std::string& dir, const char* prefix, const char* suffix, mode_t mode,
                  std::string& path) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    sigset_t old = holdInterrupts();
    int fd = -1, error = EEXIST;
    std::string name;
    for (int attempt = 0; fd < 0 && error == EEXIST && attempt < 100; attempt++) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random) {
            uint64_t mix = (uint64_t)getpid() * 0x9E3779B97F4A7C15ull ^ (uint64_t)clock();
            for (unsigned char& r : random) r = (unsigned char)((mix >>= 7) + (uint64_t)attempt);
        }
        name = dir + "/" + prefix + std::to_string(getpid()) + "-";
        for (unsigned char r : random) name += letters[r % (sizeof letters - 1)];
        name += suffix;
        fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        error = errno;
    }
    // The lock lasts as long as this process (and the children forked from it) lives.
    if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
    bool ok = fd >= 0 && addFile(name, fd);
    if (fd >= 0 && !ok) {
        close(fd);
        unlink(name.c_str());
    }
    releaseInterrupts(old);
    if (fd < 0) {
        say("cannot create a file in %s: %s", dir.c_str(), std::strerror(error));
        return false;
    }
    if (ok) path = name;
    return ok;
}

bool stopOnInterrupt(pid_t pid, int stopSignal) {
    for (ChildSlot& c : children) {
        if (c.pid.load() != 0) continue;
        c.stopSignal.store(stopSignal);
        pid_t expected = 0;
        if (c.pid.compare_exchange_strong(expected, pid)) return true;
    }
    say("too many child processes to look after (%d)", childSlots);
    return false;
}

bool reapChild(pid_t pid, int& status) {
    // Wait without reaping, so that the pid cannot be reused while it is registered.
    siginfo_t info;
    while (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) return false;
    }
    for (ChildSlot& c : children) {
        pid_t expected = pid;
        if (c.pid.compare_exchange_strong(expected, 0)) break;
    }
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

namespace {

// In a child just forked: the handled signals as the capture was started with them
// (ignored ones stay ignored, the rest default), set while they are still held off.
void restoreStartDispositions() {
    for (size_t i = 0; i < sizeof handledSignals / sizeof handledSignals[0]; i++) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = ignoredAtStart[i] ? SIG_IGN : SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(handledSignals[i], &action, nullptr);
    }
}

}  // namespace

bool spawnChild(const std::vector<std::string>& args,
                const std::vector<std::pair<int, int>>& dups, int stopSignal, pid_t& pid) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child reports a failed exec through this pipe; it closes at a successful one.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        say("cannot start %s: %s", argv[0], std::strerror(errno));
        return false;
    }
    sigset_t old = holdInterrupts();
    pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec. Killed with the capture, even by
        // SIGKILL, which no handler sees.
        close(report[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int error = 0;
        if (getppid() != parent) _exit(127);
        for (const auto& d : dups) {
            if (dup2(d.first, d.second) < 0) error = errno;
        }
        restoreStartDispositions();
        sigprocmask(SIG_SETMASK, &old, nullptr);
        if (error == 0) {
            execv(argv[0], argv.data());
            error = errno;
        }
        while (write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        _exit(127);
    }
    int error = pid < 0 ? errno : 0;
    close(report[1]);
    bool ok = pid > 0 && stopOnInterrupt(pid, stopSignal);
    if (pid > 0) {
        int childError = 0;
        ssize_t n;
        while ((n = read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
        }
        if (n == (ssize_t)sizeof childError) error = childError;
        if (error != 0 || !ok) {
            if (ok) {
                int status = 0;
                reapChild(pid, status);
            } else {
                kill(pid, SIGKILL);
                int status = 0;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }
            ok = false;
        }
    }
    close(report[0]);
    releaseInterrupts(old);
    if (error != 0) say("cannot start %s: %s", argv[0], std::strerror(error));
    return ok;
}

pid_t forkChild(int stopSignal) {
    sigset_t old = holdInterrupts();
    pid_t pid = fork();
    int error = errno;
    if (pid == 0) {
        forgetInheritedCleanup();
        // Never the capture's handler: an interrupt meant for the capture must not make a
        // child report it (or clean up) in its place.
        restoreStartDispositions();
    } else if (pid > 0 && !stopOnInterrupt(pid, stopSignal)) {
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        error = EAGAIN;
    }
    releaseInterrupts(old);
    errno = error;
    return pid;
}

void cleanUpNow() {
    sigset_t old = holdInterrupts();
    stopAndReapChildren();
    removeFiles(true);
    releaseInterrupts(old);
}

void forgetInheritedCleanup() {
    // The lock descriptors stay open: the parent's files are in use while the child lives.
    for (FileSlot& slot : files) {
        std::free(slot.name.exchange(nullptr));
        slot.fd.store(-1);
    }
    std::free(madeDirectory.exchange(nullptr));
    for (ChildSlot& c : children) c.pid.store(0);
    handling.store(0);
}
