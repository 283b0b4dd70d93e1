#pragma once
// Key codes as the window handlers see them: Windows virtual-key numbers, so a
// handler reads "Key == 27" for Escape whatever the toolkit calls it. Remote
// controls and multimedia keyboards send function keys in bursts with a
// modifier; TranslateKey turns those bursts back into the key that was meant.

#include <QKeyEvent>
#include <QObject>
#include <Qt>

#include <cstdint>
#include <functional>

namespace tessel {

namespace vk {
inline constexpr int Back = 8, Tab = 9, Enter = 13, Shift = 16, Control = 17, Menu = 18;
inline constexpr int Pause = 19, Capital = 20, Escape = 27, Space = 32;
inline constexpr int Prior = 33, Next = 34, End = 35, Home = 36;
inline constexpr int Left = 37, Up = 38, Right = 39, Down = 40;
inline constexpr int Print = 42, Snapshot = 44, Insert = 45, Delete = 46, Help = 47;
inline constexpr int LWin = 91, Apps = 93, Sleep = 95, Numpad0 = 96;
inline constexpr int Multiply = 106, Add = 107, Subtract = 109, Decimal = 110, Divide = 111;
inline constexpr int F1 = 112, F2 = 113, F3 = 114, F4 = 115, F5 = 116, F6 = 117;
inline constexpr int F10 = 121, F12 = 123, F13 = 124, F24 = 135;
inline constexpr int NumLock = 144, Scroll = 145;
inline constexpr int VolumeMute = 173, VolumeDown = 174, VolumeUp = 175;
inline constexpr int MediaNextTrack = 176, MediaPrevTrack = 177, MediaStop = 178, MediaPlayPause = 179;
inline constexpr int Play = 250;
// Not assigned by the system; the program's own codes for translated keys.
inline constexpr int Record = 14;
inline constexpr int SecondEnter = 15;
}  // namespace vk

// The Qt key the keypad-Enter filter sends instead of Qt::Key_Enter. It lies in
// Qt's range for special keys but is not one of Qt's own codes.
inline constexpr int QtKeySecondEnter = 0x0100ff0f;

// The virtual-key code of a Qt key (0 when it has none). Keypad digits and
// operators need the keypad modifier to get their keypad codes.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Qt key for a virtual-key code (0 when there is none); the inverse of
// VirtualKeyFromQt for keys without the keypad modifier.
int QtKeyFromVirtualKey(int virtualKey);
// The virtual-key code of a key event.
int VirtualKey(const QKeyEvent& event);

// Tick counts in milliseconds; they wrap like the system's 32-bit tick count.
using TTickSource = std::function<uint32_t()>;
// Milliseconds of a monotonic clock, truncated to 32 bits.
uint32_t SystemTickCount();

// The translation state: the previous key and when modifiers were last seen.
class TKeyTranslator {
 public:
  static constexpr uint32_t RepeatWindow = 200;
  static constexpr uint32_t SyntheticWindow = 50;

  explicit TKeyTranslator(TTickSource clock = SystemTickCount);

  // Shift keeps only Shift, Alt and Ctrl. A burst of modifier and F-key
  // (the modifier's own event under 50 ms before) loses the modifier:
  // Shift+F1..F12 become F13..F24; Ctrl+F1, F2, F3, F5, F6 become Help, Play,
  // Print, Record and SecondEnter. A repeat of the same key within 200 ms
  // stays as it is.
  void Translate(int& key, Qt::KeyboardModifiers& shift);

 private:
  struct TModifierTime {
    Qt::KeyboardModifier Modifier;
    uint32_t LastSeen;
  };

  bool TakeSynthetic(Qt::KeyboardModifiers& shift, Qt::KeyboardModifier modifier, uint32_t now) const;
  uint32_t& LastSeen(Qt::KeyboardModifier modifier);

  TTickSource Clock;
  int LastKey = 0;
  uint32_t LastTime = 0;
  TModifierTime Times[3] = {{Qt::ShiftModifier, 0}, {Qt::AltModifier, 0}, {Qt::ControlModifier, 0}};
};

// The program's one translator (real clock), used by the windows' key handlers.
TKeyTranslator& KeyTranslator();
void TranslateKey(int& key, Qt::KeyboardModifiers& shift);

// Application-wide: outside prompts, the keypad Enter key is delivered as
// QtKeySecondEnter (virtual key 15) so it does not press default buttons;
// inside a prompt it stays Enter.
class TKeypadEnterFilter : public QObject {
  Q_OBJECT
 public:
  // promptDepth: how many prompt dialogs are open right now.
  explicit TKeypadEnterFilter(std::function<int()> promptDepth, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<int()> PromptDepth;
};

// Installs one filter on the running application (a second call does nothing)
// and returns it; the application owns it. The depth defaults to the open
// prompts of prompts.h.
TKeypadEnterFilter* InstallKeypadEnterFilter(std::function<int()> promptDepth = {});

}  // namespace tessel
