// The block an image's bytes live in, on POSIX systems: calloc'd, so that a large block takes
// memory only where it is touched, and grown by realloc, which can grow it in place (mremap on
// Linux) rather than copy it.
#include "file/ByteImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sablewren {

namespace {

// A large image is faulted in 2 MiB at a time where the kernel allows it: reading a map of
// hundreds of MiB into fresh memory then costs a fraction of the page faults. The advice covers
// the whole mapping, so that it stays one piece that realloc can still move without copying.
void AdviseLarge([[maybe_unused]] std::uint8_t* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kPage = 4096;
  if (size < (std::size_t{8} << 20)) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size + kPage - 1) & ~(kPage - 1);
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Byte 0 of an image is kept on a page boundary: the kernel copies between the page cache and a
// buffer several times faster when both sit at the same offset within a cache line, and the
// pages read from a file then fall on the image's own pages.
constexpr std::size_t kAlignment = 4096;

std::size_t LeadOf(const void* block) {
  return (kAlignment - reinterpret_cast<std::uintptr_t>(block) % kAlignment) % kAlignment;
}

}  // namespace

void ByteImage::MakeBlock(std::size_t size, bool ofFile) {
  auto* block = static_cast<std::uint8_t*>(std::calloc(size + kAlignment, 1));
  if (block == nullptr) throw std::bad_alloc();
  // Not a map read a page here and there: in huge pages that would take 2 MiB a page.
  if (!ofFile) AdviseLarge(block, size + kAlignment);
  lead_ = LeadOf(block);
  data_ = block + lead_;
  size_ = size;
}

void ByteImage::Commit(std::size_t, std::size_t) const {}  // the system gives a page memory when it is touched

void ByteImage::ResizeBlock(std::size_t size) {
  std::uint8_t* oldBlock = data_ == nullptr ? nullptr : data_ - lead_;
  auto* block = static_cast<std::uint8_t*>(std::realloc(oldBlock, size + kAlignment));
  if (block == nullptr && size < size_) {
    size_ = size;  // a block that could not shrink still holds the bytes
    return;
  }
  if (block == nullptr) throw std::bad_alloc();
  // realloc kept the bytes at the old lead; a block that moved may need another to stay aligned.
  const std::size_t lead = LeadOf(block);
  const std::size_t kept = std::min(size, size_);
  if (lead != lead_ && kept != 0) std::memmove(block + lead, block + lead_, kept);
  if (size > size_) {
    if (!source_) AdviseLarge(block, size + kAlignment);
    std::memset(block + lead + size_, 0, size - size_);
  }
  data_ = block + lead;
  size_ = size;
  lead_ = lead;
}

void ByteImage::FreeBlock() noexcept { std::free(data_ - lead_); }

}  // namespace sablewren
