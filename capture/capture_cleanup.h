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

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Installs the handlers (each signal that is not ignored: under nohup, SIGHUP stays
// ignored). Call once, before registering anything.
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
// Creates a new empty file dir/prefixXXXXXXsuffix (six random letters and digits, like
// mkstemp, with mode as open(2) takes it), registered for removal before it exists; path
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

// Starts args[0] (a path) with args, the file actions given (or none) and the signal
// mask and dispositions of a fresh process, registered with stopSignal before an
// interrupt can miss it. False after a message.
bool spawnChild(const std::vector<std::string>& args, const posix_spawn_file_actions_t* actions,
                int stopSignal, pid_t& pid);
// fork() with the child registered (stopSignal) in the parent before an interrupt can
// miss it, and the parent's registry forgotten in the child (forgetInheritedCleanup).
// Returns as fork does: the child's pid, 0 in the child, -1 (errno set) on failure.
pid_t forkChild(int stopSignal);

// For the failure paths of a run: stops and reaps every registered child and removes
// every registered file, as an interrupt does, but returns.
void cleanUpNow();
// In a child just forked from the capture: forgets what the parent registered (the
// parent removes its own files and stops its own children), keeping the handlers for
// what the child registers itself.
void forgetInheritedCleanup();
