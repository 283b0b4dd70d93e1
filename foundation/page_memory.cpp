#include "foundation/page_memory.h"

#include <sys/mman.h>

#include <new>

namespace tessel {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

}  // namespace

std::shared_ptr<uint8_t> PageMemory(std::size_t size) {
  // Whole huge pages, so that the last one can be a huge page too.
  const std::size_t mapped = size == 0 ? 1 : (size + HugePage - 1) / HugePage * HugePage;
  if (mapped < size) throw std::bad_alloc();
  void* pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  // Only advice: where the kernel has no huge page free, small pages serve.
  if (mapped >= HugePage) madvise(pages, mapped, MADV_HUGEPAGE);
  return {static_cast<uint8_t*>(pages), [mapped](uint8_t* p) { munmap(p, mapped); }};
}

}  // namespace tessel
