#pragma once
// The start-up step of the self-update: in a program that an update started
// from the staging folder (its command line carries /AUTOUPDATE=installed
// path), move the staged release over the installed program and start that
// again; in every other start, clear away what an update left behind.
//
// Four kinds of start meet here:
// - a normal start: cleanup, and the program runs;
// - the staged program, started by the download: the staged tree is moved
//   over the installed one and the installed program is started with the
//   user's parameters. When the installed folder is not writable, the
//   installed program (owned by root, which the user cannot change) is asked
//   to do that through pkexec, with /ELEVATED and /STAGING=the user's staging
//   folder added;
// - the installed program as root under pkexec: it copies the signed download
//   out of the user's staging folder into a folder only root can write,
//   verifies the signature again, unpacks it there, moves that tree over the
//   installed program and starts the new program as the user again. Root
//   never runs a file the user could have changed, and never opens a window;
// - the installed program started after the move: a normal start.

#include <QString>

#include <functional>
#include <string>

namespace tessel {

// What a start is made of; the program takes them from the process itself.
struct TStartFacts {
  QString CommandLine;         // the whole command line, program path first
  std::string Source;          // the running program's file
  bool Administrator = false;  // effective user id 0
  // Checks a signed release file in place and makes a plain copy of the
  // release without its signature at Unsigned; false with a message when it
  // is not signed by the expected signer.
  std::function<bool(const std::string& release, const std::string& unsigned_, std::string& why)> VerifyRelease;
  // Unpacks a ZIP release into a folder; false with a message naming what failed.
  std::function<bool(const std::string& zip, const std::string& folder, std::string& why)> Unpack;
};

enum class TCompletion {
  StartGoesOn,  // the program runs
  Ended,        // this process has done its part: end now with exit code 0
  // Only the elevated process: nothing was installed; it ends with exit code 1,
  // so the staged program that waits for it runs in its place.
  Failed,
};

// Every failure is logged; outside the elevated process it lets the start go
// on.
TCompletion CompleteUpdate(const TStartFacts& facts);

// This process's facts: its command line and file, whether it runs as root,
// and the release's signature checked against the signer this build trusts.
TStartFacts ProgramStartFacts();

// Deletes the staged copy of the program (TMP) and the kept signed download;
// when that worked and this is not the developer's machine, the update log.
void Cleanup(const std::string& tmp);

// Removes a switch and its value from a command line as the update writes
// it: Name in any letter case, then "=" or ":", then a value in double quotes
// or up to the next blank. The blank before the switch stays. False when
// there is no such switch.
bool RemoveSwitch(QString& commandLine, const QString& name);

}  // namespace tessel
