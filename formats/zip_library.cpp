#include "formats/zip_library.h"

#include <dlfcn.h>

#include <memory>
#include <string>
#include <variant>

#include "tape/tape_errors.h"

namespace tessel {

namespace {

struct TUnload {
  void operator()(void* handle) const { dlclose(handle); }
};
using TLibraryHandle = std::unique_ptr<void, TUnload>;

EInOutError LoadFailure(const char* fileName, const char* reason) {
  return EInOutError(std::string("the archive cannot be read: the ZIP library ") + fileName + " cannot be loaded (" +
                     (reason ? reason : "no reason given") + ")");
}

// `Function` is the type of the libzip function `name` as <zip.h> declares it.
// dlsym checks only the name, so TESSEL_BIND below takes both from one token.
template <typename Function>
void BindFunction(Function& entry, void* handle, const char* fileName, const char* name) {
  dlerror();
  void* address = dlsym(handle, name);
  if (!address) throw LoadFailure(fileName, dlerror());
  entry = reinterpret_cast<Function>(address);
}

}  // namespace

TZipLibrary LoadZipLibrary(const char* fileName) {
  // RTLD_LOCAL: libzip's symbols stay out of the global scope, where they
  // could bind calls of a library loaded later. A soname loaded already (the
  // GUI links libzip itself) comes back as the same library.
  TLibraryHandle handle(dlopen(fileName, RTLD_NOW | RTLD_LOCAL));
  if (!handle) throw LoadFailure(fileName, dlerror());
  TZipLibrary table{};
#define TESSEL_BIND(entry, function) BindFunction<decltype(&::function)>(table.entry, handle.get(), fileName, #function)
  TESSEL_BIND(ErrorInit, zip_error_init);
  TESSEL_BIND(ErrorFini, zip_error_fini);
  TESSEL_BIND(ErrorText, zip_error_strerror);
  TESSEL_BIND(SourceBufferCreate, zip_source_buffer_create);
  TESSEL_BIND(SourceFree, zip_source_free);
  TESSEL_BIND(SourceFileCreate, zip_source_filep_create);
  TESSEL_BIND(OpenFromSource, zip_open_from_source);
  TESSEL_BIND(Discard, zip_discard);
  TESSEL_BIND(ArchiveErrorText, zip_strerror);
  TESSEL_BIND(EntryCount, zip_get_num_entries);
  TESSEL_BIND(StatInit, zip_stat_init);
  TESSEL_BIND(StatIndex, zip_stat_index);
  TESSEL_BIND(OpenIndex, zip_fopen_index);
  TESSEL_BIND(Read, zip_fread);
  TESSEL_BIND(FileErrorText, zip_file_strerror);
  TESSEL_BIND(Close, zip_fclose);
#undef TESSEL_BIND
  // Archives may be open until the process ends: the library stays mapped.
  (void)handle.release();
  return table;
}

const TZipLibrary& ZipLibrary() {
  static const std::variant<TZipLibrary, EInOutError> loaded = []() -> std::variant<TZipLibrary, EInOutError> {
    try {
      return LoadZipLibrary(ZipLibraryFile);
    } catch (const EInOutError& failure) {
      return failure;
    }
  }();
  if (const auto* failure = std::get_if<EInOutError>(&loaded)) throw *failure;
  return std::get<TZipLibrary>(loaded);
}

}  // namespace tessel
