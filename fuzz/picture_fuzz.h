#pragma once
// What every picture decoder must keep on any input, shared by the four
// targets: a picture comes back whole and within the limits, the same as the
// door by signature gives, a screen-shaped one reads back as it renders, and a
// tiny one converts with every method without fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/image_decode.h"
#include "fuzz/fuzz_check.h"
#include "screen/picture_import.h"
#include "tape/tape_errors.h"

namespace tessel::fuzz {

inline void CheckPicture(std::span<const uint8_t> bytes, TPicture (*decode)(std::span<const uint8_t>)) {
  std::optional<TPicture> picture;
  try {
    picture = decode(bytes);
  } catch (const EInOutError&) {
    return;
  }
  FUZZ_CHECK(picture->Width >= 1 && picture->Width <= MaxImageSide);
  FUZZ_CHECK(picture->Height >= 1 && picture->Height <= MaxImageSide);
  FUZZ_CHECK(picture->Rgb.size() == std::size_t(picture->Width) * std::size_t(picture->Height) * 3);
  if (PictureFormatOf(bytes) != TPictureFormat::None) FUZZ_CHECK(DecodeImage(bytes).Rgb == picture->Rgb);
  if (const auto geometry = ScreenGeometryOf(picture->Width, picture->Height)) {
    const TExactImport exact = ImportExact(*picture, *geometry);
    FUZZ_CHECK(exact.Exact == exact.BrokenCells.empty());
    FUZZ_CHECK(!exact.Exact || exact.Screen.size() == ScreenBytes);
  }
  // A whole conversion costs milliseconds: only tiny pictures take it, each
  // with the method its size picks.
  if (std::size_t(picture->Width) * std::size_t(picture->Height) > 64) return;
  TImportOptions options;
  options.Dither = TDither((picture->Width + picture->Height) % 5);
  options.Fit = TFit(picture->Width % 3);
  options.Mono = picture->Height % 2 == 0;
  const TPictureImport import = ImportPicture(*picture, options);
  FUZZ_CHECK(import.Screen.size() == ScreenBytes);
  FUZZ_CHECK(import.MeanError >= 0 && import.MeanError < 2);
}

}  // namespace tessel::fuzz
