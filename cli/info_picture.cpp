// info for pictures: how the picture became a screen, as text and as JSON.
#include <cstdio>

#include "cli/info_output.h"
#include "formats/image_decode.h"

namespace tessel {
namespace {

// The cells named in full; the rest are counted.
constexpr std::size_t CellsNamed = 5;

std::string CellText(const TCellPlace& cell) {
  return "column " + std::to_string(cell.Column) + ", row " + std::to_string(cell.Row);
}

std::string ErrorText(double error) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", error);
  return text;
}

std::string HowText(const TPictureFile& p) {
  if (p.Exact) return "exact (the picture is a Spectrum screen)";
  std::string how = "converted (";
  if (!p.ScreenShaped) how += std::string(FitName(p.Options.Fit)) + ", ";
  how += "dither " + std::string(DitherName(p.Options.Dither));
  if (p.Options.NoBright) how += ", no BRIGHT";
  if (p.Options.Mono) how += ", monochrome";
  return how + ")";
}

}  // namespace

void PrintPictureText(std::ostream& out, const TInput& input) {
  const TPictureFile& p = *input.Picture;
  out << "  file size: " << input.Bytes.size() << " bytes\n";
  out << "  image: " << PictureFormatName(p.Format) << ", " << p.Width << " x " << p.Height << " pixels\n";
  out << "  import: " << HowText(p) << "\n";
  if (!p.BrokenCells.empty()) {
    out << "  cells off the Spectrum's rules: " << p.BrokenCells.size() << ": ";
    for (std::size_t i = 0; i < p.BrokenCells.size() && i < CellsNamed; ++i)
      out << (i ? "; " : "") << CellText(p.BrokenCells[i]);
    if (p.BrokenCells.size() > CellsNamed) out << "; and " << p.BrokenCells.size() - CellsNamed << " more";
    out << "\n";
  }
  out << "  mean error: " << ErrorText(p.MeanError) << " (OKLab)\n";
  PrintScreenText(out, ReportScreen(input.Screens.front().Data));
}

void WritePictureJson(TJsonWriter& w, const TInput& input) {
  const TPictureFile& p = *input.Picture;
  w.Key("fileSize"), w.Number(int64_t(input.Bytes.size()));
  w.Key("image"), w.BeginObject();
  w.Key("format"), w.String(PictureFormatName(p.Format));
  w.Key("width"), w.Number(int64_t(p.Width));
  w.Key("height"), w.Number(int64_t(p.Height));
  w.Key("import"), w.String(p.Exact ? "exact" : "converted");
  w.Key("screenShaped"), w.Bool(p.ScreenShaped);
  w.Key("fit"), w.String(FitName(p.Options.Fit));
  w.Key("dither"), w.String(DitherName(p.Options.Dither));
  w.Key("noBright"), w.Bool(p.Options.NoBright);
  w.Key("mono"), w.Bool(p.Options.Mono);
  w.Key("brokenCells"), w.Number(int64_t(p.BrokenCells.size()));
  w.Key("firstBrokenCells"), w.BeginArray();
  for (std::size_t i = 0; i < p.BrokenCells.size() && i < CellsNamed; ++i) {
    w.BeginObject();
    w.Key("column"), w.Number(int64_t(p.BrokenCells[i].Column));
    w.Key("row"), w.Number(int64_t(p.BrokenCells[i].Row));
    w.EndObject();
  }
  w.EndArray();
  w.Key("meanError"), w.Number(p.MeanError, 4);
  w.EndObject();
  WriteScreenJson(w, ReportScreen(input.Screens.front().Data));
}

}  // namespace tessel
