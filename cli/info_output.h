#pragma once
// info's two outputs: a text report for people and a JSON object for programs.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/input_file.h"
#include "cli/json_writer.h"
#include "cli/screen_report.h"

namespace tessel {

// Both throw ECommandError, e.g. for a --block the file does not have.
void PrintInfoText(std::ostream& out, const TInput& input, std::optional<int32_t> block);
void WriteInfoJson(TJsonWriter& w, const TInput& input, std::optional<int32_t> block);

std::string_view HeaderTypeName(uint8_t type);
bool IsHeader(const TTAPBlock& block);

// The pieces both reports share: a tape block's fields ("offset 3, flag 0, ..."),
// a screen's figures, and the kinds beyond screen files and TAP tapes.
std::string BlockText(const TTAPBlock& block);
std::string QuotedText(std::string_view utf8);
void PrintScreenText(std::ostream& out, const TScreenReport& report);
void PrintFormatText(std::ostream& out, const TInput& input, std::optional<int32_t> block);
void WriteBlockFields(TJsonWriter& w, const TTAPBlock& block);
void WriteScreenJson(TJsonWriter& w, const TScreenReport& report);
void WriteFormatJson(TJsonWriter& w, const TInput& input, std::optional<int32_t> block);
// A picture: its format and size, exact or converted and how, the cells that
// kept it from being exact, the mean error, then its screen's figures.
void PrintPictureText(std::ostream& out, const TInput& input);
void WritePictureJson(TJsonWriter& w, const TInput& input);

// A note when the extension names another kind than the contents, e.g. "the
// extension says TAP tape, the contents are a TZX tape"; empty when they agree.
std::string KindMismatch(const TInput& input);

}  // namespace tessel
