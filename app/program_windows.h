#pragma once
// The program's three windows, created in the order the program starts them:
// the main window, then the tape picker, then the hex dump.

#include <memory>

#include "app/window_hooks.h"

namespace tessel {

class THexForm;
class TMainForm;
class TPickerForm;
class TSoundPlayer;

class TProgramWindows {
 public:
  TProgramWindows(const TWindowHooks& hooks, TSoundPlayer& player);
  ~TProgramWindows();
  TProgramWindows(const TProgramWindows&) = delete;
  TProgramWindows& operator=(const TProgramWindows&) = delete;

  TMainForm& MainForm() { return *vMain; }
  TPickerForm& PickerForm() { return *vPicker; }
  THexForm& HexForm() { return *vHex; }

 private:
  std::unique_ptr<TMainForm> vMain;
  std::unique_ptr<TPickerForm> vPicker;
  std::unique_ptr<THexForm> vHex;
};

}  // namespace tessel
