#pragma once
// Temporary folders and files.

#include <string>

#include "foundation/file_handle.h"

namespace tessel {

// Without OwnSubfolder: $TMPDIR when it names an existing folder, else "/tmp/".
// With it: a folder private to the user named after the program, under
// $XDG_RUNTIME_DIR when that is usable, else under $XDG_CACHE_HOME or ~/.cache
// — never in the shared temporary folder, where another user could create or
// link the name first. A program name that is empty, "." or ".." gives the
// folder the name "tessel"; the base folder itself is never emptied. Its
// contents are deleted on first use. Both answers end
// in "/" and are cached for the life of the process. Raises EOSError when no
// private folder can be had.
std::string TempFolder(bool ownSubfolder = false);

// The base the private folder goes into, as TempFolder(true) would choose it now
// (uncached): $XDG_RUNTIME_DIR when it is an absolute folder owned by the user
// and closed to others, else $XDG_CACHE_HOME (absolute) or $HOME/.cache.
// Ends in "/"; empty when there is none.
std::string PrivateTempBase();

// Creates Folder (mode 0700, with missing parents) or accepts an existing one
// only when it is a real folder — not a link — owned by the user and closed to
// group and others. False otherwise.
bool MakePrivateFolder(const std::string& folder);

// Length random capital letters, then ChangeNameExtension with Ext when Ext is
// not empty.
std::string RandomFileName(int length, const std::string& ext = {});

// A new file in Folder for reading and writing that vanishes when its handle
// closes: an unnamed O_TMPFILE file where the file system has them, else a new
// RandomFileName(8, "$$$") removed from the folder right after creation. An
// invalid handle on failure, or EOSError when FailLoudly.
TFileHandle CreateTempFile(const std::string& folder, bool failLoudly = false);

}  // namespace tessel
