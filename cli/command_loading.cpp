// tessel-cli loading: the live loading view as an animated GIF or PNG frames.
#include <filesystem>
#include <optional>

#include "cli/atomic_output.h"
#include "cli/cli_errors.h"
#include "cli/commands.h"
#include "cli/frame_names.h"
#include "cli/gif_writer.h"
#include "cli/input_file.h"
#include "cli/png_writer.h"
#include "screen/display_frame.h"
#include "screen/display_modes.h"
#include "tape/loading_timeline.h"

namespace tessel {
namespace {

// The rate the window plays at and `wav` writes by default: the pulses'
// rounding to whole samples, and so the timeline, depends on it.
constexpr uint32_t SignalHz = 22050;

// Output frame n shows the display at n / fps seconds, so the animation runs
// with the sound even though the Spectrum's 50.08 Hz is not a GIF's 50.
class TLoadingFrames {
 public:
  TLoadingFrames(const ScreenData& screen, const TSpeccyName& name, int fps)
      : Screen(screen), Timeline(screen, name, SignalHz), Fps(uint64_t(fps)) {}

  uint64_t Count() const { return (Timeline.Samples() * Fps + SignalHz - 1) / SignalHz; }

  const TDisplayFrame& Draw(uint64_t n) {
    const TLoadingFrame shown = Timeline.Frame(TLoadingTimeline::FrameAtUs(int64_t(n * 1'000'000 / Fps)));
    DrawDisplay(Display, PartlyLoaded(Screen, shown.LoadedBytes), shown.Border, shown.FlashPhase);
    return Display;
  }

 private:
  const ScreenData& Screen;
  TLoadingTimeline Timeline;
  uint64_t Fps;
  TDisplayFrame Display;
};

void WriteGif(TLoadingFrames& frames, const TOptions& options, const std::string& path) {
  TGifWriter gif(options.Zoom);
  for (uint64_t n = 0; n < frames.Count(); ++n) gif.Add(frames.Draw(n), 100 / options.Fps);
  WriteFileAtomically(path, gif.Finish());
}

// Each frame is written whole; when one fails, the frames this run has
// created go again, so a failed run leaves no partial sequence behind.
void WritePngs(TLoadingFrames& frames, const TOptions& options, const TFrameNames& names) {
  std::vector<std::string> created;
  try {
    for (uint64_t n = 0; n < frames.Count(); ++n) {
      const std::string path = names.Frame(n + 1);
      RefuseOverwritingInput(options.Files.front(), path);
      std::error_code error;
      const bool existed = std::filesystem::exists(path, error);
      TOutputFile output(path);
      WritePng(frames.Draw(n), options.Zoom, [&output](std::span<const uint8_t> bytes) { output.Write(bytes); });
      output.Finish();
      if (!existed) created.push_back(path);
    }
  } catch (...) {
    std::error_code ignored;
    for (const std::string& path : created) std::filesystem::remove(path, ignored);
    throw;
  }
}

}  // namespace

int RunLoading(const TOptions& options) {
  const std::string& file = options.Files.front();
  std::optional<TSpeccyName> name;
  if (options.Name) name = NameFromOption(*options.Name);
  const TFrameNames names = ParseFrameNames(*options.Output);
  if (names.Gif) RefuseOverwritingInput(file, names.Path);
  const TChosenScreen screen = ChooseScreen(LoadInput(file, options.Import), options.Block);
  const ScreenData data = DeriveMode(screen.Data, options.Mode);
  TLoadingFrames frames(data, name.value_or(screen.Name), options.Fps);
  if (names.Gif)
    WriteGif(frames, options, names.Path);
  else
    WritePngs(frames, options, names);
  return 0;
}

}  // namespace tessel
