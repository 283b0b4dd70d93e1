#include "foundation/page_memory.h"

#include <sys/mman.h>

#include <new>

namespace tessel {

namespace {

constexpr std::size_t SmallPage = 4096;
constexpr std::size_t HugePage = std::size_t(2) << 20;

}  // namespace

std::shared_ptr<uint8_t> PageMemory(std::size_t size) {
  // A huge page is zeroed whole on its first touch: worth it only for large
  // files, which then get whole huge pages, the last one included.
  const bool huge = size >= 2 * HugePage;
  const std::size_t unit = huge ? HugePage : SmallPage;
  const std::size_t mapped = size == 0 ? unit : (size + unit - 1) / unit * unit;
  if (mapped < size) throw std::bad_alloc();
  void* pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  // Only advice: where the kernel has no huge page free, small pages serve.
  if (huge) madvise(pages, mapped, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  // The read fills every page anyway: made in one call they cost no fault
  // each (a kernel before 5.14 refuses the advice, and the read faults them).
  if (huge) madvise(pages, mapped, MADV_POPULATE_WRITE);
#endif
  return {static_cast<uint8_t*>(pages), [mapped](uint8_t* p) { munmap(p, mapped); }};
}

}  // namespace tessel
