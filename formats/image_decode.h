#pragma once
// Ordinary pictures (PNG, GIF, JPEG, BMP) decoded from bytes that may come
// from anywhere: every decoder refuses more than MaxImageSide pixels a side
// before it allocates the picture, and fails with a sentence, never a crash.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "screen/picture.h"

namespace tessel {

inline constexpr int MaxImageSide = 8192;

enum class TPictureFormat : uint8_t { None, Png, Gif, Jpeg, Bmp };

// By the signature at the start: PNG's 8 bytes, "GIF87a"/"GIF89a", JPEG's
// FF D8 FF, "BM" with zero reserved words and a known header size (18 bytes
// are enough).
TPictureFormat PictureFormatOf(std::span<const uint8_t> head);
// By the extension of a file name: png, gif, jpg, jpeg, jpe, bmp.
TPictureFormat PictureFormatByExtension(const std::string& fileName);

// "PNG", "GIF", "JPEG", "BMP".
std::string_view PictureFormatName(TPictureFormat format);

// Decodes by the signature. Throws EInOutError ("not a PNG, GIF, JPEG or BMP
// image", "the image is 9000 x 20 pixels; at most 8192 a side", the decoder's
// reason).
TPicture DecodeImage(std::span<const uint8_t> bytes);

// One format each; the first frame of a GIF. Same failures.
TPicture DecodePng(std::span<const uint8_t> bytes);
TPicture DecodeGif(std::span<const uint8_t> bytes);
TPicture DecodeJpeg(std::span<const uint8_t> bytes);
TPicture DecodeBmp(std::span<const uint8_t> bytes);

// Throws unless 1 <= width, height <= MaxImageSide.
void CheckImageSize(int64_t width, int64_t height);

}  // namespace tessel
