// The block an image's bytes live in, on Windows. Memory that is allocated counts against the
// system's commit limit in full, touched or not, and a heap block that grows is copied: so a
// large image reserves address space and commits its pages as they are read or written, and an
// image of a file reserves room to grow into in place (a map is below 4 GiB, whatever it grows to).
#include "file/ByteImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <windows.h>

namespace sablewren {

namespace {

// Smaller images are heap blocks: reserving costs 64 KiB of address space at the least.
constexpr std::size_t kReservedFrom = std::size_t{1} << 20;
constexpr std::size_t kFileRoom = std::size_t{4} << 30;
constexpr std::size_t kGranule = std::size_t{64} << 10;  // of reservations
constexpr std::size_t kCommitPage = 4096;

std::size_t RoundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

}  // namespace

void ByteImage::MakeBlock(std::size_t size, bool ofFile) {
  if (size < kReservedFrom && !ofFile) {
    data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (data_ == nullptr) throw std::bad_alloc();
    size_ = size;
    return;
  }
  const std::size_t room = RoundUp(ofFile ? std::max(size, kFileRoom) : size, kGranule);
  void* block = VirtualAlloc(nullptr, room, MEM_RESERVE, PAGE_NOACCESS);
  if (block == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(block);
  room_ = room;
  size_ = size;
  if (!ofFile) {
    try {
      Commit(0, size);
    } catch (...) {
      FreeBlock();
      data_ = nullptr;
      room_ = size_ = 0;
      throw;
    }
  }
}

void ByteImage::Commit(std::size_t offset, std::size_t count) const {
  if (room_ == 0 || count == 0) return;
  const std::size_t from = offset / kCommitPage * kCommitPage;
  const std::size_t to = RoundUp(offset + count, kCommitPage);
  if (VirtualAlloc(data_ + from, to - from, MEM_COMMIT, PAGE_READWRITE) == nullptr) throw std::bad_alloc();
}

void ByteImage::ResizeBlock(std::size_t size) {
  if (data_ == nullptr) {
    MakeBlock(size, false);
    return;
  }
  if (room_ == 0) {  // a heap block
    auto* block = static_cast<std::uint8_t*>(std::realloc(data_, size));
    if (block == nullptr && size < size_) {
      size_ = size;
      return;
    }
    if (block == nullptr) throw std::bad_alloc();
    if (size > size_) std::memset(block + size_, 0, size - size_);
    data_ = block;
    size_ = size;
    return;
  }
  if (size <= room_) {
    if (size > size_) {
      Commit(size_, size - size_);
      std::memset(data_ + size_, 0, size - size_);  // a page given back before may hold old bytes
    }
    size_ = size;
    return;
  }
  // Past its room: a block of its own, which only an image of no file reaches (every byte of it
  // committed, so it can be copied).
  if (source_) throw std::bad_alloc();
  ByteImage grown(size);
  std::memcpy(grown.data_, data_, size_);
  FreeBlock();
  data_ = std::exchange(grown.data_, nullptr);
  room_ = std::exchange(grown.room_, 0);
  size_ = std::exchange(grown.size_, 0);
}

void ByteImage::FreeBlock() noexcept {
  if (room_ != 0) {
    VirtualFree(data_, 0, MEM_RELEASE);
  } else {
    std::free(data_);
  }
}

}  // namespace sablewren
