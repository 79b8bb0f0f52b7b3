// What a killed run left behind: a run that dies by SIGKILL (or a crash) cannot remove
// its temporary and partial files. Their names carry the run's process id and the run
// holds a lock on each while it lives (createFileIn), so a later run can tell them from
// the files of a run still going, and removes them.
#pragma once

#include <string>
#include <vector>

// Removes from each directory the capture's temporary and partial files
// (velmorashine-capture-PID-XXXXXX.wav or .log, .velmorashine-PID-XXXXXX.part,
// .velmorashine-capture-probe-PID) that belong to this user, whose process is gone and
// which nobody holds locked, and names them in one line. Directories that cannot be read
// are passed over.
void removeLeftovers(const std::vector<std::string>& dirs);

// Whether name is one of those temporary names; pid receives the process id in it.
bool leftoverName(const std::string& name, long& pid);
