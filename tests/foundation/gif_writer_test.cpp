// The GIF encoder: what it refuses, and a picture that giflib reads back.

#include <gif_lib.h>

#include <cstring>

#include <gtest/gtest.h>

#include "foundation/gif_writer.h"

namespace tessel {
namespace {

// Read state for giflib's custom input callback: the encoded bytes and how many of them have been
// consumed.
struct TReader {
  const std::vector<uint8_t>* Bytes;
  std::size_t At = 0;
};

// Input callback passed to DGifOpen. It copies up to length bytes from the current position and
// advances it; at the end of the data it returns fewer bytes, down to 0.
int ReadBytes(GifFileType* gif, GifByteType* out, int length) {
  auto* r = static_cast<TReader*>(gif->UserData);
  // At never exceeds the vector's size, so the subtraction cannot wrap.
  const std::size_t n = std::min<std::size_t>(std::size_t(length), r->Bytes->size() - r->At);
  std::memcpy(out, r->Bytes->data() + r->At, n);
  r->At += n;
  return int(n);
}

TEST(GifWriter, FramesPaletteAndDelaysReadBack) {
  const TGifColor palette[] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 205}};
  const std::vector<uint8_t> whole = {0, 1, 2, 1, 0, 2};  // 3 x 2
  const std::vector<uint8_t> part = {2};
  // The second frame covers the single pixel at column 2, row 1, and both frames carry a delay of
  // 320.
  const TGifFrame frames[] = {{0, 0, 3, 2, whole, 320}, {2, 1, 1, 1, part, 320}};
  const std::vector<uint8_t> bytes = EncodeGif(3, 2, palette, frames);

  TReader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadBytes, &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 3);
  EXPECT_EQ(gif->SHeight, 2);
  ASSERT_EQ(gif->ImageCount, 2);
  ASSERT_NE(gif->SColorMap, nullptr);
  EXPECT_EQ(gif->SColorMap->ColorCount, 4);  // padded to a power of two
  EXPECT_EQ(gif->SColorMap->Colors[2].Blue, 205);
  EXPECT_EQ(std::vector<uint8_t>(gif->SavedImages[0].RasterBits, gif->SavedImages[0].RasterBits + 6), whole);
  EXPECT_EQ(gif->SavedImages[1].ImageDesc.Left, 2);
  EXPECT_EQ(gif->SavedImages[1].ImageDesc.Top, 1);
  for (int i = 0; i < 2; ++i) {
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    // GIF stores delays in hundredths of a second, so the 320 given to the encoder reads back as
    // 32, which makes the encoder's unit milliseconds.
    EXPECT_EQ(control.DelayTime, 32);
  }
  DGifCloseFile(gif, &error);
}

TEST(GifWriter, RefusesWhatCannotBeAPicture) {
  const TGifColor two[] = {{0, 0, 0}, {255, 255, 255}};
  const std::vector<uint8_t> four(4, 1), three(3, 1), high = {0, 1, 2, 0};
  const struct {
    const char* What;
    int Width, Height;
    std::span<const TGifColor> Palette;
    TGifFrame Frame;
  } cases[] = {
      {"frame past the right edge", 2, 2, two, {1, 0, 2, 2, four, 0}},
      {"too few pixels", 2, 2, two, {0, 0, 2, 2, three, 0}},
      {"index past the palette", 2, 2, two, {0, 0, 2, 2, high, 0}},
      {"one colour", 2, 2, std::span(two).first(1), {0, 0, 2, 2, four, 0}},
      {"empty picture", 0, 2, two, {0, 0, 2, 2, four, 0}},
  };
  // Each case breaks one rule: the frame must lie inside the picture (here 1 + 2 > 2), hold width
  // times height pixels, use only palette indices, and the palette needs two colours and the
  // picture a non-zero size.
  for (const auto& c : cases) EXPECT_THROW(EncodeGif(c.Width, c.Height, c.Palette, {&c.Frame, 1}), EGifError) << c.What;
  // An empty list of frames is refused as well.
  EXPECT_THROW(EncodeGif(2, 2, two, {}), EGifError);
}

}  // namespace
}  // namespace tessel
