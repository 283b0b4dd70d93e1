#pragma once
// Reading one section of an ELF file by name, checked against the file's size
// at every step, without loading the whole file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// The contents of the section Name of the open ELF file Fd (32 or 64 bits,
// little endian); nullopt when there is no such section. A damaged or foreign
// file raises std::runtime_error saying what is wrong.
std::optional<std::vector<uint8_t>> ReadElfSection(int fd, const std::string& name);

}  // namespace tessel
