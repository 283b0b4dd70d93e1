#pragma once
// Collects what DebugOut sends while it lives, then puts the previous hook back.

#include "foundation/qt/debug_out.h"

#include <QStringList>

namespace tessel::test {

class TDebugCapture {
 public:
  TDebugCapture() : Previous(SetDebugOutHook([this](const QString& text) { Pieces.append(text); })) {}
  ~TDebugCapture() { SetDebugOutHook(Previous); }
  TDebugCapture(const TDebugCapture&) = delete;
  TDebugCapture& operator=(const TDebugCapture&) = delete;

  QStringList Pieces;

 private:
  TDebugOutHook Previous;
};

}  // namespace tessel::test
