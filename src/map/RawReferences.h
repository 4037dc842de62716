// The raw data of every class whose layout is known: one table of where each tag class keeps its
// references to raw data (block paths, as data), and the one walker that follows them, checking
// every block reference before it is followed. The listing, the check, the internalize and
// OwnedBytes all read a map's raw references through it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file/ByteImage.h"
#include "map/MapKind.h"
#include "map/MapLayout.h"
#include "map/RawOffset.h"
#include "map/TagTable.h"

namespace sablewren {

enum class RawClass { Bitmap, Model, Bsp, Lightmap, ParticleModel, Decorator, Weather, SoundExtra, Animation, Sound };
inline constexpr std::size_t kRawClassCount = 10;
using RawClassSet = std::bitset<kRawClassCount>;

// "bitmap", "model", "bsp", "lightmap", "particle-model", "decorator", "weather", "sound-extra",
// "animation", "sound": the names the command line takes and prints.
[[nodiscard]] const char* NameOf(RawClass rawClass);
// "Bitmap", "Model", "Structure BSP", ...: in the completion messages ("Sound" for the extra info).
[[nodiscard]] const char* TitleOf(RawClass rawClass);
[[nodiscard]] std::optional<RawClass> RawClassNamed(std::string_view name);
[[nodiscard]] inline RawClassSet Only(RawClass rawClass) { return RawClassSet().set(static_cast<std::size_t>(rawClass)); }
[[nodiscard]] inline bool Has(const RawClassSet& set, RawClass rawClass) { return set.test(static_cast<std::size_t>(rawClass)); }
// Every class whose raw data can be moved: all but sounds, whose permutation chunks' size the
// layouts disagree on.
[[nodiscard]] RawClassSet MovableClasses();
// "model, bsp and lightmap".
[[nodiscard]] std::string NamesOf(const RawClassSet& classes);

// A block stepped into: its count and address at `field` of the element (or the meta) it lies in,
// `elementSize` bytes an element.
struct BlockStep {
  std::int64_t field = 0;
  std::int64_t elementSize = 0;
  const char* name = "";
};

// The kinds of map a path is read in: most paths are the same on the Xbox and the PC.
enum class PathKinds { Both, Xbox, Pc };

// Where a tag class keeps one kind of raw reference: the blocks stepped into from the meta, then
// the raw offset and size fields of the innermost element (of the meta itself where there are no
// blocks).
struct RawPath {
  const char* tagClass = "";
  RawClass rawClass = RawClass::Bitmap;
  int depth = 0;
  std::array<BlockStep, 2> steps{};
  std::int64_t offsetField = 0;  // the raw offset, its top two bits the file (RawOffset)
  std::int64_t sizeField = -1;   // -1: no size the layouts agree on
  std::int64_t writtenEnd = 0;   // the fields a move writes end here (past the offset field): a bitmap chunk's level copies
  bool oneSource = false;        // the layout has one public source only
  bool scenarioOnly = false;     // followed in the map's scenario, not in every tag of the class
  PathKinds kinds = PathKinds::Both;

  [[nodiscard]] constexpr bool ReadIn(MapKind kind) const {
    return kinds == PathKinds::Both || (kinds == PathKinds::Xbox) == (kind == MapKind::Xbox);
  }
};

// The table, in the order each tag's references are read: the rows of either kind of map.
[[nodiscard]] std::span<const RawPath> RawPaths();

// One reference of a meta to a block of raw data.
struct RawReference {
  const RawPath* path = nullptr;
  std::size_t entry = 0;                  // the tag index entry whose meta holds it
  std::array<std::int64_t, 2> element{};  // its element's number (from 1) in each block of the path
  FileOffset offsetField = 0;             // where the raw offset is stored
  RawOffset rawOffset;
  std::optional<std::int64_t> size;  // nullopt: not known (a sound's)

  [[nodiscard]] RawClass rawClass() const { return path->rawClass; }
  // "Sections 2", "Decorators 1 Cache Blocks 3", "Geometry"; a bitmap's "Reflexive Number 2".
  [[nodiscard]] std::string Field() const;
  // A bitmap chunk's offset (its level copies are cleared when its data moves); -1 for others.
  [[nodiscard]] FileOffset ChunkOffset() const;
};

// Every reference of the classes in `classes`, through the paths of the map's kind, in tag index
// order, each tag's in the table's order and then element order; an sbsp's or ltmp's read in its
// own meta where its index entry gives one, else in the scenario's structure BSP block that names it. A raw offset of 0xFFFFFFFF is no reference.
// Every block reference is checked before it is followed: its elements inside the tag's own meta
// (the index entry's size; a BSP tag's: its BSP block), a child's outside every element it is
// nested in, all the elements a tag's blocks give within its meta's size, and no two fields read
// on the same bytes. MapDamaged, naming the tag and the field, for one that is not so; with
// `faults`, each such tag's message is added there instead and the walk goes on with the next tag.
[[nodiscard]] std::vector<RawReference> ReadRawReferences(const ByteImage& mapBytes, const MapLayout& layout,
                                                          const TagTable& tags, RawClassSet classes,
                                                          std::vector<std::string>* faults = nullptr);

// Every bitmap's chunks as every bitmap command reads them, through each bitmap's chunk table (its
// bounds checked; MapError naming the bitmap otherwise), in tag index order and chunk order; a
// chunk table two bitmaps share is listed with each, at the same fields.
[[nodiscard]] std::vector<RawReference> ReadBitmapReferences(const ByteImage& mapBytes, const MapLayout& layout,
                                                             const TagTable& tags);

// The blocks that references point at: the bytes from one position of one file are one block,
// however many references point there, as long as the longest of them. In the order of their
// first reference; references whose size is not known (sounds') make none.
struct RawBlock {
  RawOffset rawOffset;  // as the first reference stores it
  std::int64_t size = 0;
  std::vector<std::size_t> references;  // into the list, in its order
};
[[nodiscard]] std::vector<RawBlock> BlocksOf(const std::vector<RawReference>& references);

// What a map reads from one shared map: its blocks (each counted once), their bytes, and the
// sounds' permutation chunks (each position counted once).
struct SharedUse {
  std::int64_t blocks = 0;
  std::int64_t bytes = 0;
  std::int64_t soundChunks = 0;
};
// By RawLocation (the Internal element stays empty).
[[nodiscard]] std::array<SharedUse, 4> SharedUses(const std::vector<RawReference>& references);

}  // namespace sablewren
