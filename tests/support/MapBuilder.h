// Builds small Halo 2 maps and their shared maps in memory, laid out as retail maps are: header,
// raw data (bitmap chunks in the map, the structure BSP blocks), name table, index, tag entries,
// metas (bitmap metas with chunks whose raw data lies in the map or in one of the three shared
// maps; the scenario listing the BSP blocks, whose sbsp and ltmp tags' entries hold meta address 0
// and size 0, or on a PC map metas of their own), with knobs for every kind of damage. The offsets
// are written out here on their own, not taken from the core, so that a test checks the core
// against the format.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "file/ByteImage.h"
#include "PictureMaker.h"

namespace sablewren {

// Where a chunk's raw data lies: the top two bits of its raw offset.
enum class RawHome : std::uint32_t { Internal = 0, MainMenu = 1, Shared = 2, SinglePlayerShared = 3 };

struct ChunkSpec {
  RawHome home = RawHome::Shared;
  std::uint32_t rawSize = 1000;
  std::optional<PictureSpec> picture;  // its fields written, and its raw data the raw data
  std::optional<std::uint32_t> rawOffset;  // as stored, instead of the one the builder picks
  std::optional<std::uint32_t> rawSizeStored;  // as stored, instead of rawSize (whose bytes are made)
  std::optional<std::vector<std::uint8_t>> raw;  // its raw data as given, instead of made (or the picture's)
  // With rawOffset: it points at bytes its shared map holds for another (its own bitmap's), and
  // none are placed there for it.
  bool bytesOfAnother = false;
};

// A block of raw data of another class than bitmaps, which references in metas point at (a
// sound's permutation chunk too, whose size its reference does not give).
struct RawBlockSpec {
  RawHome home = RawHome::Shared;
  std::uint32_t size = 2048;
  std::optional<std::vector<std::uint8_t>> bytes = std::nullopt;  // as given, instead of made
};

// One reference to MapSpec::rawBlocks[block] through the block path `path` of its tag's class, as
// the layouts name them ("Sections", "PRT Info", "Decorators/Cache Blocks", "Tag Resource Groups",
// "Permutation Chunks", ...; "" for the geometry a PRTM or DECR meta holds itself); where the path
// has two blocks, in element `parent` (from 0) of the outer one.
struct RawRefSpec {
  std::string path;
  std::size_t block = 0;
  std::uint32_t parent = 0;
};

struct TagSpec {
  std::string name;
  std::string tagClass = "bitm";
  std::vector<ChunkSpec> chunks;     // bitmaps only
  std::vector<RawRefSpec> raw;       // the classes whose raw references the layouts give (mode, PRTM, jmad, ...)
  std::uint32_t metaSize = 96;       // other classes: bytes of meta (a bitmap's follows from its chunks)
  std::optional<std::uint32_t> chunkCount;    // stored instead of chunks.size()
  std::optional<std::uint32_t> chunkAddress;  // stored instead of the chunks' address
};

// Damage, written over the map once it is laid out as a retail map is: the fields stored instead
// of what the layout gives, and the file cut short.
struct MapDamage {
  std::optional<std::uint32_t> tagCount;
  std::optional<std::uint32_t> classCountStored;
  std::optional<std::uint32_t> indexOffset;
  std::optional<std::uint32_t> namesOffset;
  std::optional<std::uint32_t> fileSize;
  bool unterminatedNames = false;  // every zero byte of the name table made non-zero
  std::optional<std::size_t> truncateAt;
};

struct MapSpec {
  std::string mapName = "testmap";
  std::uint32_t mapType = 1;        // at 320: 0 campaign, 1 multiplayer, 2 main menu, 3 shared, 4 single-player shared
  std::vector<TagSpec> tags;
  std::uint32_t classCount = 3;
  std::uint32_t indexBaseAddress = 0x80000020;  // the address of file offset indexOffset + 32
  std::uint32_t firstMetaAddress = 0x8003A000;
  std::uint32_t rawPadding = 512;   // internal raw data starts at multiples of this
  std::uint32_t tailBytes = 0;      // bytes past the header's file size
  std::uint32_t seed = 1;           // of the pseudo-random raw and meta bytes
  // Structure BSP blocks in front of the index, listed by a scenario tag behind the tags asked for;
  // each block's sbsp and ltmp tags follow it, their index entries at meta address 0, size 0.
  std::uint32_t structureBsps = 1;
  bool bspBehindIndex = false;      // the last block placed behind the metas (past the index)
  // No block in the file: the scenario lists each with offset 0, and its sbsp and ltmp tags have
  // metas of their own in the meta area, as one reading of PC maps has them.
  bool bspMetasInIndex = false;
  // Raw data of other classes than bitmaps, and the references to it from the first structure BSP
  // block's sbsp and ltmp and from the scenario (the tags' own are in TagSpec::raw).
  std::vector<RawBlockSpec> rawBlocks;
  std::vector<RawRefSpec> bspRaw, lightmapRaw, scenarioRaw;
  // The tags of each shared map of its own (by RawHome; [Internal] unused), in front of the bitmaps
  // it holds for this map. A chunk of one whose home is that shared map lies in it, marked with
  // its own location bits (on the PC only shared.map's and single_player_shared.map's: the PC's
  // mainmenu.map marks its own as internal).
  std::array<std::vector<TagSpec>, 4> sharedTags;
  // The shared maps are made beside it; without them a chunk that lies in one points where its
  // rawOffset says (or at a made-up place).
  bool makeSharedMaps = true;

  bool sign = true;  // the signature (720; PC 752): the XOR of the words from 2048 to the file size

  // A Halo 2 for Windows Vista map: its header's fields 12 bytes later from the build string on,
  // the meta address base at 0x20, the index header's offsets, names read through the name index,
  // bitmap metas of 0x50 bytes, every bitmap chunk's raw data a zlib stream (its cube faces in the
  // PC's order), the locale globals and the raw table; its shared maps PC maps too.
  bool pc = false;
  std::uint32_t pcPlaceholders = 0;  // shared.map's bitmaps listed as entries at meta address 0, size 0
  std::uint32_t pcUnusedSlots = 0;   // entries of datum and class 0xFFFFFFFF
  bool pcTablesBehindIndex = false;  // the locale globals and the raw table behind the metas
  // The string ids, the low-detail bitmap data and the globals' localized string tables (a matg
  // tag's, or a PC map's without one in its locale globals) behind the metas, not in front.
  bool tablesBehindIndex = false;
  bool namesLast = false;  // the name table at the very end of the file, not before the index

  MapDamage damage;
};

struct BuiltChunk {
  std::size_t tag = 0;         // index of the tag in MapSpec::tags
  std::uint32_t number = 1;    // counted from 1
  std::int64_t offset = 0;     // file offset of the 116-byte chunk in the map
  std::uint32_t rawOffset = 0;
  std::int64_t position = 0;  // where the builder put the raw data in its file
  std::uint32_t rawSize = 0;
  std::optional<std::uint32_t> storedSize;
  RawHome home = RawHome::Shared;
  std::int64_t sharedChunk = -1;     // the chunk of its shared map whose bytes it reads (its fields copied), if one
  std::vector<std::uint8_t> raw;     // the raw data, wherever it lies
  std::vector<std::uint8_t> stored;  // as the map or shared map stores it: `raw`, or on a PC map its zlib stream
};

struct BuiltBsp {
  std::int64_t offset = 0;  // of the block in the map
  std::uint32_t size = 0;
  std::uint32_t address = 0;
  std::int64_t bspMeta = 0;  // the sbsp's and the ltmp's metas inside it, or their own (file offsets)
  std::int64_t lightmapMeta = 0;
  std::int64_t element = 0;  // the scenario's element that lists it
};

struct BuiltRawBlock {
  RawHome home = RawHome::Shared;
  std::int64_t position = 0;  // in its file
  std::uint32_t rawOffset = 0;
  std::vector<std::uint8_t> bytes;
};

// Where the builder wrote a reference: file offsets of its fields and of the blocks it lies in.
struct BuiltRawRef {
  std::size_t entry = 0;         // the tag index entry whose meta holds it
  std::string path;
  std::size_t block = 0;         // of MapSpec::rawBlocks
  std::int64_t offsetField = 0;  // its raw offset
  std::int64_t element = 0;      // its element (the meta, for a meta's own geometry)
  std::int64_t blockField = -1;  // the count and address of the block its element lies in
  std::int64_t parentElement = -1, parentBlockField = -1;  // a two-block path's outer element and block
};

// A table the map names by offset (the string ids, their index and table, the low-detail bitmap
// data, each language's localized string index and table) and where its offset is stored.
struct BuiltTable {
  std::string what;              // "string id table", "localized string index 3", "low-detail bitmap data"
  std::int64_t offsetField = 0;  // in the header, or in a language entry of the globals (or PC locale globals)
  std::int64_t position = 0;
  std::vector<std::uint8_t> bytes;
};

struct BuiltMap {
  ByteImage map;
  // The shared maps beside it, each a full map of its type (SharedMapSpec): its own tags, then for
  // each of this map's tags with chunks there a bitmap of the same name holding those chunks (the
  // same bytes and fields), and the other classes' raw blocks that lie there, all in its raw data
  // in front of its index. None beside a shared map that is itself beside another map.
  std::vector<BuiltMap> sharedMaps;
  RawHome file = RawHome::Internal;  // the shared map this map is, where it is one beside another
  std::vector<std::int64_t> metaOffsets;  // by MapSpec::tags
  std::size_t scenarioEntry = 0;          // the index entries behind MapSpec::tags: the scenario,
  std::vector<BuiltBsp> bsps;             // then each block's sbsp and ltmp
  std::vector<BuiltChunk> chunks;         // every chunk, tag by tag
  std::vector<BuiltRawBlock> rawBlocks;   // by MapSpec::rawBlocks
  std::vector<BuiltRawRef> rawRefs;       // every reference, in the order the map's index and metas hold them
  std::int64_t indexOffset = 0;
  std::int64_t namesOffset = 0;
  std::int64_t fileSize = 0;
  std::int64_t metaMagic = 0;
  std::int64_t signatureAt = 720;
  std::array<std::int64_t, 2> pcTables{};  // the locale globals' and the raw table's offsets
  std::vector<BuiltTable> tables;

  [[nodiscard]] const BuiltChunk& Chunk(std::size_t tag, std::uint32_t number) const;
  [[nodiscard]] const BuiltMap& SharedMap(RawHome home) const;
  [[nodiscard]] const ByteImage& SharedImage(RawHome home) const { return SharedMap(home).map; }

  // Writes the map as `folder/mapFile` and the shared maps beside it; returns the map's path.
  std::filesystem::path WriteTo(const std::filesystem::path& folder, const std::string& mapFile = "testmap.map") const;
};

[[nodiscard]] BuiltMap BuildMap(const MapSpec& spec);

// A shared map of its own (mainmenu.map, shared.map, single_player_shared.map): its map type and
// name, no structure BSP; its tags to be given.
[[nodiscard]] MapSpec SharedMapSpec(RawHome home, bool pc = false);

[[nodiscard]] ChunkSpec Chunk(RawHome home, std::uint32_t rawSize);
[[nodiscard]] ChunkSpec Chunk(RawHome home, PictureSpec picture);
[[nodiscard]] TagSpec Bitmap(std::string name, std::vector<ChunkSpec> chunks);
[[nodiscard]] TagSpec OtherTag(std::string name, std::string tagClass, std::uint32_t metaSize = 96);

[[nodiscard]] const char* SharedFileName(RawHome home);

// Little-endian field access for test assertions.
[[nodiscard]] std::uint32_t Read32(const ByteImage& image, std::int64_t offset);
void Write32(ByteImage& image, std::int64_t offset, std::uint32_t value);
void Write16(ByteImage& image, std::int64_t offset, std::uint16_t value);

// A map of several bitmaps spread over every location, for the sample and for general tests.
[[nodiscard]] MapSpec SampleSpec();

// The sample with raw data of every class besides its bitmaps: models (one block referenced by two
// of them, one twice by one), the BSP's clusters, water (in the map already) and decorator cache
// blocks, the lightmap's groups, a particle model, a decorator, weather, the scenario's decorators,
// a sound gestalt's extra info and permutation chunks, two animation graphs reading one group's
// block; in all three shared maps.
[[nodiscard]] MapSpec RawSampleSpec();

// The sample as a PC map: its bitmaps, placeholders for shared.map's and unused slots.
[[nodiscard]] MapSpec PcSampleSpec();

// The raw sample as a PC map: every class but animations, whose data a PC graph keeps inline
// (bytes the Xbox's layout would read as a group in shared.map), the BSP's and the scenario's
// cache blocks at the PC's 0x34 bytes, and a decorator set (dc*s) with two cache blocks in one
// decorator.
[[nodiscard]] MapSpec PcRawSampleSpec();

// large.map in `folder`, whose one bitmap ("large") claims a DXT1 picture of 16384x8192 (512 MiB
// decoded), its data in a sparse shared.map beside it.
std::filesystem::path WriteLargePictureMap(const std::filesystem::path& folder);

}  // namespace sablewren
