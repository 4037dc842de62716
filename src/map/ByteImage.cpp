// A whole file held in memory as bytes.
// malloc/realloc rather than std::vector: realloc can grow a large block in place (mremap on Linux).
#include "ByteImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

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
// buffer several times faster when both sit at the same offset within a cache line, and a save
// can hand a page-aligned image to the disk directly.
constexpr std::size_t kAlignment = 4096;

std::size_t LeadOf(const void* block) {
  return (kAlignment - reinterpret_cast<std::uintptr_t>(block) % kAlignment) % kAlignment;
}

}  // namespace

ByteImage::ByteImage(std::size_t size) {
  if (size == 0) return;
  auto* block = static_cast<std::uint8_t*>(std::calloc(size + kAlignment, 1));
  if (block == nullptr) throw std::bad_alloc();
  AdviseLarge(block, size + kAlignment);
  lead_ = LeadOf(block);
  data_ = block + lead_;
  size_ = size;
}

ByteImage::ByteImage(std::initializer_list<std::uint8_t> bytes) : ByteImage(bytes.size()) {
  if (size_ != 0) std::memcpy(data_, bytes.begin(), size_);
}

ByteImage::ByteImage(const ByteImage& other) : ByteImage(other.size_) {
  if (size_ != 0) std::memcpy(data_, other.data_, size_);
}

ByteImage::ByteImage(ByteImage&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      lead_(std::exchange(other.lead_, 0)) {}

ByteImage& ByteImage::operator=(ByteImage other) noexcept {
  swap(*this, other);
  return *this;
}

ByteImage::~ByteImage() {
  if (data_ != nullptr) std::free(data_ - lead_);
}

void ByteImage::resize(std::size_t size) {
  if (size == size_) return;
  if (size == 0) {
    ByteImage empty;
    swap(*this, empty);
    return;
  }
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
    AdviseLarge(block, size + kAlignment);
    std::memset(block + lead + size_, 0, size - size_);
  }
  data_ = block + lead;
  size_ = size;
  lead_ = lead;
}

void swap(ByteImage& a, ByteImage& b) noexcept {
  std::swap(a.data_, b.data_);
  std::swap(a.size_, b.size_);
  std::swap(a.lead_, b.lead_);
}

bool operator==(const ByteImage& a, const ByteImage& b) noexcept {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
}

}  // namespace sablewren
