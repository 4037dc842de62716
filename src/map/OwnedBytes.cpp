// Who owns each byte of a map.
#include "map/OwnedBytes.h"

#include <algorithm>

#include "map/BitmapChunks.h"
#include "map/ImageAccess.h"
#include "file/MapError.h"
#include "map/MapFault.h"
#include "map/MapTables.h"
#include "map/RawReferences.h"
#include "map/StructureBsps.h"

namespace sablewren {

namespace {

// Answers whether a range of a map can be overwritten without touching bytes that something else
// uses. Of() gathers the ranges of the header, tag index, tables, metas and raw data, and Finish()
// sorts them and builds a tree over their ends, which the overlap search needs. Whatever cannot be
// read sets one shared reason, unknown_, and while that is set both queries count the bytes as
// owned.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

}  // namespace

void OwnedBytes::Sorted::Finish() {
  std::sort(owners.begin(), owners.end(), [](const Owner& a, const Owner& b) { return a.begin < b.begin; });
  while (leaves < owners.size()) leaves *= 2;
  furthest.assign(2 * leaves, kNone);
  // Leaf i of the tree sits at index leaves + i and names owner i; leaves beyond the last owner
  // stay kNone.
  for (std::size_t i = 0; i < owners.size(); ++i) furthest[leaves + i] = i;
  // Running downwards fills both children before their parent. Node 1 is the root and node 0 is
  // unused.
  for (std::size_t node = leaves - 1; node > 0; --node) {
    const std::size_t a = furthest[2 * node], b = furthest[2 * node + 1];
    furthest[node] = b == kNone || (a != kNone && owners[a].end >= owners[b].end) ? a : b;
  }
}

// The range is half-open, and kNone comes back for an empty one. The walk climbs from the leaves
// and takes a node wherever its parent would reach outside the range. With 4 leaves, owners 1 to 3
// give lo = 5 and hi = 8: node 5 is taken for owner 1, then node 3 for owners 2 and 3 together.
std::size_t OwnedBytes::Sorted::FurthestIn(std::size_t from, std::size_t to) const {
  std::size_t best = kNone;
  auto take = [&](std::size_t node) {
    const std::size_t i = furthest[node];
    if (i != kNone && (best == kNone || owners[i].end > owners[best].end)) best = i;
  };
  for (std::size_t lo = from + leaves, hi = to + leaves; lo < hi; lo /= 2, hi /= 2) {
    if (lo & 1) take(lo++);
    if (hi & 1) take(--hi);
  }
  return best;
}

// Ranges that merely touch do not overlap. Say the owners are 0 to 2048, the excepted chunk's 3000
// to 5000, and 4500 to 4600, and 3000 to 5000 is asked for. The chunk's own range reaches
// furthest, so the search splits around it, and the run on its right returns 4500 to 4600.
const OwnedBytes::Owner* OwnedBytes::Sorted::Overlapping(FileOffset begin, FileOffset end, FileOffset exceptChunk) const {
  // Of the owners that begin before `end`, the one that reaches furthest overlaps if any does;
  // where that is the chunk's own data, the runs on either side of it are asked in turn.
  const auto before = static_cast<std::size_t>(
      std::lower_bound(owners.begin(), owners.end(), end, [](const Owner& o, FileOffset at) { return o.begin < at; }) -
      owners.begin());
  std::vector<std::pair<std::size_t, std::size_t>> runs{{0, before}};
  while (!runs.empty()) {
    const auto [from, to] = runs.back();
    runs.pop_back();
    if (from >= to) continue;
    const std::size_t i = FurthestIn(from, to);
    // If even the furthest end in this run stops at or before `begin`, no other owner in it can
    // overlap.
    if (owners[i].end <= begin) continue;
    if (owners[i].chunk != exceptChunk) return &owners[i];
    runs.emplace_back(from, i);
    runs.emplace_back(i + 1, to);
  }
  return nullptr;
}

OwnedBytes OwnedBytes::Of(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags) {
  OwnedBytes o;
  // Raw data is expected in front of the index, so the index offset is the upper bound that
  // WhyNotItsAlone checks against.
  o.rawEnd_ = layout.indexOffset;
  o.length_ = std::min<std::int64_t>(layout.fileSize, static_cast<std::int64_t>(mapBytes.size()));
  std::vector<Owner>& all = o.owners_.owners;
  // The chunk value -1 marks an owner that is not a bitmap chunk's raw data. Empty ranges are left
  // out.
  auto own = [&](FileOffset begin, std::int64_t size, std::string what, FileOffset chunk = -1) {
    if (size > 0) all.push_back({begin, begin + size, std::move(what), chunk});
  };
  own(0, MapHeader::kSize, "the map's header");
  own(layout.indexOffset, layout.tagIndexEnd - layout.indexOffset, "the tag index");
  try {
    for (MapTable& table : ReadMapTables(mapBytes, layout, tags)) own(table.begin, table.size, std::move(table.name));
  } catch (const MapError&) {
    // Later failures overwrite this text, so the last one found is the reason given. Any one of
    // them is enough to block writing.
    o.unknown_ = "the tables the map names by their offsets, which may lie there, cannot be read";
  }
  for (std::int64_t k = 0; k < layout.tagCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (tags.tagHasMeta[i]) own(tags.tagMetaOffsets[i], tags.tagMetaSizes[i], "the meta of tag " + tags.NameOf(i));
  }
  // Where an owner cannot be read, what it owns is not known: nothing is written in place.
  try {
    for (const StructureBsp& block : ReadStructureBsps(mapBytes, layout, tags, o.length_)) {
      own(block.offset, block.size, "structure BSP block " + std::to_string(block.number));
    }
    if (const std::vector<std::size_t> withoutMeta = BspEntriesWithoutMeta(mapBytes, layout, tags); !withoutMeta.empty()) {
      o.unknown_ = std::string(withoutMeta.size() == 1 ? "the meta of " : "the metas of ") + BspTagsNamed(tags, withoutMeta) +
                   ", which no structure BSP block in the map holds, may lie there";
    }
  } catch (const MapError&) {
    o.unknown_ = "the scenario's structure BSP blocks, which may lie there, cannot be read";
  }
  if (BspMetasUnknown(mapBytes, layout, tags)) {
    o.unknown_ = "the map's structure BSP metas, which may lie there, cannot be found";
  }
  for (const std::size_t k : BitmapEntries(tags, layout.tagCount)) {
    const std::string& name = tags.NameOf(k);
    std::vector<ChunkFields> chunks;
    try {
      chunks = ReadChunkTable(mapBytes, tags.tagMetaOffsets[k], layout.metaMagic);
    } catch (const MapError&) {
      o.unknown_ = "the chunk table of bitmap " + name + ", whose data may lie there, cannot be read";
      // The other bitmaps are still recorded, though unknown_ already makes both queries refuse.
      continue;
    }
    if (!chunks.empty()) {
      own(chunks.front().offset, BitmapChunk::kSize * static_cast<std::int64_t>(chunks.size()), "the chunk table of bitmap " + name);
    }
    for (const ChunkFields& c : chunks) {
      if (!c.rawOffset.internal()) continue;
      // The chunk's own offset is stored as its identity, so that a query can except its data. Two
      // chunks sharing the same bytes have different offsets and therefore still count as
      // overlapping.
      own(c.rawOffset.position(), c.rawSize, "the raw data of bitmap " + name + ", reflexive number " + std::to_string(c.number),
          c.offset);
    }
  }
  // The other classes' raw data, which no picture may be written over either.
  const RawClassSet others = RawClassSet().set().reset(static_cast<std::size_t>(RawClass::Bitmap));
  std::vector<std::pair<FileOffset, std::string>> unsized;  // a sound's start, and what it is
  try {
    // Bitmaps are left out of `others` because they were recorded above with their chunk offsets.
    // Recorded again here they would carry -1, and each chunk would seem to overlap itself.
    for (const RawReference& r : ReadRawReferences(mapBytes, layout, tags, others)) {
      if (!r.rawOffset.internal()) continue;
      std::string what = std::string("the raw data of ") + NameOf(r.rawClass()) + " " + tags.NameOf(r.entry) + ", " + r.Field();
      if (r.size) {
        own(r.rawOffset.position(), *r.size, std::move(what));
      } else {
        unsized.emplace_back(r.rawOffset.position(), std::move(what));
      }
    }
  } catch (const MapError&) {
    o.unknown_ = "the raw references of the map's other classes, whose data may lie there, cannot be followed";
  }
  // A sound's bytes are unknown in length, not absent: they run from its offset to the next thing
  // known to begin behind it (another sound's start among them), and take at least their first byte.
  std::vector<FileOffset> starts;
  starts.reserve(all.size() + unsized.size());
  for (const Owner& owner : all) starts.push_back(owner.begin);
  for (const auto& sound : unsized) starts.push_back(sound.first);
  std::sort(starts.begin(), starts.end());
  for (auto& [begin, what] : unsized) {
    // The search is for a start strictly behind this one, so two sounds at the same offset both
    // run to the next different start. A sound at 5000 with the next start at 7000 owns 2000
    // bytes.
    const auto next = std::upper_bound(starts.begin(), starts.end(), begin);
    // Without the lower limit, a sound starting at or past the map's length with nothing behind it
    // would get no size and be dropped by own().
    const FileOffset end = std::max(next == starts.end() ? o.length_ : *next, begin + 1);
    own(begin, end - begin, std::move(what) + ", whose length is not known");
  }
  // This must follow the last own(), because the sorting and the tree cover only the owners
  // present now.
  o.owners_.Finish();
  return o;
}

bool OwnedBytes::AnyOwner(FileOffset begin, FileOffset end) const {
  // No chunk is excepted here. Passing -1 would skip every owner that is not a bitmap chunk's raw
  // data.
  return !unknown_.empty() || owners_.Overlapping(begin, end, -2) != nullptr;
}

// Gives the first reason against writing `size` bytes at `position`, or nullopt when the chunk has
// them to itself. The bounds come first, so a misplaced range gets its exact reason even when
// unknown_ is set. A range ending exactly at the index passes.
std::optional<std::string> OwnedBytes::WhyNotItsAlone(FileOffset chunkOffset, FileOffset position, std::int64_t size) const {
  const FileOffset end = position + size;
  if (position >= rawEnd_) return "it lies behind the tag index at " + HexOffset(rawEnd_);
  if (end > rawEnd_) return "it runs into the tag index at " + HexOffset(rawEnd_);
  if (end > length_) return "it runs past the map's " + std::to_string(length_) + " bytes";
  if (!unknown_.empty()) return unknown_;
  if (const Owner* other = owners_.Overlapping(position, end, chunkOffset)) {
    return "it overlaps " + other->what + " (" + HexOffset(other->begin) + " to " + HexOffset(other->end) + ")";
  }
  return std::nullopt;
}

}  // namespace sablewren
