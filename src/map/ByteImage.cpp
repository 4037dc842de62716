// A whole file held in memory as bytes.
// malloc/realloc rather than std::vector: realloc can grow a large block in place (mremap on Linux).
#include "ByteImage.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

std::uint8_t* AllocateZeroed(std::size_t size) {
  if (size == 0) return nullptr;
  auto* p = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

ByteImage::ByteImage(std::size_t size) : data_(AllocateZeroed(size)), size_(size) {}

ByteImage::ByteImage(std::initializer_list<std::uint8_t> bytes) : ByteImage(bytes.size()) {
  if (size_ != 0) std::memcpy(data_, bytes.begin(), size_);
}

ByteImage::ByteImage(const ByteImage& other) : ByteImage(other.size_) {
  if (size_ != 0) std::memcpy(data_, other.data_, size_);
}

ByteImage::ByteImage(ByteImage&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ByteImage& ByteImage::operator=(ByteImage other) noexcept {
  swap(*this, other);
  return *this;
}

ByteImage::~ByteImage() { std::free(data_); }

void ByteImage::resize(std::size_t size) {
  if (size == size_) return;
  if (size == 0) {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    return;
  }
  auto* p = static_cast<std::uint8_t*>(std::realloc(data_, size));
  if (p == nullptr && size < size_) {
    size_ = size;  // a block that could not shrink still holds the bytes
    return;
  }
  if (p == nullptr) throw std::bad_alloc();
  if (size > size_) std::memset(p + size_, 0, size - size_);
  data_ = p;
  size_ = size;
}

void swap(ByteImage& a, ByteImage& b) noexcept {
  std::swap(a.data_, b.data_);
  std::swap(a.size_, b.size_);
}

bool operator==(const ByteImage& a, const ByteImage& b) noexcept {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
}
