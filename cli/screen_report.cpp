#include "cli/screen_report.h"

#include "screen/display_modes.h"
#include "screen/screen_data.h"

namespace tessel {

TScreenReport ReportScreen(std::span<const uint8_t> data) {
  TScreenReport report;
  report.Size = data.size();
  report.IsScreen = IsScreen(data);
  if (!report.IsScreen) return report;
  report.UsesFlash = UsesFlash(data);
  constexpr uint64_t ScreenBits = ScreenBytes * 8;
  const std::array<ScreenData, ModeCount> modes = DeriveModes(data);
  for (int m = 1; m <= ModeCount; ++m) {
    TModeFigures f;
    f.Mode = m;
    f.SetBits = CountOneBits(modes[std::size_t(m - 1)]);
    f.Percent = double(f.SetBits) / double(ScreenBits) * 100;
    // The same figure the bit-count line shows, wrapping as it does.
    f.LoadingTimeMs = LoadingTimeMicros(f.SetBits) / 1000;
    report.Modes.push_back(f);
  }
  return report;
}

}  // namespace tessel
