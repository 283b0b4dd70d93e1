#pragma once
// Questions about files and folders, and reading a file whole.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/date_time.h"

namespace tessel {

// "/" always exists. Otherwise a folder of that name, or a link that ends in
// one (a link whose target is missing does not count: nothing tells it was
// a folder link).
bool FolderExists(const std::string& path);

// A file (anything but a folder) of that name exists, links followed.
bool FileExists(const std::string& name);

// -1 when there is no such entry. A link gives the size of its final target
// when FollowLinks is set (-1 when that is missing), else its own size. A
// folder gives 0.
int64_t FileSize(const std::string& name, bool followLinks = true);

// The last-write time in local time. A missing file raises like ReadAllBytes.
TDateTime FileDate(const std::string& name);

// The whole file. Raises EArgumentException ("Path is empty", "Invalid
// characters in path"), EFileNotFoundException ("The specified file was not
// found"), EDirectoryNotFoundException ("The specified path was not found"),
// EFOpenError or EReadError.
std::vector<uint8_t> ReadAllBytes(const std::string& name);
// The whole file when it holds at most MaxBytes; a longer one raises
// EFileTooLarge, and never more than MaxBytes + 1 bytes of it are read.
std::vector<uint8_t> ReadAllBytes(const std::string& name, uint64_t maxBytes);

// Appends the UTF-8 Text, creating the file when missing. Raises EFOpenError
// or EWriteError.
void AppendText(const std::string& name, const std::string& text);

// The final target of a chain of symbolic links (a cycle ends the chain);
// Name itself when it is no link.
std::string LinkTarget(const std::string& name);

}  // namespace tessel
