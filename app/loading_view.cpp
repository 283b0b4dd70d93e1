#include "app/loading_view.h"

#include <array>

#include "app/picture_view.h"

namespace tessel {
namespace {

// A display refresh: the Spectrum's 50 Hz frames land on the next one.
constexpr int TickMs = 16;

const std::array<QRgb, 16>& PaletteRgb() {
  static const std::array<QRgb, 16> palette = [] {
    std::array<QRgb, 16> colours{};
    for (int i = 0; i < 16; ++i) {
      const RGB c = DisplayColor(uint8_t(i));
      colours[std::size_t(i)] = qRgb(c.R, c.G, c.B);
    }
    return colours;
  }();
  return palette;
}

}  // namespace

TLoadingView::TLoadingView(TPictureView& view, std::function<int64_t()> position)
    : View(view),
      Position(std::move(position)),
      Picture(TDisplayFrame::Width, TDisplayFrame::Height, QImage::Format_RGB32) {
  Ticker.setInterval(TickMs);
  Ticker.setTimerType(Qt::PreciseTimer);
  connect(&Ticker, &QTimer::timeout, this, &TLoadingView::Tick);
}

void TLoadingView::Start(std::span<const uint8_t> screen, const TSpeccyName& name, uint32_t hz, int zoom) {
  Screen.assign(screen.begin(), screen.end());
  Timeline.emplace(screen, name, hz);
  Zoom = zoom;
  Draw(TLoadingTimeline::FrameAtUs(Position()));
  Ticker.start();
}

void TLoadingView::Stop() {
  Ticker.stop();
  Timeline.reset();
  View.ClearOverlay();
}

void TLoadingView::Tick() {
  const int64_t us = Position();
  if (!Timeline || us < 0) return;
  const uint64_t frame = TLoadingTimeline::FrameAtUs(us);
  if (frame != vShownFrame) Draw(frame);
}

void TLoadingView::Draw(uint64_t index) {
  if (!Timeline) return;
  const TLoadingFrame shown = Timeline->Frame(index);
  DrawDisplay(Display, PartlyLoaded(Screen, shown.LoadedBytes), shown.Border, shown.FlashPhase);
  const auto& palette = PaletteRgb();
  for (int y = 0; y < TDisplayFrame::Height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(Picture.scanLine(y));
    const uint8_t* indices = &Display.Pixels[std::size_t(y) * TDisplayFrame::Width];
    for (int x = 0; x < TDisplayFrame::Width; ++x) row[x] = palette[indices[x]];
  }
  vShownFrame = index;
  View.ShowOverlay(Picture, Zoom);
}

}  // namespace tessel
