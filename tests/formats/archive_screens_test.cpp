// An archive is listed from its central directory; a raw screen member is
// inflated only when its screen is asked for, and every refusal still holds
// on that path.
#include "formats/archive_screens.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <fstream>

#include "formats/file_kind.h"
#include "formats/screen_file.h"
#include "formats_builder_fixture.h"
#include "tape/tape_builder_fixture.h"

namespace tessel {
namespace {

using test::FBytes;

FBytes Screen(uint8_t seed) { return test::RandomScreen(seed); }

std::size_t Find(const FBytes& bytes, const std::string& text, std::size_t from = 0) {
  const auto at = std::search(bytes.begin() + std::ptrdiff_t(from), bytes.end(), text.begin(), text.end());
  if (at == bytes.end()) throw std::runtime_error("not in the archive: " + text);
  return std::size_t(at - bytes.begin());
}

void Put32(FBytes& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = uint8_t(value >> (8 * i));
}

std::string ErrorOf(const TScreenFile& file, std::size_t screen) {
  try {
    ScreenDataOf(file, file.Screens.at(screen));
  } catch (const EInOutError& e) {
    return e.what();
  }
  return "read";
}

TEST(ArchiveScreens, RawScreensAreCountedFromTheDirectoryAndInflatedWhenAsked) {
  const FBytes a = Screen(1), b = Screen(2), c = Screen(3);
  const FBytes tape = test::TTapeBuilder().CodeHeader("ONE").Data(a).CodeHeader("TWO").Data(b).Bytes;
  FBytes zip = test::ZipBytes({{"two.tap", tape}, {"pics/b.scr", b}, {"bad.scr", Screen(4)}, {"c.scr", c}});
  // Random screens do not shrink: one changed byte of bad.scr leaves it
  // readable with a wrong CRC, which only inflating it can see.
  zip[Find(zip, "bad.scr") + 7 + 3000] ^= 0x01;
  const TScreenFile file = ReadScreenFile("/x/games.zip", zip);
  ASSERT_EQ(file.Screens.size(), 5u);
  EXPECT_TRUE(file.Notes.empty());
  const struct {
    int32_t Number;
    const char* Label;
    const char* Name;
    bool Packed;
  } rows[] = {
      {1, "two.tap: screen 1", "ONE       ", false},   {2, "two.tap: screen 2", "TWO       ", false},
      {3, "pics/b.scr: screen 1", "b         ", true}, {4, "bad.scr: screen 1", "bad       ", true},
      {5, "c.scr: screen 1", "c         ", true},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].Label);
    const TFoundScreen& screen = file.Screens[i];
    EXPECT_EQ(screen.Number, rows[i].Number);
    EXPECT_EQ(ScreenLabel(file, screen), rows[i].Label);
    EXPECT_EQ(SpeccyNameText(screen.Name), rows[i].Name);
    EXPECT_EQ(screen.Data.empty(), rows[i].Packed);
  }
  EXPECT_EQ(file.Members[1].Kind, TFileKind::ScreenFile);
  EXPECT_EQ(file.Members[1].Screens, 1u);
  EXPECT_EQ(ScreenDataOf(file, file.Screens[1]), b);
  EXPECT_EQ(ScreenDataOf(file, file.Screens[2]), b);
  EXPECT_EQ(ScreenDataOf(file, file.Screens[4]), c);
  EXPECT_EQ(ErrorOf(file, 3), "bad.scr: it cannot be read: CRC error");
}

TEST(ArchiveScreens, AMemberThatInflatesPastItsDirectorySizeIsRefused) {
  FBytes zip = test::ZipBytes({{"big.scr", FBytes(100000, 0x55)}, {"ok.scr", Screen(5)}});
  // Both headers of big.scr claim one screen's size.
  Put32(zip, Find(zip, "PK\x03\x04") + 22, 6912);
  Put32(zip, Find(zip, "PK\x01\x02") + 24, 6912);
  const TScreenFile file = ReadScreenFile("z.zip", zip);
  ASSERT_EQ(file.Screens.size(), 2u);
  EXPECT_TRUE(file.Screens[0].Data.empty());
  const std::string error = ErrorOf(file, 0);
  EXPECT_TRUE(error.starts_with("big.scr: it ")) << error;
  EXPECT_NE(error, "read");
  EXPECT_EQ(ScreenDataOf(file, file.Screens[1]), Screen(5));
}

FBytes ZipWithEncrypted(const FBytes& secret, const FBytes& open) {
  const auto path = std::filesystem::temp_directory_path() / ("tessel-enc-" + std::to_string(::getpid()) + ".zip");
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  const auto add = [&](const char* name, const FBytes& bytes) {
    return zip_file_add(archive, name, zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
  };
  const zip_int64_t hidden = add("secret.scr", secret);
  add("open.scr", open);
  if (zip_file_set_encryption(archive, zip_uint64_t(hidden), ZIP_EM_AES_256, "password") != 0 ||
      zip_close(archive) != 0)
    throw std::runtime_error("cannot write an encrypted archive");
  std::ifstream in(path, std::ios::binary);
  FBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  return bytes;
}

TEST(ArchiveScreens, DirectoryRefusalsComeWithoutInflating) {
  const FBytes inner = test::ZipBytes({{"x.scr", Screen(6)}});
  const TScreenFile file = ReadScreenFile("z.zip", ZipWithEncrypted(Screen(7), Screen(8)));
  ASSERT_EQ(file.Members.size(), 2u);
  EXPECT_EQ(file.Members[0].Problem, "it is encrypted");
  EXPECT_EQ(file.Notes, std::vector<std::string>{"secret.scr: it is encrypted"});
  ASSERT_EQ(file.Screens.size(), 1u);
  EXPECT_EQ(ScreenDataOf(file, file.Screens[0]), Screen(8));

  // A nested archive is refused by its name; one named as a screen, by its bytes.
  const TScreenFile nested =
      ReadScreenFile("n.zip", test::ZipBytes({{"in.zip", inner}, {"in.scr", inner}, {"p.scr", Screen(9)}}));
  EXPECT_EQ(nested.Notes, (std::vector<std::string>{"in.zip: archives inside archives are not opened",
                                                    "in.scr: archives inside archives are not opened"}));
  EXPECT_EQ(nested.Screens.size(), 1u);
}

TEST(ArchiveScreens, AMemberNamedAsNothingIsJudgedBySizeOrFirstBytes) {
  const FBytes screen = Screen(10), shown = Screen(11);
  const FBytes tzx = test::TTzxBuilder().CodeHeader("PIC").Standard(0xFF, shown).Bytes;
  const TScreenFile file = ReadScreenFile(
      "z.zip", test::ZipBytes({{"SCREEN", screen}, {"LOADER", tzx}, {"notes.txt", FBytes(10, 'x')}, {"docs/", {}}}));
  ASSERT_EQ(file.Members.size(), 4u);
  EXPECT_EQ(file.Members[0].Kind, TFileKind::ScreenFile);
  EXPECT_EQ(file.Members[1].Kind, TFileKind::Tzx);
  EXPECT_EQ(file.Members[2].Kind, TFileKind::None);
  EXPECT_EQ(file.Members[3].Kind, TFileKind::None);
  ASSERT_EQ(file.Screens.size(), 2u);
  EXPECT_EQ(ScreenDataOf(file, file.Screens[0]), screen);
  EXPECT_EQ(file.Screens[1].Data, shown);
  EXPECT_EQ(SpeccyNameText(file.Screens[1].Name), "PIC       ");
}

}  // namespace
}  // namespace tessel
