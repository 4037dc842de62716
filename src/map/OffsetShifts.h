// How a change's insertions move the bytes behind them, recorded as the change makes them so that
// whoever holds an offset of the map as read asks where its byte lies in the new map.
#pragma once

#include <cstdint>
#include <vector>

#include "map/MapLayout.h"

namespace sablewren {

class OffsetShifts {
 public:
  // `size` bytes inserted in front of offset `at` of the map as read: every byte from `at` on
  // moves up by `size`.
  void Insert(FileOffset at, std::int64_t size);

  // Where the byte at `offset` of the map as read lies in the new map.
  [[nodiscard]] FileOffset Shifted(FileOffset offset) const;
  // Whether an insertion moves the byte at `offset`.
  [[nodiscard]] bool Moves(FileOffset offset) const { return Shifted(offset) != offset; }
  // Every inserted byte.
  [[nodiscard]] std::int64_t Inserted() const;
  [[nodiscard]] bool empty() const { return insertions_.empty(); }

 private:
  struct Insertion {
    FileOffset at = 0;
    std::int64_t size = 0;
  };
  std::vector<Insertion> insertions_;  // in the order of `at`
};

}  // namespace sablewren
