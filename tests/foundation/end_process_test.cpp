#include "foundation/end_process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "temp_dir_fixture.h"

namespace tessel {
namespace {

int gOut = -1;

void WriteRaw(const char* text) {
  const ssize_t ignored = write(gOut, text, std::char_traits<char>::length(text));
  (void)ignored;
}

struct TEndMarker {
  ~TEndMarker() { WriteRaw("[static destructor]"); }
};

// The child's standard output goes into a pipe, where stdio buffers whole
// blocks: what it printed arrives only if the end flushed it. Whatever runs at
// an ordinary exit writes past the buffers, so it shows if it ran.
TEST(EndProcess, EndsWithTheCodeAfterFlushingOutputAndRunsNoStaticEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // What this process still buffers would otherwise be the child's to flush.
  std::fflush(nullptr);
  const int code = test::RunInChild([&]() -> int {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    gOut = fds[1];
    static TEndMarker marker;
    std::atexit([] { WriteRaw("[atexit]"); });
    std::printf("from printf\n");
    std::cout << "from cout\n";
    EndProcess(7);
  });
  close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  EXPECT_EQ(code, 7);
  EXPECT_EQ(text, "from printf\nfrom cout\n");
}

}  // namespace
}  // namespace tessel
