// Changes to the map image that can be taken back, so that a command that fails half way (a
// refused chunk of a batch, a save that fails) leaves the image as it was; and the record of every
// byte changed, from which a save writes only what changed. An insertion (the proper method's) is
// kept aside rather than made in the image: the save puts it in front of the bytes it moves up.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "file/AtomicFile.h"
#include "file/ByteImage.h"

namespace sablewren {

// Bytes [begin, end) of the image.
struct ByteRange {
  std::int64_t begin = 0;
  std::int64_t end = 0;
};

class ImageEdit {
 public:
  explicit ImageEdit(ByteImage& image) : image_(image) {}
  ImageEdit(const ImageEdit&) = delete;
  ImageEdit& operator=(const ImageEdit&) = delete;
  // Undoes every change unless committed: an exception leaves the image as it was.
  ~ImageEdit() { Undo(); }

  [[nodiscard]] ByteImage& image() { return image_; }

  // Call before writing into [offset, offset + count): keeps the old bytes, counts them changed.
  void Keep(std::int64_t offset, std::int64_t count);
  // Grows the image to `size` bytes (new bytes zero); a smaller size changes nothing.
  void Grow(std::size_t size);
  void Write4Hex(std::string_view text, std::int64_t offset);
  void Store4Value(std::int64_t offset, std::int64_t number);
  // A little-endian field of `bytes` bytes (1 or 2).
  void StoreValue(std::int64_t offset, std::uint32_t value, int bytes);

  // `size` new bytes in front of `at`, moving [at, movedEnd) up by `size`: what the image holds
  // there stays, and the new bytes (zero) are written through the span returned.
  struct Insertion {
    std::int64_t at = 0;
    std::int64_t movedEnd = 0;
    ByteImage bytes;
  };
  std::span<std::uint8_t> Insert(std::int64_t at, std::int64_t size, std::int64_t movedEnd);
  [[nodiscard]] const std::optional<Insertion>& insertion() const { return insertion_; }

  // Every range changed since the edit began (in image offsets, merged, in order).
  [[nodiscard]] std::vector<ByteRange> Changed() const;

  // Bytes [at, at + count) of the new file (file offsets, as the save writes them, the insertion
  // counted) that the save takes from another file at `from` (the kernel copies them), or zero
  // bytes: never held in the image, which does not grow for them.
  struct FileCopy {
    std::int64_t at = 0;
    std::int64_t count = 0;
    std::int64_t from = 0;
    int file = -1;  // in files(); -1: zero bytes
  };
  void CopyIn(std::int64_t at, std::int64_t count, const OtherFile& file, std::int64_t from);
  void ZerosAt(std::int64_t at, std::int64_t count);
  [[nodiscard]] const std::deque<FileCopy>& copies() const { return copies_; }
  [[nodiscard]] const std::vector<OtherFile>& files() const { return files_; }

  // The changes stay: nothing is undone any more.
  void Commit();
  void Undo();

 private:
  // Old bytes kept: `size` of them at `offset` of the image, held at `held` of block `block`.
  struct Saved {
    std::int64_t offset;
    std::size_t block;
    std::size_t held;
    std::size_t size;
  };

  void Record(const FileCopy& copy);
  // Room for `size` old bytes at the end of the last block, or in a new one.
  std::uint8_t* Hold(std::size_t size, std::size_t& block, std::size_t& held);

  // The log grows by the edits in pieces of its own (deques, blocks of old bytes), never by
  // doubling one array: a batch of a hundred thousand 4-byte stores takes what they keep.
  ByteImage& image_;
  std::deque<Saved> saved_;  // in the order saved, a store next to the one before kept with it; undone in reverse
  std::vector<std::vector<std::uint8_t>> blocks_;  // the old bytes
  std::optional<std::size_t> grownFrom_;  // the image's size before it first grew
  std::deque<ByteRange> changed_;
  std::optional<Insertion> insertion_;
  std::deque<FileCopy> copies_;
  std::vector<OtherFile> files_;
};

}  // namespace sablewren
