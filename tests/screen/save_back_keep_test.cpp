// TBackup::KeepExisting: a later save of a run leaves the backup of the run's
// first save, for a file with one name and for one with several.
#include <unistd.h>

#include "save_back_fixture.h"
#include "screen/save_back.h"

namespace tessel::test {
namespace {

using SaveBackKeepTest = TSaveFolderTest;

TEST_F(SaveBackKeepTest, ALaterSaveLeavesTheFirstBackup) {
  for (const bool linked : {false, true}) {
    const std::string file = Name(linked ? "linked.scr" : "pic.scr");
    const Bytes original = RandomBytes(ScreenBytes, 1), first = RandomBytes(ScreenBytes, 2),
                second = RandomBytes(ScreenBytes, 3);
    WriteBytes(file, original);
    if (linked) {
      ASSERT_EQ(::link(file.c_str(), Name("other-name.scr").c_str()), 0);
    }
    SaveBack(file, 0, false, first, TBackup::Make);
    SaveBack(file, 0, false, second, TBackup::KeepExisting);
    EXPECT_EQ(ReadBytes(file), second) << linked;
    EXPECT_EQ(ReadBytes(file + ".BAK"), original) << linked;
    EXPECT_FALSE(ReadBytes(file + ".$$$")) << linked;
    if (linked) {
      EXPECT_EQ(ReadBytes(Name("other-name.scr")), second);
    }
  }
}

TEST_F(SaveBackKeepTest, AMissingBackupIsMadeAllTheSame) {
  const std::string file = Name("pic.scr");
  const Bytes before = RandomBytes(ScreenBytes, 4);
  WriteBytes(file, before);
  SaveBack(file, 0, false, RandomBytes(ScreenBytes, 5), TBackup::KeepExisting);
  EXPECT_EQ(ReadBytes(file + ".BAK"), before);
}

}  // namespace
}  // namespace tessel::test
