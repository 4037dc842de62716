// A whole file as bytes: the map image and the shared image. An image of a file may be read as it
// is needed (OfFile): a page is read from the file the first time it is asked for, and a page never
// asked for is never read and takes no memory, so a map of hundreds of MiB can be listed, checked
// and changed in a few MiB. Growing keeps the bytes where the allocator can extend the block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace sablewren {

class FileSource;

class ByteImage {
 public:
  ByteImage() noexcept = default;
  explicit ByteImage(std::size_t size);  // all zero
  ByteImage(std::initializer_list<std::uint8_t> bytes);
  // The file's first `size` bytes, read from `source` as they are needed; bytes past its end zero.
  [[nodiscard]] static ByteImage OfFile(std::shared_ptr<const FileSource> source, std::size_t size);
  ByteImage(const ByteImage& other);  // a copy holds every byte
  ByteImage(ByteImage&& other) noexcept;
  ByteImage& operator=(ByteImage other) noexcept;
  ~ByteImage();

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

  // Reads the bytes [offset, offset + count) (clipped to the image) from the file where they have
  // not been read yet; an image of no file holds them already. MapError when the file changed.
  void Ensure(std::size_t offset, std::size_t count) const {
    // The usual case, bytes of one page read already, decided here without a call.
    if (offset >= backed_ || count == 0 || (offset / kPage == (offset + count - 1) / kPage && Loaded(offset / kPage))) return;
    EnsurePages(offset, count);
  }

  // The bytes themselves, for the callers that Ensure what they read and write first (or write
  // only bytes past the file's end).
  [[nodiscard]] std::uint8_t* data() noexcept { return data_; }
  [[nodiscard]] const std::uint8_t* data() const noexcept { return data_; }

  // Each of these reads what it gives from the file first.
  [[nodiscard]] std::uint8_t& operator[](std::size_t i) {
    Ensure(i, 1);
    return data_[i];
  }
  [[nodiscard]] std::uint8_t operator[](std::size_t i) const {
    Ensure(i, 1);
    return data_[i];
  }
  [[nodiscard]] std::uint8_t* begin() {
    Ensure(0, size_);
    return data_;
  }
  [[nodiscard]] std::uint8_t* end() { return begin() + size_; }
  [[nodiscard]] const std::uint8_t* begin() const {
    Ensure(0, size_);
    return data_;
  }
  [[nodiscard]] const std::uint8_t* end() const { return begin() + size_; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {begin(), size_}; }

  // The file the image reads its bytes from, or null.
  [[nodiscard]] const std::shared_ptr<const FileSource>& source() const noexcept { return source_; }
  // Calls `use` with the bytes [offset, offset + count) in pieces, in order, without keeping in the
  // image what it had not read yet: a pass over a whole map costs no memory.
  template <typename Use>
  void Stream(std::size_t offset, std::size_t count, Use&& use) const;

  // New bytes are zero; growing throws std::bad_alloc and keeps the image when memory runs out,
  // shrinking never throws.
  void resize(std::size_t size);

  friend void swap(ByteImage& a, ByteImage& b) noexcept;
  friend bool operator==(const ByteImage& a, const ByteImage& b);

 private:
  static constexpr std::size_t kPage = 4096;

  [[nodiscard]] bool Loaded(std::size_t page) const { return (loaded_[page / 64] >> (page % 64)) & 1U; }
  // The pieces of [offset, offset + count): (offset, count, whether the image holds them).
  template <typename Piece>
  void Pieces(std::size_t offset, std::size_t count, Piece&& piece) const;
  void ReadFromSource(std::size_t offset, std::uint8_t* into, std::size_t count) const;
  void EnsurePages(std::size_t offset, std::size_t count) const;
  // The block the bytes live in, as each platform keeps it (ByteImagePosix.cpp,
  // ByteImageWindows.cpp): made for `size` zero bytes (`ofFile`: an image of a file, which may
  // grow, read a page here and there), given memory for bytes about to be read into or written
  // where the platform gives it only when asked (std::bad_alloc when it cannot), resized keeping
  // its bytes (new ones zero; std::bad_alloc and the image kept when memory runs out), let go.
  void MakeBlock(std::size_t size, bool ofFile);
  void Commit(std::size_t offset, std::size_t count) const;
  void ResizeBlock(std::size_t size);
  void FreeBlock() noexcept;

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t lead_ = 0;  // bytes between the allocated block and data_, which keep data_ aligned
  std::size_t room_ = 0;  // where the platform reserves the block's room to grow in place: its size
  // An image of a file: the bytes below `backed_` come from it, a page when first asked for.
  std::shared_ptr<const FileSource> source_;
  std::size_t backed_ = 0;
  mutable std::vector<std::uint64_t> loaded_;  // a bit a page below backed_
};

template <typename Piece>
void ByteImage::Pieces(std::size_t offset, std::size_t count, Piece&& piece) const {
  const std::size_t end = offset + count;
  std::size_t at = offset;
  while (at < end) {
    if (at >= backed_) {
      piece(at, end - at, true);
      return;
    }
    const bool held = Loaded(at / kPage);
    std::size_t until = (at / kPage + 1) * kPage;
    while (until < end && until < backed_ && Loaded(until / kPage) == held) until += kPage;
    until = std::min(until, std::min(end, held ? end : backed_));
    piece(at, until - at, held);
    at = until;
  }
}

template <typename Use>
void ByteImage::Stream(std::size_t offset, std::size_t count, Use&& use) const {
  if (offset >= size_) return;
  count = std::min(count, size_ - offset);
  // A page-aligned block that stays in the cache between its read and its use: the kernel copies
  // into it several times faster than into a block at another offset.
  constexpr std::size_t kBlock = std::size_t{256} << 10;
  ByteImage buffer;
  Pieces(offset, count, [&](std::size_t at, std::size_t n, bool held) {
    if (held) {
      use(std::span<const std::uint8_t>(data_ + at, n));
      return;
    }
    if (buffer.empty()) buffer = ByteImage(kBlock);
    for (std::size_t done = 0; done < n;) {
      const std::size_t piece = std::min(kBlock, n - done);
      ReadFromSource(at + done, buffer.data(), piece);
      use(std::span<const std::uint8_t>(buffer.data(), piece));
      done += piece;
    }
  });
}

}  // namespace sablewren
