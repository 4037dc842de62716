// A whole file as bytes, read as it is needed. The block the bytes live in is each platform's
// (ByteImagePosix.cpp, ByteImageWindows.cpp).
#include "file/ByteImage.h"

#include "file/FileSource.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace sablewren {

ByteImage::ByteImage(std::size_t size) {
  // An empty image gets no block, so data_ stays null and the destructor has nothing to free.
  if (size != 0) MakeBlock(size, false);
}

ByteImage::ByteImage(std::initializer_list<std::uint8_t> bytes) : ByteImage(bytes.size()) {
  if (size_ != 0) std::memcpy(data_, bytes.begin(), size_);
}

ByteImage ByteImage::OfFile(std::shared_ptr<const FileSource> source, std::size_t size) {
  ByteImage image;
  if (size == 0) return image;
  // The block is made before backed_ is set, and only the tail is committed here; the file's own
  // pages wait for EnsurePages. With a size of 10 and a source of 6 bytes, backed_ is 6 and 4
  // bytes are committed.
  image.MakeBlock(size, true);
  image.backed_ = std::min(size, static_cast<std::size_t>(source->length()));
  image.Commit(image.backed_, size - image.backed_);  // the zeros past the file's end
  // One bit per page, all clear: 130 pages take 130 / 64 + 1 = 3 words.
  image.loaded_.assign((image.backed_ + kPage - 1) / kPage / 64 + 1, 0);
  image.source_ = std::move(source);
  return image;
}

// The copy takes no source_, so its bytes must all be in its own block.
ByteImage::ByteImage(const ByteImage& other) : ByteImage(other.size_) {
  if (size_ != 0) std::memcpy(data_, other.begin(), size_);
}

ByteImage::ByteImage(ByteImage&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      lead_(std::exchange(other.lead_, 0)),
      room_(std::exchange(other.room_, 0)),
      source_(std::move(other.source_)),
      backed_(std::exchange(other.backed_, 0)),
      loaded_(std::move(other.loaded_)) {}

// The parameter is already a copy or a moved image, so the old block goes with it after the swap.
ByteImage& ByteImage::operator=(ByteImage other) noexcept {
  swap(*this, other);
  return *this;
}

ByteImage::~ByteImage() {
  if (data_ != nullptr) FreeBlock();
}

void ByteImage::ReadFromSource(std::size_t offset, std::uint8_t* into, std::size_t count) const {
  source_->Read(static_cast<std::int64_t>(offset), into, static_cast<std::int64_t>(count));
}

void ByteImage::EnsurePages(std::size_t offset, std::size_t count) const {
  const std::size_t end = std::min(backed_, offset + count);
  // Whole pages at a time, each run of missing pages in one read.
  const std::size_t first = offset / kPage;
  // The range must end above zero, or end - 1 would wrap around.
  const std::size_t last = (end - 1) / kPage;
  for (std::size_t page = first; page <= last; ++page) {
    if (Loaded(page)) continue;
    std::size_t run = page;
    while (run + 1 <= last && !Loaded(run + 1)) ++run;
    const std::size_t from = page * kPage;
    const std::size_t to = std::min(backed_, (run + 1) * kPage);
    Commit(from, to - from);
    ReadFromSource(from, data_ + from, to - from);
    // Marked only after the read, so a read that throws leaves the pages to be tried again. Page
    // 70 is bit 6 of word 1.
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
    // The old block and the source go with the local image.
    ByteImage empty;
    swap(*this, empty);
    return;
  }
  ResizeBlock(size);
}

void swap(ByteImage& a, ByteImage& b) noexcept {
  std::swap(a.data_, b.data_);
  std::swap(a.size_, b.size_);
  std::swap(a.lead_, b.lead_);
  std::swap(a.room_, b.room_);
  std::swap(a.source_, b.source_);
  std::swap(a.backed_, b.backed_);
  std::swap(a.loaded_, b.loaded_);
}

bool operator==(const ByteImage& a, const ByteImage& b) {
  // Two empty images are equal without memcmp seeing their null pointers.
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.begin(), b.begin(), a.size_) == 0);
}

}  // namespace sablewren
