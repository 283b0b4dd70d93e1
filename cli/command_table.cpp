#include <algorithm>

#include "cli/commands.h"

namespace tessel {
namespace {

using enum TOption;

// How a picture becomes a screen, for every command that opens one.
#define PICTURE_OPTIONS                                                                   \
  "  --fit, --fill, --stretch\n"                                                          \
  "                    a picture of another size than a screen's is scaled to 256 x\n"   \
  "                    192 whole in black bands (fit, the default), covering the\n"       \
  "                    screen with its overhang cut off (fill), or to both sides\n"       \
  "  --dither METHOD   none (default: each cell its best attribute and pixels),\n"        \
  "                    bayer4, bayer8 (ordered), floyd (Floyd-Steinberg), atkinson\n"     \
  "  --no-bright       keep BRIGHT off in every cell\n"                                  \
  "  --mono            black and white only\n"

const TCommand CommandList[] = {
    {{"info", {Help, Block, Json, Fit, Fill, Stretch, Dither, NoBright, Mono}, false, true},
     "describe screen files, tapes, snapshots and archives",
     "Usage: tessel-cli info FILE... [--block N] [--json]\n"
     "\n"
     "Describes each FILE. For a screen: its size, whether it is a screen (6912 bytes\n"
     "or more), whether it uses FLASH, and for each display mode 1-10 the set-bit count\n"
     "and loading time. For a tape: every block (a TZX tape's with its ID and what it\n"
     "holds, texts and archive info included) and the screens with their tape names.\n"
     "For a snapshot (.sna, .z80): the machine and its screens, the one shown first.\n"
     "For a +3DOS file: its header and its screen. For a ZIP archive: its entries and\n"
     "the screens in them. For a picture (.png, .gif, .jpg, .bmp): its size, whether\n"
     "it was read exactly (it already was a Spectrum screen) or converted, the cells\n"
     "that kept it from being exact (column 0-31, row 0-23), the mean OKLab error of\n"
     "the screen against the picture, and the screen's figures. A file is read by\n"
     "what it holds where its extension says otherwise (a .tap that is a TZX tape),\n"
     "and a note says so.\n"
     "\n"
     "  --block N   describe the screen in block N of a tape, or screen N of a\n"
     "              snapshot or archive, instead\n"
     "  --json      write one JSON array with an object per file\n"
     PICTURE_OPTIONS
     "  -h, --help  show this help\n",
     RunInfo},
    {{"render", {Help, Output, Mode, Zoom, Phase, Block, Fit, Fill, Stretch, Dither, NoBright, Mono}, true, false},
     "draw a screen into a PNG image or an animated GIF",
     "Usage: tessel-cli render FILE -o OUT.png|OUT.gif [--mode N] [--zoom Z] [--phase 0|1] [--block N]\n"
     "\n"
     "The output's name chooses the format: .png a picture (RGB, 8 bits a channel),\n"
     ".gif the FLASH animation (both phases, 320 ms each, looping; one frame for a\n"
     "screen without FLASH). Other names are refused. -o - writes a PNG to standard\n"
     "output (not to a terminal).\n"
     "\n"
     "  -o, --output OUT  the image file to write, or - for standard output\n"
     "  --mode N          display mode 1-10 (default 1):\n"
     "                      1 Original, 2 Optimized, 3 Optimized v2, 4 Inverted,\n"
     "                      5-8 the same in monochrome, 9 Fewest bits (mode 1's\n"
     "                      picture in the fewest set bits), 10 the same for mode 5\n"
     "  --zoom Z          each Spectrum pixel becomes Z x Z pixels, 1-8 (default 1)\n"
     "  --phase 0|1       1 draws the FLASH frame (the normal one if there is none);\n"
     "                    a GIF holds both phases\n"
     "  --block N         the screen block N of a tape, screen N of a snapshot or archive\n"
     PICTURE_OPTIONS
     "  -h, --help        show this help\n",
     RunRender},
    {{"convert", {Help, Output, Mode, Block, Fit, Fill, Stretch, Dither, NoBright, Mono}, true, false},
     "write a display mode's screen data to a new file",
     "Usage: tessel-cli convert FILE -o OUT.scr|OUT.tap [--mode N] [--block N]\n"
     "                         [--fit|--fill|--stretch] [--dither METHOD] [--no-bright] [--mono]\n"
     "\n"
     "Writes the screen data of display mode N. A screen file keeps all its bytes,\n"
     "also those past 6912; a screen from any other file gives its 6912 bytes. An\n"
     "output named .tap becomes a tape: a code header with the screen's tape name,\n"
     "then the screen. A picture becomes a screen first: exactly, when it already is\n"
     "one (256 x 192, or 320 x 240 or 352 x 296 with a border, at any whole zoom,\n"
     "in Spectrum colours, two a cell), else converted as the options below say.\n"
     "\n"
     "  -o, --output OUT  the file to write, or - for standard output\n"
     "  --mode N          display mode 1-10 (default 1)\n"
     "  --block N         the screen block N of a tape, screen N of a snapshot or archive\n"
     PICTURE_OPTIONS
     "  -h, --help        show this help\n",
     RunConvert},
    {{"extract", {Help, Output, Block, Fit, Fill, Stretch, Dither, NoBright, Mono}, true, false},
     "copy a screen out of a tape, snapshot, +3DOS file or archive",
     "Usage: tessel-cli extract FILE [--block N] -o OUT.scr\n"
     "\n"
     "  -o, --output OUT  the screen file to write (6912 bytes), or - for standard output\n"
     "  --block N         the screen block N of a tape, screen N of a snapshot or\n"
     "                    archive (needed when the file holds several)\n"
     PICTURE_OPTIONS
     "  -h, --help        show this help\n",
     RunExtract},
    {{"wav", {Help, Output, Mode, Block, Name, Rate, Bits, Timing, Fit, Fill, Stretch, Dither, NoBright, Mono}, true, false},
     "write the tape signal that loads a screen",
     "Usage: tessel-cli wav FILE -o OUT.wav [--mode N] [--block N] [--name TEXT] [--rate HZ] [--bits 8|16]\n"
     "                     [--timing rounded|exact]\n"
     "\n"
     "Writes the sound a Spectrum loads with LOAD \"\" SCREEN$: a code header, then the\n"
     "screen of display mode N as a data block.\n"
     "\n"
     "  -o, --output OUT  the WAV file to write, or - for standard output\n"
     "  --mode N          display mode 1-10 (default 1)\n"
     "  --block N         the screen block N of a tape, screen N of a snapshot or archive\n"
     "  --name TEXT       the tape name, up to 10 Latin-1 characters (default: the\n"
     "                    tape's name for the block, or one made from the file name)\n"
     "  --rate HZ         samples a second, 8000-65535 (default 22050)\n"
     "  --bits 8|16       bits a sample (default 16)\n"
     "  --timing rounded|exact\n"
     "                    rounded (default) rounds every pulse half to whole samples\n"
     "                    on its own; exact puts every edge on the sample nearest\n"
     "                    its true time, so the sound lasts the same at any rate\n"
     PICTURE_OPTIONS
     "  -h, --help        show this help\n",
     RunWav},
    {{"save", {Help, Mode, Block}, false, false},
     "write a display mode back into its file",
     "Usage: tessel-cli save FILE [--mode N] [--block N]\n"
     "\n"
     "Writes the screen of display mode N back into FILE: a whole screen file, the\n"
     "screen block of a tape (TAP or TZX) with its checksum, the screen bank of a\n"
     "snapshot (a compressed .z80 page is packed anew) or the screen of a +3DOS file\n"
     "under its header. A ZIP archive is never written. The previous contents are\n"
     "kept as FILE.BAK beside it (game.tap.BAK for game.tap).\n"
     "\n"
     "  --mode N    display mode 1-10 (default 1)\n"
     "  --block N   the screen block N of a tape, screen N of a snapshot\n"
     "  -h, --help  show this help\n",
     RunSave},
    {{"loading", {Help, Output, Mode, Block, Name, Zoom, Fps, Fit, Fill, Stretch, Dither, NoBright, Mono}, true, false},
     "animate the screen loading as a Spectrum shows it",
     "Usage: tessel-cli loading FILE -o OUT.gif [--mode N] [--fps 25|50] [--block N] [--zoom Z] [--name TEXT]\n"
     "\n"
     "Draws what a Spectrum shows while it loads the sound of `wav` (at 22050 Hz): the\n"
     "border stripes of the ROM loader, red and cyan through the leaders, blue and\n"
     "yellow through the data, and the screen filling in by address, attributes\n"
     "last. Frames are 320 x 240 (the screen in its border) and follow the sound's\n"
     "own time, from its first sample to its last.\n"
     "\n"
     "  -o, --output OUT  a .gif file: one looping animated GIF; an existing folder:\n"
     "                    PNG files frame-00001.png, frame-00002.png, ... in it; or a\n"
     "                    name with one %d or %0Nd field (load-%04d.png): PNG files\n"
     "                    numbered from 1\n"
     "  --mode N          display mode 1-10 (default 1)\n"
     "  --fps 25|50       frames a second (default 25)\n"
     "  --block N         the screen block N of a tape\n"
     "  --zoom Z          each Spectrum pixel becomes Z x Z pixels, 1-8 (default 1)\n"
     "  --name TEXT       the tape name in the header, as for `wav`\n"
     PICTURE_OPTIONS
     "  -h, --help        show this help\n",
     RunLoading},
};

}  // namespace

std::span<const TCommand> Commands() { return CommandList; }

const TCommand* FindCommand(std::string_view name) {
  auto it = std::ranges::find_if(CommandList, [&](const TCommand& c) { return c.Syntax.Name == name; });
  return it == std::end(CommandList) ? nullptr : &*it;
}

}  // namespace tessel
