#pragma once
// The programs an update test starts run detached: the staged program, the
// installed one it starts again, root's under pkexec. The test adopts them
// (a child subreaper), finds them by the file they run, which lies in the
// test's own folders, and ends them by their process id.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tessel::test {

// Makes this process the parent of every orphan among its descendants, so
// that none is left to the system and each can be reaped here.
void AdoptOrphans();

// The processes that run a program file below one of the folders (a file
// that has been replaced or deleted since counts as well).
std::vector<pid_t> ProgramsUnder(const std::vector<std::string>& folders);

// Both reap the adopted processes that have ended, but never one that Watched
// names: a child the caller waits for itself (QProcess), whose end it must see.

// Waits until no program below the folders runs; false at the time limit.
bool WaitUntilNoProgramUnder(const std::vector<std::string>& folders, std::chrono::milliseconds limit,
                             const std::vector<pid_t>& watched = {});

// Kills every program below the folders.
void EndProgramsUnder(const std::vector<std::string>& folders, const std::vector<pid_t>& watched = {});

// The program file a process runs, "" when it cannot be read.
std::string ProgramOf(pid_t pid);
// The process's real user id, or -1.
long UserOf(pid_t pid);

}  // namespace tessel::test
