#include <algorithm>

#include "cli/commands.h"

namespace tessel {
namespace {

using enum TOption;

const TCommand CommandList[] = {
    {{"info", {Help, Block, Json}, false, true},
     "describe screen files and tapes",
     "Usage: tessel-cli info FILE... [--block N] [--json]\n"
     "\n"
     "Describes each FILE. For a screen: its size, whether it is a screen (6912 bytes\n"
     "or more), whether it uses FLASH, and for each display mode 1-8 the set-bit count\n"
     "and loading time. For a tape: every block and the screens with their tape names.\n"
     "\n"
     "  --block N   describe the screen in block N of a tape instead\n"
     "  --json      write one JSON array with an object per file\n"
     "  -h, --help  show this help\n",
     RunInfo},
    {{"render", {Help, Output, Mode, Zoom, Phase, Block}, true, false},
     "draw a screen into a PNG image",
     "Usage: tessel-cli render FILE -o OUT.png [--mode N] [--zoom Z] [--phase 0|1] [--block N]\n"
     "\n"
     "  -o, --output OUT  the PNG file to write (RGB, 8 bits a channel)\n"
     "  --mode N          display mode 1-8 (default 1):\n"
     "                      1 Original, 2 Optimized, 3 Optimized v2, 4 Inverted,\n"
     "                      5-8 the same in monochrome\n"
     "  --zoom Z          each Spectrum pixel becomes Z x Z pixels, 1-8 (default 1)\n"
     "  --phase 0|1       1 draws the FLASH frame (the normal one if there is none)\n"
     "  --block N         the screen block N of a tape\n"
     "  -h, --help        show this help\n",
     RunRender},
    {{"convert", {Help, Output, Mode, Block}, true, false},
     "write a display mode's screen data to a new file",
     "Usage: tessel-cli convert FILE -o OUT.scr [--mode N] [--block N]\n"
     "\n"
     "Writes the screen data of display mode N. A screen file keeps all its bytes,\n"
     "also those past 6912; a tape block gives its 6912 bytes.\n"
     "\n"
     "  -o, --output OUT  the file to write\n"
     "  --mode N          display mode 1-8 (default 1)\n"
     "  --block N         the screen block N of a tape\n"
     "  -h, --help        show this help\n",
     RunConvert},
    {{"extract", {Help, Output, Block}, true, false},
     "copy a screen block out of a tape",
     "Usage: tessel-cli extract TAPE [--block N] -o OUT.scr\n"
     "\n"
     "  -o, --output OUT  the screen file to write (6912 bytes)\n"
     "  --block N         the screen block N (needed when the tape holds several)\n"
     "  -h, --help        show this help\n",
     RunExtract},
    {{"wav", {Help, Output, Mode, Block, Name, Rate, Bits}, true, false},
     "write the tape signal that loads a screen",
     "Usage: tessel-cli wav FILE -o OUT.wav [--mode N] [--block N] [--name TEXT] [--rate HZ] [--bits 8|16]\n"
     "\n"
     "Writes the sound a Spectrum loads with LOAD \"\" SCREEN$: a code header, then the\n"
     "screen of display mode N as a data block.\n"
     "\n"
     "  -o, --output OUT  the WAV file to write\n"
     "  --mode N          display mode 1-8 (default 1)\n"
     "  --block N         the screen block N of a tape\n"
     "  --name TEXT       the tape name, up to 10 Latin-1 characters (default: the\n"
     "                    tape's name for the block, or one made from the file name)\n"
     "  --rate HZ         samples a second, 8000-65535 (default 22050)\n"
     "  --bits 8|16       bits a sample (default 16)\n"
     "  -h, --help        show this help\n",
     RunWav},
    {{"save", {Help, Mode, Block}, false, false},
     "write a display mode back into its file",
     "Usage: tessel-cli save FILE [--mode N] [--block N]\n"
     "\n"
     "Writes the screen of display mode N back into FILE: a whole screen file, or the\n"
     "screen block of a tape with its checksum. The previous contents are kept as\n"
     "FILE.BAK beside it (game.tap.BAK for game.tap).\n"
     "\n"
     "  --mode N    display mode 1-8 (default 1)\n"
     "  --block N   the screen block N of a tape\n"
     "  -h, --help  show this help\n",
     RunSave},
};

}  // namespace

std::span<const TCommand> Commands() { return CommandList; }

const TCommand* FindCommand(std::string_view name) {
  auto it = std::ranges::find_if(CommandList, [&](const TCommand& c) { return c.Syntax.Name == name; });
  return it == std::end(CommandList) ? nullptr : &*it;
}

}  // namespace tessel
