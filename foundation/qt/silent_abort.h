#pragma once

#include <exception>

namespace tessel {

// Ends the current operation without any message: the application's error
// box shows nothing for it.
class ESilentAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace tessel
