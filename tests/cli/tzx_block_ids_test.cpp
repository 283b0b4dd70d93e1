// Every block ID of TZX revision 1.20, each built byte by byte from the format's
// own layout (the text gives offsets and array sizes in hexadecimal), set before
// and after a screen's header and data: the walk must step over it exactly, so
// the screen is found whole and nothing is reported damaged.

#include <sys/wait.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "cli/cli_fixture.h"
#include "tape/tape_builder_fixture.h"

namespace tessel::test {
namespace {

Bytes Le(uint32_t value, int width) {
  Bytes bytes;
  for (int i = 0; i < width; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
  return bytes;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A body that starts with its own DWORD length, as every block from ID 16 on may.
Bytes Sized(const Bytes& rest) { return Concat({Le(uint32_t(rest.size()), 4), rest}); }

// ROM timings of a turbo block's fields: pilot, two syncs, the bits, the pilot count.
Bytes RomTimings() { return Concat({Le(2168, 2), Le(667, 2), Le(735, 2), Le(855, 2), Le(1710, 2), Le(3223, 2)}); }

// The C64 ROM block's fields after its length: pulses for pilot, sync, bits,
// XOR, finish byte, finish data and trailing tone, then last-byte bits, flags,
// pause and the 24-bit data length (36 bytes before the data).
Bytes C64RomFields(uint32_t dataLength) {
  return Concat({Le(616, 2),
                 Le(100, 2),
                 Le(1176, 2),
                 Le(896, 2),
                 Le(616, 2),
                 Le(896, 2),
                 Le(896, 2),
                 Le(616, 2),
                 {1},
                 Le(1176, 2),
                 Le(896, 2),
                 Le(1176, 2),
                 Le(616, 2),
                 Le(616, 2),
                 Le(0, 2),
                 {8},
                 {0},
                 Le(0, 2),
                 Le(dataLength, 3)});
}

// The C64 turbo block's fields after its length (18 bytes before the data).
Bytes C64TurboFields(uint32_t dataLength) {
  return Concat({Le(300, 2), Le(500, 2), {0}, Le(16, 2), {2}, {8}, {0}, Le(4, 2), {0}, Le(0, 2), Le(dataLength, 3)});
}

// The generalized data block's fixed part: pause, then pilot/sync and data
// symbol counts (TOTP, NPP, ASP, TOTD, NPD, ASD).
Bytes GeneralizedHead(uint32_t totp, uint8_t npp, uint8_t asp, uint32_t totd, uint8_t npd, uint8_t asd) {
  return Concat({Le(0, 2), Le(totp, 4), {npp, asp}, Le(totd, 4), {npd, asd}});
}

struct TIdCase {
  uint8_t Id;
  const char* What;
  Bytes Body;
  std::string Listed;  // the block's line in info after "block N: "
  bool DataBlock;      // Listed is only the start: the data block's own details follow
};

// The IDs libspectrum 1.5 (tzxlist) reads; it refuses every other one as
// unknown, however well formed.
bool PeerReads(uint8_t id) {
  for (uint8_t known : {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x19, 0x20, 0x21, 0x22, 0x23,
                        0x24, 0x25, 0x28, 0x2A, 0x2B, 0x30, 0x31, 0x32, 0x33, 0x35, 0x5A})
    if (id == known) return true;
  return false;
}

std::vector<TIdCase> EveryId() {
  const Bytes threeBytes = {0x42, 7, 0x42 ^ 7};  // flag, one data byte, checksum
  return {
      {0x10, "empty", Concat({Le(1000, 2), Le(0, 2)}), "ID 10 standard speed data: pause 1000 ms", false},
      {0x10, "flag and checksum only", Concat({Le(0, 2), Le(2, 2), {0x42, 0x42}}),
       "ID 10 standard speed data, pause 0 ms: offset ", true},
      {0x11, "empty", Concat({RomTimings(), {8}, Le(1000, 2), Le(0, 3)}), "ID 11 turbo speed data: pause 1000 ms",
       false},
      {0x11, "one byte", Concat({RomTimings(), {8}, Le(1000, 2), Le(3, 3), threeBytes}),
       "ID 11 turbo speed data, pause 1000 ms: offset ", true},
      {0x12, "ROM pilot", Concat({Le(2168, 2), Le(3223, 2)}), "ID 12 pure tone: 3223 pulses of 2168 T-states", false},
      {0x12, "no pulses", Concat({Le(2168, 2), Le(0, 2)}), "ID 12 pure tone: 0 pulses of 2168 T-states", false},
      {0x13, "the ROM's syncs", Concat({{2}, Le(667, 2), Le(735, 2)}), "ID 13 pulse sequence: 2 pulses", false},
      {0x13, "no pulses", {0}, "ID 13 pulse sequence: 0 pulses", false},
      {0x14, "empty", Concat({Le(855, 2), Le(1710, 2), {8}, Le(0, 2), Le(0, 3)}), "ID 14 pure data: pause 0 ms", false},
      {0x14, "one byte", Concat({Le(855, 2), Le(1710, 2), {8}, Le(0, 2), Le(3, 3), threeBytes}),
       "ID 14 pure data, pause 0 ms: offset ", true},
      {0x15, "two bytes of samples", Concat({Le(79, 2), Le(0, 2), {8}, Le(2, 3), {0xF0, 0x0F}}),
       "ID 15 direct recording", false},
      {0x15, "no samples", Concat({Le(158, 2), Le(0, 2), {8}, Le(0, 3)}), "ID 15 direct recording", false},
      {0x16, "two bytes", Sized(Concat({C64RomFields(2), {0x55, 0xAA}})), "ID 16 C64 ROM type data (deprecated)",
       false},
      {0x16, "no data", Sized(C64RomFields(0)), "ID 16 C64 ROM type data (deprecated)", false},
      {0x17, "two bytes", Sized(Concat({C64TurboFields(2), {0x55, 0xAA}})), "ID 17 C64 turbo tape data (deprecated)",
       false},
      {0x17, "no data", Sized(C64TurboFields(0)), "ID 17 C64 turbo tape data (deprecated)", false},
      // Pause, 24-bit sample rate, compression 1 (RLE), pulse count, then the pulses.
      {0x18, "two RLE pulses", Sized(Concat({Le(0, 2), Le(44100, 3), {1}, Le(2, 4), {20, 30}})), "ID 18 CSW recording",
       false},
      {0x18, "no pulses", Sized(Concat({Le(0, 2), Le(44100, 3), {1}, Le(0, 4)})), "ID 18 CSW recording", false},
      // One pilot symbol of one pulse repeated ten times; two data symbols, eight of them in one byte.
      {0x19, "pilot and a byte",
       Sized(Concat({GeneralizedHead(1, 1, 1, 8, 1, 2),
                     {0},
                     Le(2168, 2),
                     {0},
                     Le(10, 2),
                     {0},
                     Le(855, 2),
                     {0},
                     Le(1710, 2),
                     {0xA5}})),
       "ID 19 generalized data", false},
      {0x19, "no symbols", Sized(GeneralizedHead(0, 0, 0, 0, 0, 0)), "ID 19 generalized data", false},
      {0x20, "a pause", Le(500, 2), "ID 20 pause: 500 ms", false},
      {0x20, "stop", Le(0, 2), "ID 20 pause: stop the tape", false},
      {0x21, "named", Concat({{6}, Text("Loader")}), "ID 21 group start: \"Loader\"", false},
      {0x21, "no name", {0}, "ID 21 group start: \"\"", false},
      {0x22, "", {}, "ID 22 group end", false},
      {0x23, "forward", Le(2, 2), "ID 23 jump to block: by 2 blocks", false},
      {0x23, "back", Le(0xFFFF, 2), "ID 23 jump to block: by -1 blocks", false},
      {0x24, "", Le(3, 2), "ID 24 loop start: 3 repetitions", false},
      {0x25, "", {}, "ID 25 loop end", false},
      {0x26, "two calls", Concat({Le(2, 2), Le(1, 2), Le(0xFFFE, 2)}), "ID 26 call sequence: 2 calls", false},
      {0x26, "no calls", Le(0, 2), "ID 26 call sequence: 0 calls", false},
      {0x27, "", {}, "ID 27 return from sequence", false},
      // Whole length, count, then per choice a relative offset, a text length and the text.
      {0x28, "one choice", Concat({Le(8, 2), {1}, Le(1, 2), {4}, Text("Game")}), "ID 28 select block: 1 choice", false},
      {0x28, "no choices", Concat({Le(1, 2), {0}}), "ID 28 select block: 0 choices", false},
      {0x2A, "", Le(0, 4), "ID 2A stop the tape if in 48K mode", false},
      {0x2B, "high", Concat({Le(1, 4), {1}}), "ID 2B set signal level: level high", false},
      {0x2B, "low", Concat({Le(1, 4), {0}}), "ID 2B set signal level: level low", false},
      {0x30, "a text", Concat({{8}, Text("Side A\rB")}), "ID 30 text description: \"Side A / B\"", false},
      {0x30, "no text", {0}, "ID 30 text description: \"\"", false},
      {0x31, "a message", Concat({{5, 5}, Text("Start")}), "ID 31 message: \"Start\" for 5 s", false},
      {0x31, "no text", {0, 0}, "ID 31 message: \"\" for 0 s", false},
      {0x32, "two texts", Concat({Le(9, 2), {2, 0x00, 3}, Text("Pic"), {0xFF, 1}, Text("x")}),
       "ID 32 archive info: title \"Pic\", comment \"x\"", false},
      {0x32, "no texts", Concat({Le(1, 2), {0}}), "ID 32 archive info", false},
      // Type, ID and compatibility per entry: a 48K+ and a 128K that run.
      {0x33, "two entries", {2, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00}, "ID 33 hardware type: 2 machines", false},
      {0x33, "no entries", {0}, "ID 33 hardware type: 0 machines", false},
      // Flags, refresh delay, interrupt frequency, three reserved bytes.
      {0x34, "", Concat({Le(0x0140, 2), {1}, Le(50, 2), {0, 0, 0}}), "ID 34 emulation info (deprecated)", false},
      {0x35, "POKEs", Concat({Text("POKEs           "), Le(5, 4), {1, 0x80, 0x5C, 0, 0}}),
       "ID 35 custom info: \"POKEs\", 5 bytes", false},
      {0x35, "empty", Concat({Text("Instructions    "), Le(0, 4)}), "ID 35 custom info: \"Instructions\", 0 bytes",
       false},
      {0x35, "a full identifier", Concat({Text("Spectrum Screen$"), Le(3, 4), {1, 2, 3}}),
       "ID 35 custom info: \"Spectrum Screen$\", 3 bytes", false},
      // Type 0 (.z80), 24-bit length, the snapshot's bytes.
      {0x40, "three bytes", Concat({{0}, Le(3, 3), {1, 2, 3}}), "ID 40 snapshot (deprecated)", false},
      {0x40, "empty", Concat({{1}, Le(0, 3)}), "ID 40 snapshot (deprecated)", false},
      {0x5A, "", Concat({Text("XTape!"), {0x1A, 1, 20}}), "ID 5A glue", false},
      {0x7F, "undefined", Sized({0x10, 0x11, 0x14}), "ID 7F unknown: 7 bytes skipped", false},
  };
}

class TzxBlockIdsTest : public TCliTest {
 protected:
  // The line of block `number` in info's text, or "" when there is none.
  static std::string BlockLine(const std::string& out, std::size_t number) {
    const std::string start = "  block " + std::to_string(number) + ": ";
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(start, 0) == 0) return line.substr(start.size());
    return "";
  }

  void CheckListed(const std::string& out, std::size_t number, const TIdCase& c) {
    const std::string line = BlockLine(out, number);
    if (c.DataBlock)
      EXPECT_EQ(line.rfind(c.Listed, 0), 0u) << line;
    else
      EXPECT_EQ(line, c.Listed);
  }
};

TEST_F(TzxBlockIdsTest, EveryIdBeforeAndAfterAScreenIsSteppedOverExactly) {
  const Bytes screen = PatternScreen(7, true);
  const Bytes header = HeaderData(3, "PIC");
  const bool peer = std::system("command -v tzxlist >/dev/null 2>&1") == 0;
  if (!peer) std::cerr << "tzxlist (fuse-emulator-utils) is missing: the tapes are not checked with it\n";
  for (const TIdCase& c : EveryId()) {
    SCOPED_TRACE(testing::Message() << "ID " << std::hex << int(c.Id) << " " << c.What);
    const Bytes before = TTzxBuilder().Block(c.Id, c.Body).Standard(0, header).Standard(0xFF, screen).Bytes;
    const Bytes after = TTzxBuilder().Standard(0, header).Standard(0xFF, screen).Block(c.Id, c.Body).Bytes;
    // The TZX header, then per standard block its ID, pause, length and flag before the data.
    const std::size_t first = 10 + 24 + 6, shifted = first + 1 + c.Body.size();
    const struct {
      const char* Name;
      const Bytes& Tape;
      std::size_t BlockNumber, ScreenNumber, ScreenOffset;
    } places[] = {{"before.tzx", before, 1, 3, shifted}, {"after.tzx", after, 3, 2, first}};
    for (const auto& place : places) {
      SCOPED_TRACE(place.Name);
      Write(place.Name, place.Tape);
      const TRunResult info = Run({"info", place.Name});
      ASSERT_EQ(info.ExitCode, 0) << info.Err;
      EXPECT_EQ(info.Err, "");
      EXPECT_EQ(info.Out.find("damaged"), std::string::npos) << info.Out;
      EXPECT_NE(info.Out.find("  blocks: 3\n"), std::string::npos) << info.Out;
      CheckListed(info.Out, place.BlockNumber, c);
      EXPECT_NE(info.Out.find("  screens: 1\n  screen block " + std::to_string(place.ScreenNumber) + ": offset " +
                              std::to_string(place.ScreenOffset) + ", name \"PIC       \"\n"),
                std::string::npos)
          << info.Out;

      const TRunResult extract = Run({"extract", place.Name, "-o", "pic.scr"});
      ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
      EXPECT_EQ(extract.Err, "");
      EXPECT_EQ(Read("pic.scr"), screen);
      std::filesystem::remove(Path("pic.scr"));

      // The fixture's bytes are the layout as another reader understands it too.
      if (peer && PeerReads(c.Id)) {
        const std::string command = "tzxlist '" + Path(place.Name).string() + "' >/dev/null 2>&1";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << command;
      }
    }
  }
}

}  // namespace
}  // namespace tessel::test
