#pragma once
// Snapshots, +3DOS files and ZIP archives built in the tests from known bytes.
// The .z80 packer here is deliberately not the program's: it writes every ED
// byte as a run of its own, which the format allows and the program never does.

#include <unistd.h>
#include <zip.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tessel::test {

using FBytes = std::vector<uint8_t>;

// Eight 16K banks that compress in every way the format knows: random bytes,
// long runs, runs of ED and ED before other bytes.
struct TMemoryImage {
  std::array<FBytes, 8> Banks;
};

inline TMemoryImage PatternMemory(uint32_t seed) {
  std::mt19937 gen(seed);
  TMemoryImage memory;
  for (auto& bank : memory.Banks) {
    bank.resize(16384);
    for (std::size_t i = 0; i < bank.size(); ++i) {
      const std::size_t part = (i / 512) % 4;
      bank[i] = part == 0 ? uint8_t(gen()) : part == 1 ? 0 : part == 2 ? 0xED : (i % 3 ? 0xED : uint8_t(gen()));
    }
  }
  return memory;
}

inline FBytes PatternRegisters(std::size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  FBytes bytes(size);
  for (auto& b : bytes) b = uint8_t(gen());
  return bytes;
}

inline void Append(FBytes& to, const FBytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// 48K: registers, then banks 5, 2 and 0 (0x4000 to 0xFFFF).
inline FBytes Sna48(const TMemoryImage& memory, uint32_t seed = 1) {
  FBytes file = PatternRegisters(27, seed);
  for (int bank : {5, 2, 0}) Append(file, memory.Banks[bank]);
  return file;
}

// 128K: banks 5, 2 and the paged one, PC, port, TR-DOS, then the others in order.
inline FBytes Sna128(const TMemoryImage& memory, uint8_t port, uint32_t seed = 1) {
  const int paged = port & 7;
  FBytes file = PatternRegisters(27, seed);
  for (int bank : {5, 2, paged}) Append(file, memory.Banks[bank]);
  Append(file, {0x34, 0x12, port, 0});
  for (int bank : {0, 1, 3, 4, 6, 7})
    if (bank != paged) Append(file, memory.Banks[bank]);
  return file;
}

inline FBytes PackRuns(const FBytes& bytes) {
  FBytes out;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 255) ++run;
    if (run >= 5 || bytes[i] == 0xED) {
      Append(out, {0xED, 0xED, uint8_t(run), bytes[i]});
      i += run;
    } else {
      out.push_back(bytes[i++]);
    }
  }
  return out;
}

struct TZ80Options {
  int Version = 3;  // 1, 2 or 3
  bool Is128K = false;
  uint8_t Port = 0;  // last write to 0x7FFD
  bool Compressed = true;
};

inline FBytes Z80(const TMemoryImage& memory, const TZ80Options& options, uint32_t seed = 1) {
  FBytes file = PatternRegisters(30, seed);
  if (options.Version == 1) {
    file[6] = 0x00, file[7] = 0x80;  // PC
    file[12] = uint8_t((file[12] & ~0x20) | (options.Compressed ? 0x20 : 0) | 0x02);
    FBytes all;
    for (int bank : {5, 2, 0}) Append(all, memory.Banks[bank]);
    if (!options.Compressed) {
      Append(file, all);
      return file;
    }
    Append(file, PackRuns(all));
    Append(file, {0x00, 0xED, 0xED, 0x00});
    return file;
  }
  file[6] = file[7] = 0;
  const uint16_t extra = options.Version == 2 ? 23 : 54;
  FBytes header = PatternRegisters(2 + extra, seed + 1);
  header[0] = uint8_t(extra), header[1] = 0;
  header[2] = 0x00, header[3] = 0x80;  // PC
  header[4] = options.Is128K ? (options.Version == 2 ? 3 : 4) : 0;
  header[5] = options.Port;
  header[7] &= 0x7F;  // no hardware modification
  Append(file, header);
  const std::vector<std::pair<int, int>> pages =  // page number, bank
      options.Is128K ? std::vector<std::pair<int, int>>{{3, 0}, {4, 1}, {5, 2}, {6, 3}, {7, 4}, {8, 5}, {9, 6}, {10, 7}}
                     : std::vector<std::pair<int, int>>{{4, 2}, {5, 0}, {8, 5}};
  for (auto [page, bank] : pages) {
    const FBytes data = options.Compressed ? PackRuns(memory.Banks[bank]) : memory.Banks[bank];
    const uint16_t length = options.Compressed ? uint16_t(data.size()) : 0xFFFF;
    Append(file, {uint8_t(length), uint8_t(length >> 8), uint8_t(page)});
    Append(file, data);
  }
  return file;
}

// A +3DOS file: header with its checksum, then the data.
inline FBytes Plus3File(const FBytes& data, uint8_t type = 3, uint16_t param1 = 16384) {
  FBytes file(128, 0);
  const char* signature = "PLUS3DOS";
  for (int i = 0; i < 8; ++i) file[i] = uint8_t(signature[i]);
  file[8] = 0x1A, file[9] = 1, file[10] = 0;
  const uint32_t total = uint32_t(128 + data.size());
  for (int i = 0; i < 4; ++i) file[11 + i] = uint8_t(total >> (8 * i));
  file[15] = type;
  file[16] = uint8_t(data.size()), file[17] = uint8_t(data.size() >> 8);
  file[18] = uint8_t(param1), file[19] = uint8_t(param1 >> 8);
  file[20] = 0x00, file[21] = 0x80;
  uint8_t sum = 0;
  for (int i = 0; i < 127; ++i) sum = uint8_t(sum + file[i]);
  file[127] = sum;
  Append(file, data);
  return file;
}

// A real ZIP file at `path`, entries deflated, written by libzip.
inline void WriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, FBytes>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip_open failed");
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("zip_file_add failed");
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

inline FBytes ZipBytes(const std::vector<std::pair<std::string, FBytes>>& entries) {
  const auto path = std::filesystem::temp_directory_path() / ("tessel-zip-" + std::to_string(std::random_device{}()) +
                                                              "-" + std::to_string(::getpid()) + ".zip");
  WriteZip(path, entries);
  std::ifstream in(path, std::ios::binary);
  FBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  return bytes;
}

}  // namespace tessel::test
