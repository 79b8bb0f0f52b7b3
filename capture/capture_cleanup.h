// What an interrupted or failed capture leaves behind: nothing. A registry of the files
// to remove (partial outputs, temporary files) and the child processes to stop and reap
// (the encoder, workers), and the handlers of SIGINT, SIGTERM and SIGHUP that use it.
//
// On one of those signals the handler, wherever the program is, stops every registered
// child with its stop signal and reaps it (a child that ignores SIGTERM gets SIGKILL
// after 5 s), removes every registered file, prints "velmorashine-capture: interrupted"
// and ends the process by the same signal, so the caller sees the status a shell expects
// (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP). The handler uses only
// async-signal-safe calls and may run on any thread.
//
// Register and forget from one thread (the main one). A file is registered before it is
// created and forgotten only once it is complete under its final name (see commitFile);
// a child is registered right after it is started and forgotten by reapChild.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// Installs the handlers (each signal that is not ignored: under nohup, SIGHUP stays
// ignored, and so it does in every child). Call once, before registering anything.
void installInterruptHandlers();

// Registers path for removal on an interrupt or by cleanUpNow. False (after a message)
// only when the registry is full.
bool removeOnInterrupt(const std::string& path);
// Forgets path without touching the file (it is now a finished output).
void keepFile(const std::string& path);
// Removes path now and forgets it.
void removeFile(const std::string& path);
// Renames a finished partial file to its final name with the interrupt handlers held
// off, then forgets the partial name: an interrupt leaves either the partial file
// removed or the complete file in place, never half of each. False (errno set) when the
// rename fails; the partial file is then still registered.
bool commitFile(const std::string& partial, const std::string& final);
// Creates the directory dir (mode 0755, less the umask) with the interrupt handlers held
// off, so that an interrupt or cleanUpNow finds it registered:
// they remove it after the files, when it is empty. False (errno set, nothing
// registered) when mkdir fails.
bool createDirectory(const std::string& dir);
// Forgets the directory createDirectory made (the run finished): it stays.
void keepDirectory();
// Creates a new empty file dir/prefixPID-XXXXXXsuffix (this process's id, six random
// letters and digits like mkstemp's, with mode as open(2) takes it), registered for
// removal before it exists and locked (flock) until it is removed or kept, so that a
// later run can tell a file a killed run left (capture_leftovers) from one in use; path
// receives its name. False after a message. (capture_files makes the temporary and
// partial files with it.)
bool createFileIn(const std::string& dir, const char* prefix, const char* suffix, mode_t mode,
                  std::string& path);
// Registers a started child: an interrupt sends it stopSignal (SIGKILL for the encoder,
// whose output is discarded anyway; SIGTERM for a worker that cleans up after itself)
// and reaps it. False (after a message) only when the registry is full.
bool stopOnInterrupt(pid_t pid, int stopSignal);
// Waits for a registered child to end (retrying on EINTR), forgets it, reaps it and
// stores its wait status. The child is forgotten only once it has ended, so an interrupt
// while waiting still stops it. False when waitpid fails (errno set).
bool reapChild(pid_t pid, int& status);

// Starts args[0] (a path) with args, each descriptor pair (from, to) duplicated onto to,
// the signal mask of the capture and the dispositions it was started with, registered
// with stopSignal before an interrupt can miss it. The child is killed when the capture
// dies, however it dies (PR_SET_PDEATHSIG). False after a message (also when the program
// cannot be run).
bool spawnChild(const std::vector<std::string>& args,
                const std::vector<std::pair<int, int>>& dups, int stopSignal, pid_t& pid);
// fork() with the child registered (stopSignal) in the parent before an interrupt can
// miss it; in the child the parent's registry is forgotten (forgetInheritedCleanup) and
// the handled signals are as the capture was started with them, no handler of its own.
// Returns as fork does: the child's pid, 0 in the child, -1 (errno set) on failure.
pid_t forkChild(int stopSignal);

// For the failure paths of a run: stops and reaps every registered child and removes
// every registered file, as an interrupt does, but returns.
void cleanUpNow();
// In a child just forked from the capture: forgets what the parent registered (the
// parent removes its own files and stops its own children).
void forgetInheritedCleanup();
