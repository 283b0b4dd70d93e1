// The JPEG decoder's path on any input; the properties are picture_fuzz.h's.
#include "fuzz/picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessel::fuzz::CheckPicture(std::span<const uint8_t>(data, size), tessel::DecodeJpeg);
  return 0;
}
