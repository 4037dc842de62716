// Changes to the map image that can be taken back, and the record of what changed.
#include "map/ImageEdit.h"

#include <algorithm>
#include <cstring>

#include "map/ImageAccess.h"

namespace sablewren {

namespace {

// Old bytes are kept in blocks of this size (a larger keep in a block of its own).
constexpr std::size_t kBlock = std::size_t{64} << 10;

}  // namespace

std::uint8_t* ImageEdit::Hold(std::size_t size, std::size_t& block, std::size_t& held) {
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
    blocks_.emplace_back().reserve(std::max(kBlock, size));
  }
  std::vector<std::uint8_t>& last = blocks_.back();
  block = blocks_.size() - 1;
  held = last.size();
  last.resize(last.size() + size);  // within its capacity: the bytes held before never move
  return last.data() + held;
}

void ImageEdit::Keep(std::int64_t offset, std::int64_t count) {
  if (count <= 0) return;
  if (!changed_.empty() && changed_.back().end == offset) {
    changed_.back().end = offset + count;
  } else {
    changed_.push_back({offset, offset + count});
  }
  // Bytes grown by this edit need no keeping: undoing cuts them off.
  const auto old = static_cast<std::int64_t>(grownFrom_.value_or(image_.size()));
  const std::int64_t begin = std::max<std::int64_t>(offset, 0);
  const std::int64_t end = std::min(offset + count, old);
  if (begin >= end) return;
  const auto size = static_cast<std::size_t>(end - begin);
  image_.Ensure(static_cast<std::size_t>(begin), size);
  std::size_t block = 0, held = 0;
  std::uint8_t* into = Hold(size, block, held);
  std::memcpy(into, image_.data() + begin, size);
  // Next to the bytes kept last, and held right after them: one piece to undo.
  if (!saved_.empty()) {
    Saved& last = saved_.back();
    if (last.offset + static_cast<std::int64_t>(last.size) == begin && last.block == block && last.held + last.size == held) {
      last.size += size;
      return;
    }
  }
  saved_.push_back(Saved{begin, block, held, size});
}

void ImageEdit::Grow(std::size_t size) {
  const std::size_t old = image_.size();
  if (size <= old) return;
  image_.resize(size);
  // Only the first growth sets this, so Undo returns to the size before the whole edit, however
  // often it grew.
  if (!grownFrom_) grownFrom_ = old;
  changed_.push_back({static_cast<std::int64_t>(old), static_cast<std::int64_t>(size)});
}

// Replaces any earlier insertion. The caller fills the returned zeroed span, which is valid until
// the next Insert, Commit or Undo.
std::span<std::uint8_t> ImageEdit::Insert(std::int64_t at, std::int64_t size, std::int64_t movedEnd) {
  insertion_ = Insertion{at, movedEnd, ByteImage(static_cast<std::size_t>(size))};
  return {insertion_->bytes.data(), insertion_->bytes.size()};
}

void ImageEdit::Write4Hex(std::string_view text, std::int64_t offset) {
  Keep(offset, 4);
  // The qualified name picks the free function; unqualified, this member would be found instead.
  sablewren::Write4Hex(image_, text, offset);
}

void ImageEdit::Store4Value(std::int64_t offset, std::int64_t number) {
  Keep(offset, 4);
  sablewren::Store4Value(image_, offset, number);
}

void ImageEdit::StoreValue(std::int64_t offset, std::uint32_t value, int bytes) {
  Keep(offset, bytes);
  // Lowest byte first: 0x1234 in 2 bytes is stored as 34 12.
  for (int i = 0; i < bytes; ++i) image_.data()[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<ByteRange> ImageEdit::Changed() const {
  std::vector<ByteRange> ranges(changed_.begin(), changed_.end());
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::vector<ByteRange> merged;
  for (const ByteRange& r : ranges) {
    if (!merged.empty() && r.begin <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, r.end);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

void ImageEdit::CopyIn(std::int64_t at, std::int64_t count, const OtherFile& file, std::int64_t from) {
  if (count <= 0) return;
  auto same = std::find_if(files_.begin(), files_.end(),
                           [&](const OtherFile& f) { return f.path == file.path && f.stamp == file.stamp; });
  if (same == files_.end()) same = files_.insert(files_.end(), file);
  Record({at, count, from, static_cast<int>(same - files_.begin())});
}

void ImageEdit::ZerosAt(std::int64_t at, std::int64_t count) {
  if (count > 0) Record({at, count, 0, -1});
}

void ImageEdit::Record(const FileCopy& copy) {
  // A copy that goes on where the one before ends, from where its source's bytes go on (or
  // zeros after zeros), extends it: the save makes one kernel copy of both.
  if (!copies_.empty()) {
    FileCopy& last = copies_.back();
    if (last.file == copy.file && last.at + last.count == copy.at && (copy.file < 0 || last.from + last.count == copy.from)) {
      last.count += copy.count;
      return;
    }
  }
  copies_.push_back(copy);
}

void ImageEdit::Commit() {
  saved_.clear();
  blocks_.clear();
  grownFrom_.reset();
  changed_.clear();
  insertion_.reset();
  copies_.clear();
  files_.clear();
}

void ImageEdit::Undo() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    std::memcpy(image_.data() + it->offset, blocks_[it->block].data() + it->held, it->size);
  }
  if (grownFrom_) image_.resize(*grownFrom_);
  Commit();
}

}  // namespace sablewren
