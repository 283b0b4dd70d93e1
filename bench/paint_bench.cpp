// A mode change as the user sees it: the mode chosen, the window's widgets
// painted and the picture sent to the X server, on a real xcb window (run
// under Xvfb by paint_bench.sh; the offscreen platform would leave out the
// upload). A return visit only recounts and shows; a first visit also
// derives and renders the mode. Goals: 1.5 ms at zoom 5, 1 ms at zoom 2.

#include <xcb/xcb.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "app/hex_form.h"
#include "app/main_form.h"
#include "app/picker_form.h"
#include "app/picture_view.h"
#include "app/sound_player.h"

namespace tessel {
namespace {

class TSilentPlayer : public TSoundPlayer {
 public:
  void Play(std::shared_ptr<const TWaveFile>) override {}
  void Stop() override {}
  bool Advancing() const override { return false; }
  int64_t PlayedUs() const override { return -1; }
};

// Waits until the X server has done everything asked of it so far: the
// painted picture is then on the server, not in a queue.
void RoundTrip() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

struct TWindow {
  explicit TWindow(int zoom) {
    std::mt19937 random(7);
    std::vector<char> screen(6912);
    for (char& b : screen) b = char(random());
    std::ofstream(Screen.toStdString(), std::ios::binary).write(screen.data(), std::streamsize(screen.size()));
    Form.show();
    Form.LoadFile(Screen);
    Form.ZoomWindow(zoom);
    Settle();
  }
  void Settle() {
    QApplication::processEvents();
    RoundTrip();
  }

  TWindowHooks Hooks = PlainHooks();
  TSilentPlayer Player;
  TPickerForm Picker{Hooks};
  THexForm Hex{Hooks};
  TMainForm Form{Hooks, Picker, Hex, Player};
  QTemporaryDir Folder;
  QString Screen = Folder.filePath("pic.scr");
};

void BM_ModeChangePaintedReturnVisit(benchmark::State& state) {
  TWindow window(int(state.range(0)));
  for (int m = 1; m <= 8; ++m) window.Form.SetMode(m), window.Settle();
  state.SetLabel("zoom " + std::to_string(window.Form.SCR->Zoom() / 100));
  int mode = 1;
  for (auto _ : state) {
    mode = mode % 8 + 1;
    window.Form.SetMode(mode);
    window.Settle();
  }
}
BENCHMARK(BM_ModeChangePaintedReturnVisit)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ModeChangePaintedFirstVisit(benchmark::State& state) {
  TWindow window(int(state.range(0)));
  state.SetLabel("zoom " + std::to_string(window.Form.SCR->Zoom() / 100));
  int mode = 1;
  for (auto _ : state) {
    state.PauseTiming();
    window.Form.LoadFile(window.Screen);
    window.Settle();
    mode = mode % 7 + 2;  // 2..8, each derived anew after the load
    state.ResumeTiming();
    window.Form.SetMode(mode);
    window.Settle();
  }
}
BENCHMARK(BM_ModeChangePaintedFirstVisit)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessel

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::fprintf(stderr, "paint benchmarks need an X display (bench/paint_bench.sh starts Xvfb)\n");
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
