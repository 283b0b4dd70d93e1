#pragma once
// A property every input must keep; a broken one stops the run like a crash,
// so libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                \
  do {                                                                                                       \
    if (!(condition)) {                                                                                      \
      std::fprintf(stderr, "==tessel-fuzz== property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                                          \
    }                                                                                                        \
  } while (false)
