#include "formats/zip_archive.h"

#include <cstring>

#include "formats/zip_library_archive.h"
#include "formats/zip_member.h"
#include "tape/tape_errors.h"

namespace tessel {

namespace {

bool OwnMethod(uint16_t method) { return method == ZipStored || method == ZipDeflated; }

}  // namespace

TZipArchive::TZipArchive(std::span<const uint8_t> bytes) : vSource(bytes) { List(); }

TZipArchive::TZipArchive(int fd) : vSource(fd) { List(); }

TZipArchive::~TZipArchive() = default;

void TZipArchive::List() {
  vPlaces = ReadZipDirectory(vSource);
  vEntries.reserve(vPlaces.size());
  for (TZipDirectoryEntry& place : vPlaces) {
    TArchiveEntry& entry = vEntries.emplace_back();
    entry.Name = std::move(place.Name);
    place.Name = {};
    entry.Size = place.Size;
    entry.Folder = !entry.Name.empty() && entry.Name.back() == '/';
    entry.Encrypted = (place.Flags & (ZipFlagEncrypted | ZipFlagStrongEncryption)) != 0;
  }
}

const TLibzipArchive& TZipArchive::Library() const {
  if (!vLibrary) vLibrary = std::make_unique<TLibzipArchive>(vSource);
  return *vLibrary;
}

const TZipDirectoryEntry& TZipArchive::Readable(std::size_t index) const {
  const TZipDirectoryEntry& place = vPlaces.at(index);
  if (place.Flags & (ZipFlagEncrypted | ZipFlagStrongEncryption)) throw EInOutError("it is encrypted");
  return place;
}

std::vector<uint8_t> TZipArchive::Read(std::size_t index, uint64_t limit) const {
  const TZipDirectoryEntry& place = Readable(index);
  if (!OwnMethod(place.Method)) return Library().Read(index, place.Size, limit);
  return ReadZipMember(vSource, place, limit);
}

std::vector<uint8_t> TZipArchive::ReadHead(std::size_t index, std::size_t count) const {
  const TZipDirectoryEntry& place = Readable(index);
  if (!OwnMethod(place.Method)) return Library().ReadHead(index, count);
  return ReadZipMemberHead(vSource, place, count);
}

bool StartsWithZipSignature(std::span<const uint8_t> bytes) {
  static constexpr uint8_t Local[4] = {'P', 'K', 3, 4}, Empty[4] = {'P', 'K', 5, 6};
  return bytes.size() >= 4 && (std::memcmp(bytes.data(), Local, 4) == 0 || std::memcmp(bytes.data(), Empty, 4) == 0);
}

}  // namespace tessel
