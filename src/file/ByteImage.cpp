// A whole file as bytes, read as it is needed.
// malloc/realloc rather than std::vector: realloc can grow a large block in place (mremap on Linux),
// and a large calloc'd block takes memory only where it is touched.
#include "file/ByteImage.h"

#include "file/FileSource.h"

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
// buffer several times faster when both sit at the same offset within a cache line, and the
// pages read from a file then fall on the image's own pages.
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

ByteImage ByteImage::OfFile(std::shared_ptr<const FileSource> source, std::size_t size) {
  ByteImage image;
  if (size == 0) return image;
  // Not advised into huge pages: a map read a page here and there would take 2 MiB a page.
  auto* block = static_cast<std::uint8_t*>(std::calloc(size + kAlignment, 1));
  if (block == nullptr) throw std::bad_alloc();
  image.lead_ = LeadOf(block);
  image.data_ = block + image.lead_;
  image.size_ = size;
  image.backed_ = std::min(size, static_cast<std::size_t>(source->length()));
  image.loaded_.assign((image.backed_ + kPage - 1) / kPage / 64 + 1, 0);
  image.source_ = std::move(source);
  return image;
}

ByteImage::ByteImage(const ByteImage& other) : ByteImage(other.size_) {
  if (size_ != 0) std::memcpy(data_, other.begin(), size_);
}

ByteImage::ByteImage(ByteImage&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      lead_(std::exchange(other.lead_, 0)),
      source_(std::move(other.source_)),
      backed_(std::exchange(other.backed_, 0)),
      loaded_(std::move(other.loaded_)) {}

ByteImage& ByteImage::operator=(ByteImage other) noexcept {
  swap(*this, other);
  return *this;
}

ByteImage::~ByteImage() {
  if (data_ != nullptr) std::free(data_ - lead_);
}

void ByteImage::ReadFromSource(std::size_t offset, std::uint8_t* into, std::size_t count) const {
  source_->Read(static_cast<std::int64_t>(offset), into, static_cast<std::int64_t>(count));
}

void ByteImage::EnsurePages(std::size_t offset, std::size_t count) const {
  const std::size_t end = std::min(backed_, offset + count);
  // Whole pages at a time, each run of missing pages in one read.
  const std::size_t first = offset / kPage;
  const std::size_t last = (end - 1) / kPage;
  for (std::size_t page = first; page <= last; ++page) {
    if (Loaded(page)) continue;
    std::size_t run = page;
    while (run + 1 <= last && !Loaded(run + 1)) ++run;
    const std::size_t from = page * kPage;
    const std::size_t to = std::min(backed_, (run + 1) * kPage);
    ReadFromSource(from, data_ + from, to - from);
    for (std::size_t p = page; p <= run; ++p) loaded_[p / 64] |= std::uint64_t{1} << (p % 64);
    page = run;
  }
}

void ByteImage::resize(std::size_t size) {
  if (size == size_) return;
  if (size < backed_) {
    // The bytes cut off are not the file's any more: a grow again must give zeros there.
    backed_ = size;
  }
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
    if (!source_) AdviseLarge(block, size + kAlignment);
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
  std::swap(a.source_, b.source_);
  std::swap(a.backed_, b.backed_);
  std::swap(a.loaded_, b.loaded_);
}

bool operator==(const ByteImage& a, const ByteImage& b) {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.begin(), b.begin(), a.size_) == 0);
}

}  // namespace sablewren
