#pragma once
// Windows reopen where the user left them. A placement is kept per desktop
// size (section "CONFIG.<w>x<h>", ident <window name>"Pos"), so a docked laptop
// and the same laptop alone keep separate places. Placement text:
//   [monitor ":"] left "," top "," width "," height [",MIN" | ",MAX"]
// with a 1-based monitor number (only with two or more monitors; left and top
// are then relative to that monitor) and the normal (restored) rectangle.
// Rectangles are QWidget::geometry(), the client area in logical pixels, for
// reading and writing alike.

#include <QString>

#include <optional>

class QWidget;

namespace tessel {

class TSettingsStore;

// Who chooses where a window first appears when nothing is stored.
enum class TPlacementMode { Designed, Default, ScreenCenter, DesktopCenter, MainFormCenter, OwnerFormCenter };

// The dots per inch a window's size was laid out for: 96 (the design) unless a
// window that scales itself when it is built says otherwise. A window without a
// stored placement is scaled from it to its monitor's dpi, so a window built at
// 144 dpi is not scaled a second time.
double LayoutDpi(const QWidget& window);
void SetLayoutDpi(QWidget& window, double dpi);
TPlacementMode PlacementMode(const QWidget& window);
void SetPlacementMode(QWidget& window, TPlacementMode mode);

// The parts of a placement text as read; std::nullopt when it has fewer than
// four numbers. Numbers that are not numbers count as 0; Monitor is 0 when
// no monitor was given. Rest is what follows the fourth number, with a
// trailing "," ("MAX,", "MIN," or empty for a plain rectangle).
struct TPlacementText {
  int Monitor = 0;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  QString Rest;
};
std::optional<TPlacementText> ParsePlacement(const QString& text);

// "CONFIG." + desktop width + "x" + desktop height (all monitors together).
QString PlacementSection();

// The window's current placement as text.
QString FormatPlacement(const QWidget& window);
// Places the window by the text; an empty text places a window that is
// centred by its mode and scales its designed (96 dpi) size to the monitor.
// A malformed text leaves the bounds alone. Fixed-size windows keep their size.
void ApplyPlacement(QWidget& window, const QString& text);

// Restores the stored placement. Without a name the window's objectName is
// used; a window without one is named after its class without the first
// letter (TPickerForm: PickerForm).
void LoadWindowPos(QWidget& window, TSettingsStore& store, const QString& name = {});
void LoadWindowPos(QWidget& window);
// Stores the placement and flushes the store; a window without a name is not
// stored, no window writes "SaveWindowPos(NIL)!" to the debug output. Meant
// for destructors: a store that cannot be written is reported on the debug
// output, never thrown.
void SaveWindowPos(const QWidget* window, TSettingsStore& store, const QString& name = {});
void SaveWindowPos(const QWidget* window);

}  // namespace tessel
