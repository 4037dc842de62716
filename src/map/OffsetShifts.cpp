// How a change's insertions move the bytes behind them.
#include "map/OffsetShifts.h"

#include <algorithm>

namespace sablewren {

// Keeps insertions sorted by their offset in the map as read, one per offset, and sums them to
// translate old offsets to new ones. Offsets passed in are old ones, whatever was inserted before.
void OffsetShifts::Insert(FileOffset at, std::int64_t size) {
  if (size <= 0) return;
  const auto place = std::upper_bound(insertions_.begin(), insertions_.end(), at,
                                      [](FileOffset offset, const Insertion& i) { return offset < i.at; });
  if (place != insertions_.begin() && std::prev(place)->at == at) {
    std::prev(place)->size += size;
    return;
  }
  insertions_.insert(place, Insertion{at, size});
}

FileOffset OffsetShifts::Shifted(FileOffset offset) const {
  FileOffset shifted = offset;
  for (const Insertion& i : insertions_) {
    // With 16 bytes inserted at 100 and 8 at 200, offset 100 becomes 116 and 250 becomes 274.
    if (i.at > offset) break;
    shifted += i.size;
  }
  return shifted;
}

std::int64_t OffsetShifts::Inserted() const {
  std::int64_t total = 0;
  for (const Insertion& i : insertions_) total += i.size;
  return total;
}

}  // namespace sablewren
