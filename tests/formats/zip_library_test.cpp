#include "formats/zip_library.h"

#include <gtest/gtest.h>

#include <string>

#include "tape/tape_errors.h"

namespace tessel {
namespace {

// What the user reads instead of a crash: the library that was asked for and
// the loader's own reason, in the sentence an archive's failure starts with.
TEST(ZipLibrary, ALibraryThatCannotBeUsedIsNamedWithTheLoadersReason) {
  struct FCase {
    const char* File;
    const char* Reason;
  };
  const FCase cases[] = {
      {"libtessel-no-such-library.so.0", "cannot open shared object file"},
      // A real library without libzip's functions: the first one missing is named.
      {"libm.so.6", "undefined symbol: zip_error_init"},
  };
  for (const FCase& c : cases) {
    SCOPED_TRACE(c.File);
    try {
      LoadZipLibrary(c.File);
      ADD_FAILURE() << "loaded";
    } catch (const EInOutError& e) {
      const std::string text = e.what();
      EXPECT_EQ(
          text.rfind(std::string("the archive cannot be read: the ZIP library ") + c.File + " cannot be loaded (", 0),
          0u)
          << text;
      EXPECT_NE(text.find(c.Reason), std::string::npos) << text;
    }
  }
}

// This test program links libzip itself, so the loaded table must point at the
// very functions it names: an entry bound to a look-alike (zip_error_init and
// zip_error_fini share a type) would pass the compiler.
TEST(ZipLibrary, EveryEntryIsTheFunctionItNames) {
  const TZipLibrary& lib = ZipLibrary();
  EXPECT_EQ(&lib, &ZipLibrary());
  EXPECT_EQ(lib.ErrorInit, &::zip_error_init);
  EXPECT_EQ(lib.ErrorFini, &::zip_error_fini);
  EXPECT_EQ(lib.ErrorText, &::zip_error_strerror);
  EXPECT_EQ(lib.SourceBufferCreate, &::zip_source_buffer_create);
  EXPECT_EQ(lib.SourceFree, &::zip_source_free);
  EXPECT_EQ(lib.OpenFromSource, &::zip_open_from_source);
  EXPECT_EQ(lib.Discard, &::zip_discard);
  EXPECT_EQ(lib.ArchiveErrorText, &::zip_strerror);
  EXPECT_EQ(lib.EntryCount, &::zip_get_num_entries);
  EXPECT_EQ(lib.SourceFileCreate, &::zip_source_filep_create);
  EXPECT_EQ(lib.StatInit, &::zip_stat_init);
  EXPECT_EQ(lib.StatIndex, &::zip_stat_index);
  EXPECT_EQ(lib.OpenIndex, &::zip_fopen_index);
  EXPECT_EQ(lib.Read, &::zip_fread);
  EXPECT_EQ(lib.FileErrorText, &::zip_file_strerror);
  EXPECT_EQ(lib.Close, &::zip_fclose);
}

}  // namespace
}  // namespace tessel
