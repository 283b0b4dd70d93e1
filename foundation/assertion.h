#pragma once
// The failure of a broken precondition or start-up check.

#include <stdexcept>
#include <string>

namespace tessel {

class EAssertionFailed : public std::logic_error {
 public:
  EAssertionFailed() : std::logic_error("Assertion failure") {}
  explicit EAssertionFailed(const std::string& message) : std::logic_error(message) {}
};

}  // namespace tessel
