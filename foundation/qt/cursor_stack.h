#pragma once

#include <QCursor>

namespace tessel {

// Shows Cursor until the matching PopCursor; the cursor shown before comes
// back then. Calls from threads other than the GUI thread do nothing.
void PushCursor(const QCursor& cursor);
// Pushes an entry without changing the cursor.
void PushCursor();
void PopCursor();
// Number of entries, 0 when nothing is pushed.
int CursorStackDepth();

// Pushes on construction and pops on destruction, however the scope ends.
class TWaitCursor {
 public:
  explicit TWaitCursor(const QCursor& cursor = QCursor(Qt::WaitCursor)) { PushCursor(cursor); }
  ~TWaitCursor() { PopCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace tessel
