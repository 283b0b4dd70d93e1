#pragma once
// The version information compiled into each program file (see
// cmake/VersionBlock.cmake): the section ".tessel_version" holds
// "Field=Value" texts, each ended by a NUL, in any order; an unknown field is
// ignored and a missing one stays empty.

#include <string>

namespace tessel {

inline constexpr const char* VersionSectionName = ".tessel_version";

struct TFileInfo {
  std::string CompanyName;
  std::string FileDescription;
  std::string FileVersion;
  std::string InternalName;
  std::string LegalCopyright;
  std::string LegalTrademarks;
  std::string OriginalFileName;
  std::string ProductName;
  std::string ProductVersion;
  std::string Comments;
  std::string PrivateBuild;
  std::string SpecialBuild;
  friend bool operator==(const TFileInfo&, const TFileInfo&) = default;
};

// Reads the version texts of any program file (ELF, 32 or 64 bits, little
// endian) and normalises ProductVersion. A missing file, a file that is not a
// program, a damaged one or one without version information raises EOSError
// naming the file.
TFileInfo GetFileInfo(const std::string& name);

// A two-part version whose second part is one character gets a "0" before it:
// "1.1" gives "1.01"; "1.10" and "2.0.3" stay.
std::string NormalizeProductVersion(const std::string& version);

// The texts of a version section's bytes.
TFileInfo ParseVersionBlock(const std::string& bytes);

}  // namespace tessel
