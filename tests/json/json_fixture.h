#pragma once
// Small helpers shared by the JSON wrapper's tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "json/json_document.h"
#include "json/json_errors.h"

namespace tessel::test {

inline std::vector<uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The message of what Body raises as E; "(nothing raised)" when it returns.
template <class E, class TBody>
std::string MessageOf(TBody body) {
  try {
    body();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace tessel::test
