#pragma once
// Long work off the GUI thread behind a modal progress dialog with Cancel.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

namespace tessel {

// What the work tells the dialog, and what the dialog tells the work; shared
// between the two threads.
struct TProgressState {
  std::atomic<uint64_t> Done{0};
  std::atomic<uint64_t> Total{0};  // 0 while unknown
  std::atomic<bool> Cancelled{false};
};

// Runs Work on a thread of its own while a modal dialog titled Title shows
// Label, "n of m" in the size text of the foundation and a bar, and offers
// Cancel (which only sets Cancelled: the work must look at it and stop).
// Returns when the work has ended; an exception it raised is raised here, on
// the caller's thread.
void RunWithProgress(const QString& title, const QString& label, TProgressState& state,
                     const std::function<void()>& work);

}  // namespace tessel
