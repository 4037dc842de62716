// Who owns each byte of a map: its own structure (the header, the tag index and every meta, the
// bitmaps' chunk tables, every table it names by offset (MapTables: the names, the string ids, the
// low-detail bitmap data, the localized string tables, ...), the structure BSP blocks), the raw data
// each bitmap chunk entry points at and that of every other class (RawReferences; a sound's, whose
// length is not known, from its offset to the next thing known); so that new data is written over
// old only where its chunk alone points, inside the raw data in front of the index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file/ByteImage.h"
#include "map/MapLayout.h"
#include "map/TagTable.h"

namespace sablewren {

class OwnedBytes {
 public:
  // Every owner of the map as read (every bitmap's chunk table walked, and the scenario's BSP
  // blocks). Where one cannot be read, no byte is taken for any chunk's alone.
  [[nodiscard]] static OwnedBytes Of(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags);

  // Why the chunk at `chunkOffset` may not write bytes [position, position + size) over: "it
  // overlaps the tag name table", "it lies behind the tag index" and the like; nullopt when they
  // lie in the raw data in front of the index, inside the map as read, and no owner but this chunk
  // entry's data covers any of them.
  [[nodiscard]] std::optional<std::string> WhyNotItsAlone(FileOffset chunkOffset, FileOffset position,
                                                          std::int64_t size) const;

  // Whether any owner (the map's structure or a chunk's data) covers a byte of [begin, end), or
  // some owner could not be read.
  [[nodiscard]] bool AnyOwner(FileOffset begin, FileOffset end) const;

 private:
  struct Owner {
    FileOffset begin = 0;
    FileOffset end = 0;
    std::string what;      // "the tag name table", "the raw data of bitmap X, reflexive number 2"
    FileOffset chunk = -1;  // the chunk entry whose raw data this is; -1: the map's structure
  };
  // Owners sorted by their first byte, over a tree of which one reaches furthest in each run of
  // them, so that an overlap is found in a few steps even where one owner spans many others.
  struct Sorted {
    std::vector<Owner> owners;
    std::size_t leaves = 1;
    std::vector<std::size_t> furthest;  // the tree: the owner of a run that ends last
    void Finish();
    [[nodiscard]] std::size_t FurthestIn(std::size_t from, std::size_t to) const;
    [[nodiscard]] const Owner* Overlapping(FileOffset begin, FileOffset end, FileOffset exceptChunk) const;
  };

  Sorted owners_;
  FileOffset rawEnd_ = 0;    // the index offset: raw data lies in front of it
  std::int64_t length_ = 0;  // of the map as read: its header's size, or the file's where shorter
  std::string unknown_;      // not empty: an owner that cannot be read, so no bytes are a chunk's alone
};

}  // namespace sablewren
