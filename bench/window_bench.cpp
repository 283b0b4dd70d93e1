// The window's hot paths on the offscreen platform: a mode change (first visit,
// which derives and renders the mode, and a return visit, which only recounts
// and shows it), a tape load with several screens through the display slots,
// Page Down through folders of 20, 5,000 and 20,000 screens (target: at most
// 20 ms to the next screen shown at 20,000, at most 1.5 times 20 files), the
// FLASH GIF export at zoom 4 (target: under 50 ms) and a change on the import
// bar for a 1920 x 1080 JPEG on display, converted again, shown and painted
// (target: under 30 ms).

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

#include "app/hex_form.h"
#include "app/import_bar.h"
#include "app/main_form.h"
#include "app/picker_form.h"
#include "app/picture_view.h"
#include "app/recent_files.h"
#include "app/save_soon.h"
#include "app/screen_export.h"
#include "app/screen_slots.h"
#include "app/sound_player.h"
#include "foundation/qt/settings_store.h"

namespace tessel {
namespace {

class TSilentPlayer : public TSoundPlayer {
 public:
  void Play(std::shared_ptr<const TWaveFile>) override {}
  void Stop() override {}
  bool Advancing() const override { return false; }
  int64_t PlayedUs() const override { return -1; }
};

ScreenData RandomScreen(unsigned seed) {
  std::mt19937 random(seed);
  ScreenData screen(ScreenBytes);
  for (auto& b : screen) b = uint8_t(random());
  return screen;
}

void AppendBlock(std::vector<uint8_t>& tape, uint8_t flag, const std::vector<uint8_t>& data) {
  const std::size_t length = data.size() + 2;
  tape.push_back(uint8_t(length));
  tape.push_back(uint8_t(length >> 8));
  tape.push_back(flag);
  uint8_t check = flag;
  for (uint8_t b : data) check ^= b;
  tape.insert(tape.end(), data.begin(), data.end());
  tape.push_back(check);
}

void WriteFile(const QString& name, const std::vector<uint8_t>& bytes) {
  std::ofstream(name.toStdString(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct TWindow {
  explicit TWindow(TWindowHooks hooks = PlainHooks()) : Hooks(std::move(hooks)) {
    WriteFile(Screen, RandomScreen(7));
    Form.show();
    QApplication::processEvents();
  }

  TWindowHooks Hooks;
  TSilentPlayer Player;
  TPickerForm Picker{Hooks};
  THexForm Hex{Hooks};
  TMainForm Form{Hooks, Picker, Hex, Player};
  QTemporaryDir Folder;
  QString Screen = Folder.filePath("pic.scr");
};

void BM_ModeChangeFirstVisit(benchmark::State& state) {
  TWindow window;
  int mode = 1;
  for (auto _ : state) {
    state.PauseTiming();
    window.Form.LoadFile(window.Screen);
    mode = mode % 7 + 2;  // 2..8, each derived anew after the load
    state.ResumeTiming();
    window.Form.SetMode(mode);
  }
}
BENCHMARK(BM_ModeChangeFirstVisit);

void BM_ModeChangeReturnVisit(benchmark::State& state) {
  TWindow window;
  window.Form.LoadFile(window.Screen);
  for (int m = 1; m <= 8; ++m) window.Form.SetMode(m);
  int mode = 1;
  for (auto _ : state) {
    mode = mode % 8 + 1;
    window.Form.SetMode(mode);
  }
}
BENCHMARK(BM_ModeChangeReturnVisit);

class TPickSecond : public TSlotsEvents {
 public:
  const TTAPBlock* PickBlock(const TAP& tape) override { return ScreenBlocks(tape).at(1); }
};

void BM_LoadTapeWithSeveralScreens(benchmark::State& state) {
  QTemporaryDir folder;
  std::vector<uint8_t> tape;
  for (unsigned i = 0; i < 8; ++i) {
    std::vector<uint8_t> header(17, ' ');
    header[0] = 3;
    header[11] = 0x00, header[12] = 0x1B, header[13] = 0x00, header[14] = 0x40, header[15] = 0, header[16] = 0;
    AppendBlock(tape, 0, header);
    AppendBlock(tape, 255, RandomScreen(100 + i));
  }
  const QString name = folder.filePath("eight.tap");
  WriteFile(name, tape);
  TPickSecond events;
  TScreenSlots screenSlots(events);
  for (auto _ : state) screenSlots.LoadFile(name.toStdString());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(tape.size()));
}
BENCHMARK(BM_LoadTapeWithSeveralScreens);

// Page Down: the next file read, rendered and painted; the folder is listed
// and sorted on the first press of a visit. Every file is a screen of its own,
// named as cameras and emulators number them, so the natural order has digits
// to compare. The recent files go to a real settings file, saved as the
// program saves them: once the browsing pauses. Goal: at most 20 ms a press
// at 20,000 files, and at most 1.5 times a folder of 20.
void BM_PageDownInAFolder(benchmark::State& state) {
  const int count = int(state.range(0));
  QTemporaryDir folder;
  TSettingsStore store(folder.filePath("settings/tessel.conf"));
  TSaveSoon saveSoon([&store] { store.Flush(); });
  TWindowHooks hooks = PlainHooks();
  hooks.WriteRecent = [&](const QStringList& files) {
    WriteRecentFiles(store, files, TSave::Later);
    saveSoon.Start();
  };
  TWindow window(hooks);
  for (int i = 0; i < count; ++i)
    WriteFile(folder.filePath(QString("screen %1.scr").arg(i)), RandomScreen(1000 + unsigned(i % 1000)));
  const QString first = folder.filePath("screen 0.scr");
  window.Form.LoadFile(first);
  int shown = 0;
  for (auto _ : state) {
    if (++shown == count) {
      state.PauseTiming();
      window.Form.LoadFile(first);
      shown = 1;
      state.ResumeTiming();
    }
    window.Form.BrowseFile(1);
    window.Form.SCR->repaint();
  }
}
BENCHMARK(BM_PageDownInAFolder)->Arg(20)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Export of the animated GIF at zoom 4 (1024 x 768, both FLASH phases),
// encoded and written to a file.
void BM_ExportFlashGifAtZoom4(benchmark::State& state) {
  QTemporaryDir folder;
  ScreenData screen = RandomScreen(77);
  for (std::size_t i = PixelBytes; i < ScreenBytes; i += 3) screen[i] |= 0x80;
  const QString name = folder.filePath("flash.gif");
  for (auto _ : state) WriteNewFile(name, FlashGifBytes(screen, 4), {});
}
BENCHMARK(BM_ExportFlashGifAtZoom4)->Unit(benchmark::kMillisecond);

// Each change alternates between no dithering and the method of the
// argument, so every iteration converts afresh.
void BM_ImportBarChange1080p(benchmark::State& state) {
  TWindow window;
  QImage photo(1920, 1080, QImage::Format_RGB888);
  std::mt19937 random(3);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x)
      photo.setPixel(x, y, qRgb(x * 255 / 1919, y * 255 / 1079, int((x ^ y) & 255) / 2 + int(random() % 32)));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "JPG", 90);
  const QString file = window.Folder.filePath("photo.jpg");
  WriteFile(file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  window.Form.LoadFile(file);
  QApplication::processEvents();
  const int method = int(state.range(0));
  int index = 0;
  for (auto _ : state) {
    index = index == 0 ? method : 0;
    window.Form.ImportBar->DitherBox->setCurrentIndex(index);
    window.Form.repaint();
  }
  state.SetLabel(window.Form.ImportBar->DitherBox->itemText(method).toStdString() + " and back");
}
BENCHMARK(BM_ImportBarChange1080p)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
