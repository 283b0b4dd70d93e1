// Prints TempFolder(true) as the program the tests copy under odd names sees it.
#include <cstdio>
#include <exception>

#include "foundation/temp_folder.h"

int main() {
  try {
    std::printf("%s", tessel::TempFolder(true).c_str());
  } catch (const std::exception& e) {
    std::printf("exception: %s", e.what());
  }
  return 0;
}
