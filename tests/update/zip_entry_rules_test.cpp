// The rules an archive entry's name and kind must pass before it is unpacked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include "update/zip_entry_rules.h"
#include "update/zip_errors.h"

namespace tessel {
namespace {

TEST(ZipEntryRules, NamesStayBelowTheTarget) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> accepted = {
      {"tessel", {"tessel"}}, {"a/b", {"a", "b"}},         {"./a//b/", {"a", "b"}},    {"a/./b", {"a", "b"}},
      {"...", {"..."}},       {"..x/x..", {"..x", "x.."}}, {"a\\..\\b", {"a\\..\\b"}},  // one odd name on Linux, not a
                                                                                        // way up
  };
  for (const auto& [name, path] : accepted) EXPECT_EQ(ZipEntryPath(name), path) << name;

  for (const std::string name : {"..", "../x", "a/../../x", "a/..", "/etc/passwd", "//x", "", ".", "./", "a/../"}) {
    try {
      ZipEntryPath(name);
      ADD_FAILURE() << "accepted \"" << name << "\"";
    } catch (const EZipError& e) {
      EXPECT_EQ(e.EntryName, name);
      EXPECT_NE(std::string(e.what()).find("\"" + name + "\""), std::string::npos) << e.what();
    }
  }
}

TEST(ZipEntryRules, KindsFromTheAttributes) {
  struct TCase {
    const char* Name;
    uint8_t System;
    uint32_t Mode;  // st_mode for Unix, DOS attributes otherwise
    bool Accepted;
    TZipEntryKind Kind;
    bool Executable;
  };
  const uint32_t unixShift = 16;
  const TCase cases[] = {
      {"tessel", ZIP_OPSYS_UNIX, S_IFREG | 0755, true, TZipEntryKind::File, true},
      {"tessel", ZIP_OPSYS_UNIX, S_IFREG | 06755, true, TZipEntryKind::File, true},
      {"readme", ZIP_OPSYS_UNIX, S_IFREG | 0644, true, TZipEntryKind::File, false},
      {"only-group-x", ZIP_OPSYS_UNIX, S_IFREG | 0610, true, TZipEntryKind::File, true},
      {"no-type", ZIP_OPSYS_UNIX, 0644, true, TZipEntryKind::File, false},
      {"dir", ZIP_OPSYS_UNIX, S_IFDIR | 0755, true, TZipEntryKind::Folder, true},
      {"dir/", ZIP_OPSYS_UNIX, S_IFREG | 0644, true, TZipEntryKind::Folder, false},
      {"dos.txt", ZIP_OPSYS_DOS, 0x20, true, TZipEntryKind::File, false},
      {"dos/", ZIP_OPSYS_DOS, 0x10, true, TZipEntryKind::Folder, false},
      {"link", ZIP_OPSYS_UNIX, S_IFLNK | 0777, false, {}, false},
      {"chr", ZIP_OPSYS_UNIX, S_IFCHR | 0644, false, {}, false},
      {"blk", ZIP_OPSYS_UNIX, S_IFBLK | 0644, false, {}, false},
      {"fifo", ZIP_OPSYS_UNIX, S_IFIFO | 0644, false, {}, false},
      {"socket", ZIP_OPSYS_UNIX, S_IFSOCK | 0644, false, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const uint32_t attributes = c.System == ZIP_OPSYS_UNIX ? c.Mode << unixShift : c.Mode;
    if (!c.Accepted) {
      EXPECT_THROW(ZipEntryMode(c.Name, c.System, attributes), EZipError);
      continue;
    }
    const TZipEntryMode mode = ZipEntryMode(c.Name, c.System, attributes);
    EXPECT_EQ(mode.Kind, c.Kind);
    EXPECT_EQ(mode.Executable, c.Executable);
  }
}

}  // namespace
}  // namespace tessel
