// Builds the ZXSpectrumNext TrueType font from the hand-drawn glyph source.
// Usage: tessel-zxfont <glyphs.txt> <output.ttf>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "glyph_source.h"
#include "ttf_writer.h"

int main(int argc, char** argv) {
  using namespace tessel::zxfont;
  if (argc != 3) {
    std::cerr << "usage: tessel-zxfont <glyphs.txt> <output.ttf>\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const auto glyphs = ReadGlyphSource(in);
    const auto font = BuildTrueType(
        glyphs,
        {"ZXSpectrumNext", "Version 1.000", "Copyright (c) Tidewell. Drawn for Tessel; free to use with the program."});
    // Written beside the target and renamed, so a failed run leaves no half font
    // that the build would take as up to date.
    const std::string temp = std::string(argv[2]) + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
      if (!out.flush()) throw std::runtime_error("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), argv[2]) != 0) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
