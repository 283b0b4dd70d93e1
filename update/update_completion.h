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
//   user's parameters. When the installed folder is not writable, the install
//   helper beside the installed program (update/update_install_helper.h) is
//   run through pkexec to install the signed download as root; this process
//   waits for it and starts the new program itself, as the user;
// - the program as root on behalf of another user (PKEXEC_UID or SUDO_UID
//   set): it takes no update switch, so root never moves or starts a file the
//   user named;
// - the installed program started after the move: a normal start.

#include <QString>

#include <string>

namespace tessel {

// What a start is made of; the program takes them from the process itself.
struct TStartFacts {
  QString CommandLine;          // the whole command line, program path first
  std::string Source;           // the running program's file
  bool Administrator = false;   // effective user id 0
  bool ForAnotherUser = false;  // root, with PKEXEC_UID or SUDO_UID set
};

enum class TCompletion {
  StartGoesOn,  // the program runs
  Ended,        // this process has done its part: end now with exit code 0
  // Root on behalf of another user was given an update switch: nothing was
  // done, and the process ends with exit code 1.
  Failed,
};

// Every failure is logged; but for root on behalf of another user it lets
// the start go on.
TCompletion CompleteUpdate(const TStartFacts& facts);

// This process's facts: its command line and file, whether it runs as root,
// and for whom.
TStartFacts ProgramStartFacts();

// Deletes the staged copy of the program (TMP) and the kept signed download;
// when that worked and this is not the developer's machine, the update log.
void Cleanup(const std::string& tmp);

// The command line without the update's switches (/AUTOUPDATE, /ELEVATED,
// /STAGING, in any letter case, each with its value), split and joined again
// by the command-line rules: a parameter whose text holds "/staging" or
// "/AutoUpdate" (a folder of the user's) arrives whole. HadAutoUpdate tells
// whether /AUTOUPDATE was there.
QString WithoutUpdateSwitches(const QString& commandLine, bool* hadAutoUpdate = nullptr);

}  // namespace tessel
