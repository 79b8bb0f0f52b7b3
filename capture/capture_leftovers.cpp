// The files of runs that were killed, found and removed.
#include "capture/capture_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "capture/capture_log.h"

namespace {

// Digits from s[at] to the first non-digit; false when there are none or too many.
bool digitsAt(const std::string& s, size_t& at, long& value) {
    size_t start = at;
    value = 0;
    // Ten digits at most are taken, which bounds value; with an eleventh the loop stops on a
    // digit, so the return below gives false.
    while (at < s.size() && s[at] >= '0' && s[at] <= '9' && at - start < 10) {
        value = value * 10 + (s[at] - '0');
        at++;
    }
    return at > start && (at >= s.size() || s[at] < '0' || s[at] > '9');
}

// A string shorter than the prefix compares unequal, so callers need no length check first.
bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// "PID-XXXXXX" and then exactly suffix, from at.
bool pidAndRandom(const std::string& s, size_t at, const char* suffix, long& pid) {
    // digitsAt moves at past the number: in "412-aB3xY9.part" it stops on the dash, and the six
    // characters after it must be letters or digits.
    if (!digitsAt(s, at, pid) || at >= s.size() || s[at] != '-') return false;
    at++;
    for (int i = 0; i < 6; i++, at++) {
        if (at >= s.size() || !std::isalnum((unsigned char)s[at])) return false;
    }
    // Comparing to the end of the string rejects a name with anything after the suffix.
    return s.compare(at, std::string::npos, suffix) == 0;
}

// True when the process is provably gone in this pid namespace (a process of another
// user answers EPERM: alive).
bool processGone(long pid) {
    // Signal 0 delivers nothing and only asks whether the process exists. The pid > 0 test comes
    // first because kill takes 0 and negative numbers as process groups.
    return pid > 0 && pid != (long)getpid() && kill((pid_t)pid, 0) != 0 && errno == ESRCH;
}

// Removes dir/name when it is a regular file of this user that nobody holds locked.
bool removeIfUnused(const std::string& path) {
    struct stat st;
    // lstat looks at a symbolic link itself, so a link fails S_ISREG and its target is left alone.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        return false;
    }
    // The path may have changed since lstat: O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a
    // FIFO from blocking the open.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // LOCK_NB makes a file locked elsewhere fail at once instead of waiting. The lock is kept
    // until close, after the unlink.
    bool unused = flock(fd, LOCK_EX | LOCK_NB) == 0;
    bool removed = unused && unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

}  // namespace

bool leftoverName(const std::string& name, long& pid) {
    // This longer prefix has to be tested before ".velmorashine-", which matches the same names
    // and would then reject them for lacking a number there.
    if (startsWith(name, ".velmorashine-capture-probe-")) {
        size_t at = std::strlen(".velmorashine-capture-probe-");
        return digitsAt(name, at, pid) && at == name.size();
    }
    if (startsWith(name, ".velmorashine-")) {
        return pidAndRandom(name, std::strlen(".velmorashine-"), ".part", pid);
    }
    if (startsWith(name, "velmorashine-capture-")) {
        size_t at = std::strlen("velmorashine-capture-");
        return pidAndRandom(name, at, ".wav", pid) || pidAndRandom(name, at, ".log", pid);
    }
    return false;
}

void removeLeftovers(const std::vector<std::string>& dirs) {
    std::vector<std::string> removed;
    std::vector<long> pids;
    std::vector<std::string> seen;
    for (const std::string& dir : dirs) {
        if (std::find(seen.begin(), seen.end(), dir) != seen.end()) continue;
        seen.push_back(dir);
        DIR* d = opendir(dir.c_str());
        if (d == nullptr) continue;
        while (dirent* e = readdir(d)) {
            long pid = 0;
            std::string name = e->d_name;
            // The name is parsed first, since processGone needs the pid it yields.
            if (!leftoverName(name, pid) || !processGone(pid)) continue;
            std::string path = dir == "/" ? "/" + name : dir + "/" + name;
            if (!removeIfUnused(path)) continue;
            removed.push_back(path);
            // One run can leave several files, so its pid is listed once.
            if (std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
        }
        closedir(d);
    }
    if (removed.empty()) return;
    std::string processes;
    for (long pid : pids) processes += (processes.empty() ? "" : ", ") + std::to_string(pid);
    std::string names;
    constexpr size_t named = 4;
    for (size_t i = 0; i < removed.size() && i < named; i++) {
        names += (i == 0 ? "" : ", ") + removed[i];
    }
    // With six files removed, four are named and " and 2 more" follows.
    if (removed.size() > named) names += " and " + std::to_string(removed.size() - named) + " more";
    say("removed %zu file%s left by a run that was killed (process%s %s, gone): %s",
        removed.size(), removed.size() == 1 ? "" : "s", pids.size() == 1 ? "" : "es",
        processes.c_str(), names.c_str());
}
