#pragma once
// libzip, loaded the first time a ZIP member packed with a method other than
// stored or deflated is read, rather than by the dynamic loader at start:
// libzip brings libcrypto, libbz2 and libz with it, and binding them cost
// every run of tessel-cli more time than the work of most commands. The types
// still come from <zip.h>, and every entry has the type of the function it
// stands for, so the compiler checks each call.

#include <zip.h>

namespace tessel {

// The soname of the libzip whose <zip.h> this is compiled against
// (formats/CMakeLists.txt checks the build machine has it).
inline constexpr const char* ZipLibraryFile = "libzip.so.4";

struct TZipLibrary {
  decltype(&::zip_error_init) ErrorInit;
  decltype(&::zip_error_fini) ErrorFini;
  decltype(&::zip_error_strerror) ErrorText;
  decltype(&::zip_source_buffer_create) SourceBufferCreate;
  decltype(&::zip_source_free) SourceFree;
  decltype(&::zip_source_filep_create) SourceFileCreate;
  decltype(&::zip_open_from_source) OpenFromSource;
  decltype(&::zip_discard) Discard;
  decltype(&::zip_strerror) ArchiveErrorText;
  decltype(&::zip_get_num_entries) EntryCount;
  decltype(&::zip_stat_init) StatInit;
  decltype(&::zip_stat_index) StatIndex;
  decltype(&::zip_fopen_index) OpenIndex;
  decltype(&::zip_fread) Read;
  decltype(&::zip_file_strerror) FileErrorText;
  decltype(&::zip_fclose) Close;
};

// The process's table, loaded once on first use (safe from any thread).
// Throws EInOutError naming the library and the loader's reason when it
// cannot be loaded or lacks a function; the answer is kept, so a later call
// throws the same without asking the loader again.
const TZipLibrary& ZipLibrary();

// Loads `fileName` (a soname or a path) and looks up every function in it.
// Throws EInOutError as ZipLibrary does. A loaded library is never unloaded.
TZipLibrary LoadZipLibrary(const char* fileName);

}  // namespace tessel
