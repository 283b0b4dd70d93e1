#pragma once
// Copying and comparing files.

#include <string>

namespace tessel {

// Copies Source into Target, or into the folder Target under Source's name when
// Target is an existing folder. With FailIfExists an existing target is left
// alone and the result is false; otherwise it is replaced. The data goes to a
// temporary file beside the target first and is renamed into place, so a
// failed copy leaves no half file and the old target intact. The copy keeps
// the source's permission bits and modification time. Never raises.
bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists = false);

// True for the same path. Otherwise false when A is missing or the sizes
// differ; else the contents decide. A file that reads short raises EReadError
// "Read error on "name"", one that cannot be opened EFOpenError.
bool SameFileContent(const std::string& a, const std::string& b);

}  // namespace tessel
