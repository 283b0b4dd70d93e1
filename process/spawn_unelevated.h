#pragma once
// Starting a program without the administrator rights of the caller.

#include <QString>

namespace tessel {

// From root (a process that pkexec or sudo started), starts FileName as the
// user who asked for the elevation, named by PKEXEC_UID or else SUDO_UID:
// that user's uid, gid and supplementary groups, HOME, USER and LOGNAME from
// the password database, XDG_RUNTIME_DIR=/run/user/UID when that folder
// exists, the rest of the environment (the display variables among it)
// inherited, and the variables of the elevation removed. Standard input,
// output and error are /dev/null and no other descriptor is passed on: every
// one of them was opened by root. From any other process it simply starts
// FileName, which then has the caller's rights already.
//
// Params is split into arguments as ShellExec splits it; Directory empty
// keeps the caller's current folder. The program is detached. False, with
// errno set, when it cannot be started, or when there is no user to return
// to: no variable (ENOENT), a malformed one (EINVAL), no such user (ENOENT),
// or root itself (EPERM). Nothing is ever started as root from here.
bool RunUnelevated(const QString& fileName, const QString& params, const QString& directory = {});

}  // namespace tessel
