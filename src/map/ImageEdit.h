// Changes to the map image that can be taken back, so that a command that fails half way (a
// refused chunk of a batch, a save that fails) leaves the image as it was. It records only what
// undoing needs: the bytes about to be overwritten, never the bytes a grow added or the block a
// move leaves behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <variant>
#include <vector>

#include "ByteImage.h"

namespace sablewren {

class ImageEdit {
 public:
  explicit ImageEdit(ByteImage& image) : image_(image) {}
  ImageEdit(const ImageEdit&) = delete;
  ImageEdit& operator=(const ImageEdit&) = delete;
  // Undoes every change unless committed: an exception leaves the image as it was.
  ~ImageEdit() { Undo(); }

  [[nodiscard]] ByteImage& image() { return image_; }

  // Call before writing into [offset, offset + count).
  void Keep(std::int64_t offset, std::int64_t count);
  // Grows the image to `size` bytes (new bytes zero); a smaller size changes nothing.
  void Grow(std::size_t size);
  // Moves [from, from + count) up by `distance` bytes, top block first, calling `moved` with the
  // number of bytes moved so far after each block.
  void MoveUp(std::int64_t from, std::int64_t count, std::int64_t distance,
              const std::function<void(std::int64_t moved)>& moved = {});
  void Write4Hex(std::string_view text, std::int64_t offset);
  void Store4Value(std::int64_t offset, std::int64_t number);

  // The changes stay: nothing is undone any more.
  void Commit() { log_.clear(); }
  void Undo();

 private:
  struct Saved {
    std::int64_t offset;
    std::vector<std::uint8_t> bytes;
  };
  struct Moved {
    std::int64_t from, count, distance;
  };
  struct Grown {
    std::size_t oldSize;
  };
  struct Range {
    std::int64_t begin = 0, end = 0;
  };

  void Save(std::int64_t begin, std::int64_t end);

  ByteImage& image_;
  std::vector<std::variant<Saved, Moved, Grown>> log_;
  // Bytes whose old values undoing never needs: the block the last move left behind (its undo
  // moves the old bytes back over it), and the bytes grown since the last move (undoing cuts them off).
  Range gap_;
  Range fresh_;
};

}  // namespace sablewren
