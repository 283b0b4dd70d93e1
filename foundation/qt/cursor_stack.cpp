#include "foundation/qt/cursor_stack.h"

#include <QGuiApplication>
#include <QThread>

#include <vector>

namespace tessel {

namespace {

// One entry per push: whether it put a cursor on Qt's override stack.
std::vector<bool>& Entries() {
  static std::vector<bool> entries;
  return entries;
}

bool OnGuiThread() {
  const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

void PushCursor(const QCursor& cursor) {
  if (!OnGuiThread()) return;
  QGuiApplication::setOverrideCursor(cursor);
  Entries().push_back(true);
}

void PushCursor() {
  if (!OnGuiThread()) return;
  // Repeat the cursor in force so the pop has something of its own to take off.
  const QCursor* current = QGuiApplication::overrideCursor();
  if (current) QGuiApplication::setOverrideCursor(*current);
  Entries().push_back(current != nullptr);
}

void PopCursor() {
  if (!OnGuiThread() || Entries().empty()) return;
  const bool pushed = Entries().back();
  Entries().pop_back();
  if (pushed) QGuiApplication::restoreOverrideCursor();
}

int CursorStackDepth() { return int(Entries().size()); }

}  // namespace tessel
