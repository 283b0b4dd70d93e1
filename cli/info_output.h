#pragma once
// info's two outputs: a text report for people and a JSON object for programs.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/input_file.h"
#include "cli/json_writer.h"

namespace tessel {

// Both throw ECommandError, e.g. for a --block the file does not have.
void PrintInfoText(std::ostream& out, const TInput& input, std::optional<int32_t> block);
void WriteInfoJson(TJsonWriter& w, const TInput& input, std::optional<int32_t> block);

std::string_view HeaderTypeName(uint8_t type);
bool IsHeader(const TTAPBlock& block);

}  // namespace tessel
