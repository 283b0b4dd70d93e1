#include "app/program_windows.h"

#include "app/hex_form.h"
#include "app/main_form.h"
#include "app/picker_form.h"
#include "foundation/qt/form_helpers.h"

namespace tessel {

TProgramWindows::TProgramWindows(const TWindowHooks& hooks, TSoundPlayer& player)
    : vMain(std::make_unique<TMainForm>(hooks, player)) {
  // Known as the main window before the dialogs restore their places: only
  // windows other than the main window may start minimised.
  SetMainForm(vMain.get());
  vPicker = std::make_unique<TPickerForm>(hooks);
  vHex = std::make_unique<THexForm>(hooks);
  vMain->SetDialogs(*vPicker, *vHex);
}

TProgramWindows::~TProgramWindows() {
  vHex.reset();
  vPicker.reset();
  SetMainForm(nullptr);
  vMain.reset();
}

}  // namespace tessel
