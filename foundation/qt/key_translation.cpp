#include "foundation/qt/key_translation.h"

#include "foundation/qt/prompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>

#include <chrono>
#include <utility>

namespace tessel {

namespace {

struct TKeyPair {
  int Qt;
  int Virtual;
};

// Keys whose virtual-key code is not simply their character code. The first
// row of a virtual key is the one QtKeyFromVirtualKey gives back.
constexpr TKeyPair KeyTable[] = {
    {Qt::Key_Backspace, vk::Back},
    {Qt::Key_Tab, vk::Tab},
    {Qt::Key_Backtab, vk::Tab},
    {Qt::Key_Return, vk::Enter},
    {Qt::Key_Enter, vk::Enter},
    {QtKeySecondEnter, vk::SecondEnter},
    {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Control},
    {Qt::Key_Alt, vk::Menu},
    {Qt::Key_Pause, vk::Pause},
    {Qt::Key_CapsLock, vk::Capital},
    {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Space, vk::Space},
    {Qt::Key_PageUp, vk::Prior},
    {Qt::Key_PageDown, vk::Next},
    {Qt::Key_End, vk::End},
    {Qt::Key_Home, vk::Home},
    {Qt::Key_Left, vk::Left},
    {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},
    {Qt::Key_Down, vk::Down},
    {Qt::Key_Printer, vk::Print},
    {Qt::Key_Print, vk::Snapshot},
    {Qt::Key_Insert, vk::Insert},
    {Qt::Key_Delete, vk::Delete},
    {Qt::Key_Help, vk::Help},
    {Qt::Key_Meta, vk::LWin},
    {Qt::Key_Menu, vk::Apps},
    {Qt::Key_Sleep, vk::Sleep},
    {Qt::Key_NumLock, vk::NumLock},
    {Qt::Key_ScrollLock, vk::Scroll},
    {Qt::Key_VolumeMute, vk::VolumeMute},
    {Qt::Key_VolumeDown, vk::VolumeDown},
    {Qt::Key_VolumeUp, vk::VolumeUp},
    {Qt::Key_MediaNext, vk::MediaNextTrack},
    {Qt::Key_MediaPrevious, vk::MediaPrevTrack},
    {Qt::Key_MediaStop, vk::MediaStop},
    {Qt::Key_MediaTogglePlayPause, vk::MediaPlayPause},
    {Qt::Key_Play, vk::Play},
    // XF86AudioPlay, the Play key of media keyboards and remotes: the handlers
    // look for Play, not for the play/pause toggle.
    {Qt::Key_MediaPlay, vk::Play},
    // The OEM keys of a US layout; Qt names the shifted symbol when Shift is held.
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
    // Shifted digits of a US layout.
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

int KeypadKey(int qtKey) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::Numpad0 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Asterisk:
      return vk::Multiply;
    case Qt::Key_Plus:
      return vk::Add;
    case Qt::Key_Minus:
      return vk::Subtract;
    case Qt::Key_Period:
    case Qt::Key_Comma:
      return vk::Decimal;
    case Qt::Key_Slash:
      return vk::Divide;
    default:
      return 0;
  }
}

}  // namespace

int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::KeypadModifier) {
    if (int k = KeypadKey(qtKey)) return k;
  }
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::F1 + (qtKey - Qt::Key_F1);
  for (const TKeyPair& p : KeyTable)
    if (p.Qt == qtKey) return p.Virtual;
  return 0;
}

int QtKeyFromVirtualKey(int virtualKey) {
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) return virtualKey;
  if (virtualKey >= vk::F1 && virtualKey <= vk::F24) return Qt::Key_F1 + (virtualKey - vk::F1);
  for (const TKeyPair& p : KeyTable)
    if (p.Virtual == virtualKey) return p.Qt;
  return 0;
}

int VirtualKey(const QKeyEvent& event) { return VirtualKeyFromQt(event.key(), event.modifiers()); }

uint32_t SystemTickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TKeyTranslator::TKeyTranslator(TTickSource clock) : Clock(std::move(clock)) {}

uint32_t& TKeyTranslator::LastSeen(Qt::KeyboardModifier modifier) {
  for (TModifierTime& t : Times)
    if (t.Modifier == modifier) return t.LastSeen;
  return Times[0].LastSeen;  // not reached: only the three members are asked for
}

// The modifier's own key event came a few milliseconds before this key: a
// device sent both in one burst, no person held the modifier down.
bool TKeyTranslator::TakeSynthetic(Qt::KeyboardModifiers& shift, Qt::KeyboardModifier modifier, uint32_t now) const {
  if (!(shift & modifier)) return false;
  for (const TModifierTime& t : Times)
    if (t.Modifier == modifier && now - t.LastSeen < SyntheticWindow) {
      shift &= ~Qt::KeyboardModifiers(modifier);
      return true;
    }
  return false;
}

void TKeyTranslator::Translate(int& key, Qt::KeyboardModifiers& shift) {
  const uint32_t now = Clock();
  shift &= Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;

  // Auto-repeat arrives faster than any burst; leave the modifier times
  // alone so a held key does not look like a burst.
  if (key == LastKey && now - LastTime <= RepeatWindow) {
    LastTime = now;
    return;
  }
  LastKey = key;

  if (key >= vk::F1 && key <= vk::F12 && TakeSynthetic(shift, Qt::ShiftModifier, now)) key += 12;

  static constexpr std::pair<int, int> CtrlKeys[] = {
      {vk::F1, vk::Help}, {vk::F2, vk::Play}, {vk::F3, vk::Print}, {vk::F5, vk::Record}, {vk::F6, vk::SecondEnter}};
  for (const auto& [from, to] : CtrlKeys)
    if (key == from) {
      if (TakeSynthetic(shift, Qt::ControlModifier, now)) key = to;
      break;
    }

  for (TModifierTime& t : Times)
    if (shift & t.Modifier) t.LastSeen = now;
  LastTime = now;
}

TKeyTranslator& KeyTranslator() {
  static TKeyTranslator translator;
  return translator;
}

void TranslateKey(int& key, Qt::KeyboardModifiers& shift) { KeyTranslator().Translate(key, shift); }

TKeypadEnterFilter::TKeypadEnterFilter(std::function<int()> promptDepth, QObject* parent)
    : QObject(parent), PromptDepth(std::move(promptDepth)) {}

bool TKeypadEnterFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Enter || (PromptDepth && PromptDepth() > 0)) return false;
  // File dialogs stand for the system's own, where the keypad Enter confirms
  // as everywhere else on the desktop.
  if (const auto* widget = qobject_cast<const QWidget*>(watched);
      widget && qobject_cast<const QFileDialog*>(widget->window()))
    return false;
  // Qt key events cannot be changed in place: deliver a copy with the
  // program's own code and drop the original.
  QKeyEvent copy(QEvent::KeyPress, QtKeySecondEnter, key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                 key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count(), key->device());
  QCoreApplication::sendEvent(watched, &copy);
  key->setAccepted(copy.isAccepted());
  return true;
}

TKeypadEnterFilter* InstallKeypadEnterFilter(std::function<int()> promptDepth) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  if (auto* existing = app->findChild<TKeypadEnterFilter*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  if (!promptDepth) promptDepth = PromptDepth;
  auto* filter = new TKeypadEnterFilter(std::move(promptDepth), app);
  app->installEventFilter(filter);
  return filter;
}

}  // namespace tessel
