// Changes to the map image that can be taken back.
#include "ImageEdit.h"

#include <algorithm>
#include <cstring>

#include "ImageAccess.h"

namespace sablewren {

namespace {

constexpr std::int64_t kMoveBlock = std::int64_t{4} << 20;

}  // namespace

void ImageEdit::Keep(std::int64_t offset, std::int64_t count) {
  // Save [offset, offset + count) less the gap and the fresh bytes, as up to three pieces.
  std::vector<Range> pieces{{offset, offset + count}};
  for (const Range& skip : {gap_, fresh_}) {
    std::vector<Range> rest;
    for (const Range& p : pieces) {
      if (skip.begin >= skip.end || p.end <= skip.begin || p.begin >= skip.end) {
        rest.push_back(p);
        continue;
      }
      if (p.begin < skip.begin) rest.push_back({p.begin, skip.begin});
      if (p.end > skip.end) rest.push_back({skip.end, p.end});
    }
    pieces = std::move(rest);
  }
  for (const Range& p : pieces) Save(p.begin, p.end);
}

void ImageEdit::Save(std::int64_t begin, std::int64_t end) {
  begin = std::max<std::int64_t>(begin, 0);
  end = std::min<std::int64_t>(end, static_cast<std::int64_t>(image_.size()));
  if (begin >= end) return;
  const auto* first = image_.data() + begin;
  log_.push_back(Saved{begin, std::vector<std::uint8_t>(first, first + (end - begin))});
}

void ImageEdit::Grow(std::size_t size) {
  const std::size_t old = image_.size();
  if (size <= old) return;
  image_.resize(size);
  log_.push_back(Grown{old});
  const auto oldEnd = static_cast<std::int64_t>(old);
  fresh_ = fresh_.begin < fresh_.end && fresh_.end == oldEnd ? Range{fresh_.begin, static_cast<std::int64_t>(size)}
                                                             : Range{oldEnd, static_cast<std::int64_t>(size)};
}

void ImageEdit::MoveUp(std::int64_t from, std::int64_t count, std::int64_t distance,
                       const std::function<void(std::int64_t)>& moved) {
  if (count <= 0 || distance <= 0) return;
  // The bytes the move writes that are not also moved themselves.
  const std::int64_t overwritten = std::max(from + count, from + distance);
  Keep(overwritten, from + count + distance - overwritten);
  std::uint8_t* const base = image_.data();
  for (std::int64_t done = 0; done < count;) {
    const std::int64_t block = std::min(kMoveBlock, count - done);
    const std::int64_t source = from + count - done - block;
    std::memmove(base + source + distance, base + source, static_cast<std::size_t>(block));
    done += block;
    if (moved) moved(done);
  }
  log_.push_back(Moved{from, count, distance});
  gap_ = {from, from + std::min(distance, count)};
  fresh_ = {};
}

void ImageEdit::Write4Hex(std::string_view text, std::int64_t offset) {
  Keep(offset, 4);
  sablewren::Write4Hex(image_, text, offset);
}

void ImageEdit::Store4Value(std::int64_t offset, std::int64_t number) {
  Keep(offset, 4);
  sablewren::Store4Value(image_, offset, number);
}

void ImageEdit::Undo() {
  for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
    if (const auto* saved = std::get_if<Saved>(&*it)) {
      std::memcpy(image_.data() + saved->offset, saved->bytes.data(), saved->bytes.size());
    } else if (const auto* move = std::get_if<Moved>(&*it)) {
      std::memmove(image_.data() + move->from, image_.data() + move->from + move->distance,
                   static_cast<std::size_t>(move->count));
    } else {
      image_.resize(std::get<Grown>(*it).oldSize);
    }
  }
  log_.clear();
  gap_ = {};
  fresh_ = {};
}

}  // namespace sablewren
