#include "formats/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/path_funcs.h"
#include "formats/image_decode.h"
#include "formats/plus3dos.h"
#include "formats/zip_archive.h"
#include "screen/screen_data.h"
#include "tape/tzx_reader.h"

namespace tessel {

namespace {

struct TKindName {
  TFileKind Kind;
  std::string_view Extension;
  std::string_view Name;
};

constexpr TKindName Kinds[] = {
    {TFileKind::ScreenFile, "scr", "screen file"}, {TFileKind::Tap, "tap", "TAP tape"},
    {TFileKind::Tzx, "tzx", "TZX tape"},           {TFileKind::Sna, "sna", "SNA snapshot"},
    {TFileKind::Z80, "z80", "Z80 snapshot"},       {TFileKind::Plus3Dos, "scr", "+3DOS screen file"},
    {TFileKind::Archive, "zip", "ZIP archive"},       {TFileKind::Image, "png", "picture"},
};

// A BMP's signature reaches to its header size at offset 14.
constexpr std::size_t HeadSize = 18;

TFileKind KindBySignature(std::span<const uint8_t> head) {
  if (StartsWithTzxSignature(head)) return TFileKind::Tzx;
  if (StartsWithPlus3Signature(head)) return TFileKind::Plus3Dos;
  if (StartsWithZipSignature(head)) return TFileKind::Archive;
  if (PictureFormatOf(head) != TPictureFormat::None) return TFileKind::Image;
  return TFileKind::None;
}

}  // namespace

TFileKind KindByExtension(const std::string& fileName) {
  const std::string_view ext = FileExtensionView(fileName);
  for (const TKindName& kind : Kinds)
    if (kind.Kind != TFileKind::Plus3Dos && SameTextIgnoringCase(ext, kind.Extension)) return kind.Kind;
  return PictureFormatByExtension(fileName) != TPictureFormat::None ? TFileKind::Image : TFileKind::None;
}

TFileKind DetectFileKind(const std::string& fileName, std::span<const uint8_t> head, uint64_t size) {
  const TFileKind named = KindByExtension(fileName);
  const bool rawScreen = size == ScreenBytes && (named == TFileKind::ScreenFile || named == TFileKind::None);
  if (const TFileKind signed_ = KindBySignature(head); signed_ != TFileKind::None && !rawScreen) return signed_;
  if (named != TFileKind::None) return named;
  return size == ScreenBytes ? TFileKind::ScreenFile : TFileKind::None;
}

TFileKind FileKindOf(const std::string& path) {
  // Non-blocking, so that a named pipe with a screen's name cannot hang the
  // question; only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return KindByExtension(path);
  const TFileKind kind = FileKindOf(fd, path);
  ::close(fd);
  return kind;
}

TFileKind FileKindOf(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return KindByExtension(path);
  uint8_t head[HeadSize] = {};
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  return DetectFileKind(path, std::span<const uint8_t>(head, got < 0 ? 0 : std::size_t(got)), uint64_t(st.st_size));
}

std::string_view FileKindName(TFileKind kind) {
  for (const TKindName& k : Kinds)
    if (k.Kind == kind) return k.Name;
  return "unknown";
}

std::string_view FileKindExtension(TFileKind kind) {
  static constexpr std::string_view Upper[] = {"", "SCR", "TAP", "TZX", "SNA", "Z80", "SCR", "ZIP", "PNG"};
  return Upper[std::size_t(kind)];
}

uint64_t ReadLimit(TFileKind kind) {
  switch (kind) {
    case TFileKind::Tap:
    case TFileKind::Tzx:
    case TFileKind::Archive:
      return uint64_t(1) << 30;
    // An 8192 x 8192 picture stored without compression is 192 MB as a BMP.
    case TFileKind::Image:
      return uint64_t(256) << 20;
    default:
      return MaxScreenFileBytes;
  }
}

const std::vector<std::string>& ImageFileExtensions() {
  static const std::vector<std::string> Extensions = {"png", "gif", "jpg", "jpeg", "jpe", "bmp"};
  return Extensions;
}

const std::vector<std::string>& ScreenFileExtensions() {
  static const std::vector<std::string> Extensions = {"scr", "tap", "tzx", "sna", "z80", "zip"};
  return Extensions;
}

}  // namespace tessel
