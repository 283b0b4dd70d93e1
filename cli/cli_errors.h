#pragma once
// The two ways a command fails, told apart by their exit codes.

#include <stdexcept>

namespace tessel {

// Bad usage: unknown option, missing or out-of-range value, missing operand. Exit code 2.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bad input or a failed write; the message names the file and the reason. Exit code 1.
class ECommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tessel
