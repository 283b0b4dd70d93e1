/*
 * Tests how the program folder is derived from the executable's path by walking up past build
 * output folders, and that the running test binary reports its own name and location.
 */
#include "foundation/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessel {
namespace {

TEST(ProgramFolder, WalksUpPastBuildOutputFolders) {
  // A Debug folder, alone or under Win32 and in any letter case, is skipped; Win32/Release and a
  // name that merely starts with Debug are kept.
  const std::pair<std::string, std::string> cases[] = {
      {"/p/Project/Win32/Debug/tessel", "/p/Project/"},
      {"/p/Project/win32/DEBUG/tessel", "/p/Project/"},
      {"/p/Project/Debug/tessel", "/p/Project/"},
      {"/p/Tools/Win32/Release/tessel", "/p/Tools/Win32/Release/"},
      {"/usr/bin/tessel", "/usr/bin/"},
      {"/Debug/tessel", "/"},
      {"/Debugger/tessel", "/Debugger/"},
  };
  for (const auto& [exe, folder] : cases) EXPECT_EQ(ProgramFolderOf(exe), folder) << exe;
}

TEST(ProgramFolder, NamesTheRunningProgram) {
  EXPECT_EQ(ProgramName(), "foundation_tests");
  EXPECT_TRUE(std::filesystem::equivalent(ProgramFile(), "/proc/self/exe"));
  EXPECT_EQ(ProgramFolder(), std::filesystem::path(ProgramFile()).parent_path().string() + "/");
  EXPECT_EQ(ProgramFilesFolder(), "/opt/");
}

}  // namespace
}  // namespace tessel
