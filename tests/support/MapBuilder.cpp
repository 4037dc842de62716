// Builds small Halo 2 maps and their shared maps in memory.
#include "MapBuilder.h"

#include <libdeflate.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace sablewren {

namespace {

// Field offsets of the format, written out independently of the core.
constexpr std::int64_t kHeaderSize = 2048;
constexpr std::int64_t kChunkSize = 116;
constexpr std::int64_t kBitmapMetaSize = 80;  // chunk count at 68, chunk address at 72 (the Xbox's 0x4C, the PC's 0x50)

// Where each kind keeps the header fields that differ: from the build string on, the PC's stand 12
// bytes later; its signature at 752.
struct HeaderPlaces {
  std::int64_t mapType, mapName, namesCount, namesOffset, namesSize, namesIndex, signature;
  std::int64_t lowDetail;  // count, offset, size
  std::int64_t stringIds;  // block offset, count, table size, index offset, table offset
};
constexpr HeaderPlaces kXboxPlaces{320, 408, 0x2C0, 708, 0x2C8, 0x2CC, 720, 0x154, 0x160};
constexpr HeaderPlaces kPcPlaces{0x14C, 420, 0x2CC, 0x2D0, 0x2D4, 0x2D8, 752, 0x160, 0x16C};

// A PC chunk's raw data as its map stores it: a cube's faces from the Xbox's order (right, left,
// back, front, top, bottom) into the PC's (right, back, left, front, top, bottom), all of it one
// zlib stream.
std::vector<std::uint8_t> PcStored(std::vector<std::uint8_t> raw, bool cube) {
  if (cube) {
    const std::size_t stride = raw.size() / 6;
    std::vector<std::uint8_t> faces = raw;
    std::copy(raw.begin() + 2 * stride, raw.begin() + 3 * stride, faces.begin() + stride);
    std::copy(raw.begin() + stride, raw.begin() + 2 * stride, faces.begin() + 2 * stride);
    raw = std::move(faces);
  }
  std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> c(libdeflate_alloc_compressor(9),
                                                                             libdeflate_free_compressor);
  std::vector<std::uint8_t> stream(libdeflate_zlib_compress_bound(c.get(), raw.size()));
  stream.resize(libdeflate_zlib_compress(c.get(), raw.data(), raw.size(), stream.data(), stream.size()));
  return stream;
}

std::int64_t AlignUp(std::int64_t value, std::int64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// The globals' nine language entries at +0x190, 0x1C bytes each: string count, table size, index
// offset, table offset (file offsets); the index holds a string id and an offset a string.
constexpr std::int64_t kLanguagesAt = 0x190, kLanguageCount = 9, kLanguageSize = 0x1C;
constexpr std::int64_t kGlobalsMetaSize = kLanguagesAt + kLanguageCount * kLanguageSize;
constexpr std::uint32_t kStringIdCount = 4, kLocalizedCount = 2, kLowDetailSize = 384;

// The tables a retail map names by offset besides its tag names, their bytes made here: the string
// ids (128-byte blocks, an index of offsets, the table of names), each language's localized string
// index and table, the low-detail bitmap data. Sections: 0 the string ids, 1 the localized
// strings, 2 the low-detail data.
struct TableMade {
  std::string what;
  int section;
  std::vector<std::uint8_t> bytes;
};
std::vector<TableMade> MakeTables(bool localized) {
  std::vector<TableMade> tables;
  auto text = [](const std::string& t) { return std::vector<std::uint8_t>(t.begin(), t.end()); };
  std::vector<std::uint8_t> blocks(0x80 * kStringIdCount, 0), index, names;
  for (std::uint32_t k = 0; k < kStringIdCount; ++k) {
    const std::string name = "string_id_" + std::to_string(k);
    std::copy(name.begin(), name.end(), blocks.begin() + 0x80 * k);
    for (int i = 0; i < 4; ++i) index.push_back(static_cast<std::uint8_t>(names.size() >> (8 * i)));
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
  }
  tables.push_back({"string ids", 0, blocks});
  tables.push_back({"string id index", 0, index});
  tables.push_back({"string id table", 0, names});
  for (std::int64_t n = 0; localized && n < kLanguageCount; ++n) {
    std::vector<std::uint8_t> pairs, strings;
    for (std::uint32_t k = 0; k < kLocalizedCount; ++k) {
      const std::uint32_t id = k, at = static_cast<std::uint32_t>(strings.size());
      for (const std::uint32_t v : {id, at}) {
        for (int i = 0; i < 4; ++i) pairs.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
      }
      const std::vector<std::uint8_t> t = text("language " + std::to_string(n + 1) + " string " + std::to_string(k));
      strings.insert(strings.end(), t.begin(), t.end());
      strings.push_back(0);
    }
    tables.push_back({"localized string index " + std::to_string(n + 1), 1, pairs});
    tables.push_back({"localized string table " + std::to_string(n + 1), 1, strings});
  }
  std::vector<std::uint8_t> lowDetail(kLowDetailSize);
  for (std::size_t i = 0; i < lowDetail.size(); ++i) lowDetail[i] = static_cast<std::uint8_t>(i * 7 + 3);
  tables.push_back({"low-detail bitmap data", 2, lowDetail});
  return tables;
}

// Places the tables from `cursor` on, each section at a 512-byte boundary; returns the end.
std::int64_t PlaceTables(std::vector<BuiltTable>& built, const std::vector<TableMade>& made, std::int64_t cursor) {
  int section = -1;
  for (const TableMade& table : made) {
    cursor = table.section != section ? AlignUp(cursor, 512) : AlignUp(cursor, 16);
    section = table.section;
    built.push_back({table.what, 0, cursor, table.bytes});
    cursor += static_cast<std::int64_t>(table.bytes.size());
  }
  return cursor;
}

class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint8_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint8_t>(state_ >> 24);
  }
  void Fill(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = Next();
  }

 private:
  std::uint64_t state_;
};

void WriteReversed(ByteImage& image, std::int64_t offset, const std::string& four) {
  for (int i = 0; i < 4; ++i) image[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(four[3 - i]);
}

// A shared map: a header, then one 512-aligned region per chunk or raw block that lives there.
struct SharedPlan {
  std::int64_t end = kHeaderSize;
  std::vector<std::pair<std::int64_t, const std::vector<std::uint8_t>*>> regions;
};

// Where each class keeps its raw references, from the public layouts: the outer block (count and
// address at outerField, outerSize bytes an element; -1: the meta's own geometry), the inner one
// of a two-block path, the raw offset and size fields of the innermost element, and the kinds of
// map that lay it out so.
enum class Kinds { Both, Xbox, Pc };
struct RawPathFacts {
  const char* tagClass;
  const char* path;
  std::int64_t outerField, outerSize;
  std::int64_t innerField, innerSize;  // -1: one block
  std::int64_t offsetField, sizeField;  // sizeField -1: none (a sound's)
  Kinds kinds = Kinds::Both;
  [[nodiscard]] bool On(bool pc) const { return kinds == Kinds::Both || (kinds == Kinds::Pc) == pc; }
  // The geometry block info: raw offset, raw size, then the section and resource data sizes.
  [[nodiscard]] bool geometry() const { return sizeField == offsetField + 4; }
};
constexpr RawPathFacts kRawPathFacts[] = {
    {"mode", "Sections", 0x24, 0x5C, -1, 0, 0x38, 0x3C},
    {"mode", "PRT Info", 0x74, 0x58, -1, 0, 0x34, 0x38},
    {"sbsp", "Clusters", 0x9C, 0xB0, -1, 0, 0x28, 0x2C},
    {"sbsp", "Instanced Geometry Definitions", 0x138, 0xC8, -1, 0, 0x28, 0x2C},
    {"sbsp", "Water Definitions", 0x214, 0xAC, -1, 0, 0x10, 0x14},
    {"sbsp", "Decorators/Cache Blocks", 0x234, 0x30, 0x10, 0x2C, 0, 4, Kinds::Xbox},
    {"sbsp", "Decorators/Cache Blocks", 0x234, 0x30, 0x10, 0x34, 0, 4, Kinds::Pc},
    {"ltmp", "Lightmap Groups/Geometry Buckets", 0x80, 0x68, 0x40, 0x38, 0xC, 0x10},
    {"ltmp", "Lightmap Groups/Clusters", 0x80, 0x68, 0x20, 0x54, 0x28, 0x2C},
    {"ltmp", "Lightmap Groups/Poop Definitions", 0x80, 0x68, 0x30, 0x54, 0x28, 0x2C},
    {"PRTM", "", -1, 0, -1, 0, 0xA0, 0xA4},
    {"DECR", "", -1, 0, -1, 0, 0x38, 0x3C},
    {"weat", "Particle System", 0x0, 0x8C, -1, 0, 0x40, 0x44},
    {"scnr", "Decorators/Cache Blocks", 0x360, 0x30, 0x10, 0x2C, 0, 4, Kinds::Xbox},
    {"scnr", "Decorators/Cache Blocks", 0x360, 0x30, 0x10, 0x34, 0, 4, Kinds::Pc},
    {"dc*s", "Decorators/Cache Blocks", 0x0, 0x30, 0x10, 0x34, 0, 4, Kinds::Pc},
    {"ugh!", "Extra Info", 0x50, 0x2C, -1, 0, 0x8, 0xC},
    {"ugh!", "Permutation Chunks", 0x40, 0xC, -1, 0, 0, -1},
    {"jmad", "Tag Resource Groups", 0xAC, 0x14, -1, 0, 8, 4, Kinds::Xbox},
};

bool HasRawPaths(const std::string& tagClass, bool pc) {
  for (const RawPathFacts& f : kRawPathFacts) {
    if (tagClass == f.tagClass && f.On(pc)) return true;
  }
  return false;
}

// The PC's particle models and decorators have larger metas than the Xbox's, their geometry where
// the Xbox's is.
std::int64_t PcMetaSize(const std::string& tagClass) {
  if (tagClass == "PRTM") return 0xE0;
  if (tagClass == "DECR") return 0x70;
  return 0;
}

// A PC animation graph keeps its animations' data inside its meta. Its bytes at the Xbox's Tag
// Resource Groups read as one group of 512 bytes in shared.map, which a walk that took the Xbox's
// layout on a PC map would move (and so write over the graph's own data).
constexpr std::int64_t kPcAnimationMeta = 0x100;
void WriteInlineAnimations(ByteImage& map, std::int64_t meta, std::int64_t metaMagic) {
  std::fill(map.begin() + meta, map.begin() + meta + kPcAnimationMeta, 0x5A);
  Write32(map, meta + 0xAC, 1);
  Write32(map, meta + 0xB0, static_cast<std::uint32_t>(meta + 0xC0 + metaMagic));
  Write32(map, meta + 0xC0 + 4, 512);
  Write32(map, meta + 0xC0 + 8, 0x80000800u);
}

// A meta's blocks and references, laid out relative to its start.
struct RawMetaPlan {
  struct BlockField {
    std::int64_t at;  // the count, then the address
    std::uint32_t count;
    std::int64_t first;
  };
  struct RefField {
    const RawPathFacts* facts;
    std::size_t given;  // of the references given
    std::int64_t element, blockField, parentElement, parentBlockField;
  };
  std::int64_t size = 0;
  std::vector<BlockField> blocks;
  std::vector<RefField> refs;
};

// The meta of a tag of class `tagClass` holding `refs`: its fixed fields, then its blocks from
// `start` on (at the earliest right after the fields), each path in the layouts' order.
RawMetaPlan PlanRawMeta(const std::string& tagClass, const std::vector<RawRefSpec>& refs, bool pc, std::int64_t start = 0) {
  RawMetaPlan plan;
  std::int64_t fixed = 0;
  for (const RawPathFacts& f : kRawPathFacts) {
    if (tagClass == f.tagClass && f.On(pc)) fixed = std::max(fixed, f.outerField < 0 ? f.offsetField + 16 : f.outerField + 8);
  }
  std::int64_t cursor = std::max(start, AlignUp(fixed, 16));
  auto allocate = [&](std::int64_t bytes) {
    const std::int64_t at = cursor;
    cursor = AlignUp(cursor + bytes, 16);
    return at;
  };
  std::vector<bool> placed(refs.size(), false);
  std::vector<std::pair<std::int64_t, std::int64_t>> outers;  // outer field, first parent element
  for (const RawPathFacts& f : kRawPathFacts) {
    if (tagClass != f.tagClass || !f.On(pc)) continue;
    std::vector<std::size_t> mine;
    for (std::size_t i = 0; i < refs.size(); ++i) {
      if (refs[i].path == f.path) mine.push_back(i);
    }
    if (mine.empty()) continue;
    for (const std::size_t i : mine) placed[i] = true;
    if (f.outerField < 0) {
      plan.refs.push_back({&f, mine.front(), 0, -1, -1, -1});
      continue;
    }
    if (f.innerField < 0) {
      const std::int64_t first = allocate(f.outerSize * static_cast<std::int64_t>(mine.size()));
      plan.blocks.push_back({f.outerField, static_cast<std::uint32_t>(mine.size()), first});
      for (std::size_t n = 0; n < mine.size(); ++n) {
        plan.refs.push_back({&f, mine[n], first + f.outerSize * static_cast<std::int64_t>(n), f.outerField, -1, -1});
      }
      continue;
    }
    // Two blocks: the outer one, shared by every path that steps through it, holds as many
    // elements as the highest parent any of them names.
    auto outer = std::find_if(outers.begin(), outers.end(), [&](const auto& o) { return o.first == f.outerField; });
    if (outer == outers.end()) {
      std::uint32_t parents = 0;
      for (const RawPathFacts& g : kRawPathFacts) {
        if (tagClass != g.tagClass || g.outerField != f.outerField || !g.On(pc)) continue;
        for (const RawRefSpec& r : refs) {
          if (r.path == g.path) parents = std::max(parents, r.parent + 1);
        }
      }
      const std::int64_t first = allocate(f.outerSize * parents);
      plan.blocks.push_back({f.outerField, parents, first});
      outer = outers.insert(outers.end(), {f.outerField, first});
    }
    std::uint32_t parents = 0;
    for (const std::size_t i : mine) parents = std::max(parents, refs[i].parent + 1);
    for (std::uint32_t p = 0; p < parents; ++p) {
      std::vector<std::size_t> children;
      for (const std::size_t i : mine) {
        if (refs[i].parent == p) children.push_back(i);
      }
      if (children.empty()) continue;
      const std::int64_t parent = outer->second + f.outerSize * p;
      const std::int64_t first = allocate(f.innerSize * static_cast<std::int64_t>(children.size()));
      plan.blocks.push_back({parent + f.innerField, static_cast<std::uint32_t>(children.size()), first});
      for (std::size_t n = 0; n < children.size(); ++n) {
        plan.refs.push_back({&f, children[n], first + f.innerSize * static_cast<std::int64_t>(n), parent + f.innerField,
                             parent, f.outerField});
      }
    }
  }
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (!placed[i]) throw std::invalid_argument("a " + tagClass + " tag has no raw path \"" + refs[i].path + "\"");
  }
  plan.size = cursor;
  return plan;
}

// Writes the planned blocks and references of the meta at `meta`, whose addresses are its file
// offsets plus `bias`, and records each reference.
void WriteRawMeta(ByteImage& map, std::int64_t meta, std::int64_t bias, const RawMetaPlan& plan,
                  const std::vector<RawRefSpec>& refs, std::size_t entry, BuiltMap& built) {
  for (const auto& b : plan.blocks) {
    Write32(map, meta + b.at, b.count);
    Write32(map, meta + b.at + 4, static_cast<std::uint32_t>(meta + b.first + bias));
  }
  for (const auto& r : plan.refs) {
    const RawRefSpec& spec = refs[r.given];
    const BuiltRawBlock& block = built.rawBlocks.at(spec.block);
    const std::int64_t element = meta + r.element;
    const auto size = static_cast<std::uint32_t>(block.bytes.size());
    Write32(map, element + r.facts->offsetField, block.rawOffset);
    if (r.facts->sizeField >= 0) Write32(map, element + r.facts->sizeField, size);
    if (r.facts->geometry()) {
      Write32(map, element + r.facts->offsetField + 8, size / 2);         // section data
      Write32(map, element + r.facts->offsetField + 12, size - size / 2);  // resource data
    }
    auto at = [&](std::int64_t relative) { return relative < 0 ? -1 : meta + relative; };
    built.rawRefs.push_back({entry, spec.path, spec.block, element + r.facts->offsetField, element, at(r.blockField),
                             at(r.parentElement), at(r.parentBlockField)});
  }
}

}  // namespace

std::uint32_t Read32(const ByteImage& image, std::int64_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | image[static_cast<std::size_t>(offset + i)];
  return v;
}

void Write16(ByteImage& image, std::int64_t offset, std::uint16_t value) {
  image[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value);
  image[static_cast<std::size_t>(offset + 1)] = static_cast<std::uint8_t>(value >> 8);
}

void Write32(ByteImage& image, std::int64_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

const char* SharedFileName(RawHome home) {
  switch (home) {
    case RawHome::MainMenu: return "mainmenu.map";
    case RawHome::Shared: return "shared.map";
    case RawHome::SinglePlayerShared: return "single_player_shared.map";
    case RawHome::Internal: break;
  }
  return "";
}

const BuiltMap& BuiltMap::SharedMap(RawHome home) const {
  for (const BuiltMap& shared : sharedMaps) {
    if (shared.file == home) return shared;
  }
  throw std::out_of_range(std::string("the built map has no ") + SharedFileName(home) + " beside it");
}

const BuiltChunk& BuiltMap::Chunk(std::size_t tag, std::uint32_t number) const {
  for (const auto& c : chunks) {
    if (c.tag == tag && c.number == number) return c;
  }
  throw std::out_of_range("no such chunk in the built map");
}

std::filesystem::path BuiltMap::WriteTo(const std::filesystem::path& folder, const std::string& mapFile) const {
  std::filesystem::create_directories(folder);
  auto write = [&](const std::filesystem::path& path, const ByteImage& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) throw std::runtime_error("could not write " + path.string());
  };
  const auto mapPath = folder / mapFile;
  write(mapPath, map);
  for (const BuiltMap& shared : sharedMaps) write(folder / SharedFileName(shared.file), shared.map);
  return mapPath;
}

namespace {

// The home whose location bits name a map of this type itself: on the Xbox the three shared maps'
// (types 2 to 4), on the PC shared.map's and single_player_shared.map's; none for another map.
std::optional<RawHome> OwnHome(std::uint32_t mapType, bool pc) {
  if (mapType < (pc ? 3u : 2u) || mapType > 4) return std::nullopt;
  return static_cast<RawHome>(mapType - 1);
}

BuiltMap BuildOne(const MapSpec& spec, bool makeSharedMaps);

// The shared map of `home` beside the map of `spec`: its own tags (MapSpec::sharedTags), then a
// bitmap for each of the map's tags with chunks there, holding those chunks (the same bytes and
// fields, marked with the shared map's own location bits where its kind has them), and the other
// classes' raw blocks that lie there. Each chunk's and block's place in it is recorded.
BuiltMap BuildSharedFor(const MapSpec& spec, RawHome home, std::vector<BuiltChunk>& chunks,
                        std::vector<BuiltRawBlock>& blocks) {
  MapSpec shared = SharedMapSpec(home, spec.pc);
  shared.seed = spec.seed * 7 + static_cast<std::uint32_t>(home);
  shared.tags = spec.sharedTags[static_cast<std::size_t>(home)];
  const RawHome ownBits = OwnHome(shared.mapType, spec.pc).value_or(RawHome::Internal);
  for (TagSpec& tag : shared.tags) {
    for (ChunkSpec& c : tag.chunks) {
      if (c.home == home) c.home = ownBits;
    }
  }
  std::vector<std::pair<std::size_t, std::uint32_t>> placed;  // each chunk's tag in the shared map and number
  std::vector<std::size_t> chunkOf;
  std::optional<std::size_t> lastTag;  // of the map, whose bitmap in the shared map was made last
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const BuiltChunk& chunk = chunks[i];
    if (chunk.home != home) continue;
    const TagSpec& tag = spec.tags[chunk.tag];
    if (tag.chunks[chunk.number - 1].bytesOfAnother) continue;
    if (lastTag != chunk.tag) shared.tags.push_back(Bitmap(tag.name, {}));
    lastTag = chunk.tag;
    ChunkSpec c = tag.chunks[chunk.number - 1];
    c.home = ownBits;
    c.raw = chunk.raw;
    c.rawOffset.reset();
    c.rawSizeStored.reset();
    shared.tags.back().chunks.push_back(std::move(c));
    placed.emplace_back(shared.tags.size() - 1, static_cast<std::uint32_t>(shared.tags.back().chunks.size()));
    chunkOf.push_back(i);
  }
  std::vector<std::size_t> blockOf;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].home != home) continue;
    shared.rawBlocks.push_back({ownBits, static_cast<std::uint32_t>(blocks[i].bytes.size()), blocks[i].bytes});
    blockOf.push_back(i);
  }
  // A map holds at least one tag: a shared map that holds nothing for this one keeps a shader.
  if (shared.tags.empty()) shared.tags.push_back(OtherTag("shaders\\" + shared.mapName, "shad"));
  BuiltMap built = BuildOne(shared, false);
  built.file = home;
  for (std::size_t k = 0; k < chunkOf.size(); ++k) {
    const BuiltChunk& there = built.Chunk(placed[k].first, placed[k].second);
    BuiltChunk& chunk = chunks[chunkOf[k]];
    chunk.position = there.position;
    chunk.sharedChunk = there.offset;
    chunk.rawOffset = (static_cast<std::uint32_t>(home) << 30) | static_cast<std::uint32_t>(there.position);
  }
  for (std::size_t k = 0; k < blockOf.size(); ++k) {
    BuiltRawBlock& block = blocks[blockOf[k]];
    block.position = built.rawBlocks[k].position;
    block.rawOffset = (static_cast<std::uint32_t>(home) << 30) | static_cast<std::uint32_t>(block.position);
  }
  return built;
}

// The damage written over a map laid out whole.
void Damage(BuiltMap& built, const MapDamage& damage, const HeaderPlaces& places, std::int64_t namesSize) {
  ByteImage& map = built.map;
  const std::int64_t io = built.indexOffset;
  if (damage.tagCount) Write32(map, io + 24, *damage.tagCount);
  if (damage.classCountStored) Write32(map, io + 4, *damage.classCountStored);
  if (damage.indexOffset) Write32(map, 16, *damage.indexOffset);
  if (damage.namesOffset) Write32(map, places.namesOffset, *damage.namesOffset);
  if (damage.fileSize) Write32(map, 8, *damage.fileSize);
  if (damage.unterminatedNames) {
    for (std::int64_t i = 0; i < namesSize; ++i) {
      auto& byte = map[static_cast<std::size_t>(built.namesOffset + i)];
      if (byte == 0) byte = 'x';
    }
  }
  if (damage.truncateAt) map.resize(std::min(*damage.truncateAt, map.size()));
}

// The map laid out as a retail map is, its shared maps beside it, then damaged as asked.
BuiltMap BuildOne(const MapSpec& spec, bool makeSharedMaps) {
  Noise noise(spec.seed);
  BuiltMap built;
  const std::optional<RawHome> ownHome = OwnHome(spec.mapType, spec.pc);
  // In the map itself: its own chunks, and on a shared map those marked with its own location.
  auto inTheMap = [&](RawHome home) { return home == RawHome::Internal || home == ownHome; };
  // Chunks and their raw data first: the map's own raw data follows the header.
  std::int64_t internalEnd = kHeaderSize;
  for (std::size_t t = 0; t < spec.tags.size(); ++t) {
    const TagSpec& tag = spec.tags[t];
    for (std::size_t n = 0; n < tag.chunks.size(); ++n) {
      const ChunkSpec& c = tag.chunks[n];
      BuiltChunk chunk;
      chunk.tag = t;
      chunk.number = static_cast<std::uint32_t>(n + 1);
      chunk.home = c.home;
      if (c.raw) {
        chunk.raw = *c.raw;
      } else if (c.picture) {
        chunk.raw = c.picture->raw;
      } else {
        chunk.raw.resize(c.rawSize);
        noise.Fill(chunk.raw.data(), chunk.raw.size());
      }
      chunk.stored = spec.pc ? PcStored(chunk.raw, c.picture && c.picture->type == 2) : chunk.raw;
      chunk.rawSize = static_cast<std::uint32_t>(chunk.stored.size());
      built.chunks.push_back(std::move(chunk));
    }
  }
  for (auto& chunk : built.chunks) {
    if (!inTheMap(chunk.home)) continue;  // placed in its shared map below
    chunk.position = AlignUp(internalEnd, spec.rawPadding);
    internalEnd = chunk.position + chunk.rawSize;
    chunk.rawOffset = (static_cast<std::uint32_t>(chunk.home) << 30) | static_cast<std::uint32_t>(chunk.position);
  }
  // The other classes' raw blocks: in the map after the chunks' data, or in their shared map.
  for (const RawBlockSpec& b : spec.rawBlocks) {
    BuiltRawBlock block;
    block.home = b.home;
    if (b.bytes) {
      block.bytes = *b.bytes;
    } else {
      block.bytes.resize(b.size);
      noise.Fill(block.bytes.data(), block.bytes.size());
    }
    built.rawBlocks.push_back(std::move(block));
  }
  for (BuiltRawBlock& block : built.rawBlocks) {
    if (!inTheMap(block.home)) continue;
    block.position = AlignUp(internalEnd, spec.rawPadding);
    internalEnd = block.position + static_cast<std::int64_t>(block.bytes.size());
    block.rawOffset = (static_cast<std::uint32_t>(block.home) << 30) | static_cast<std::uint32_t>(block.position);
  }
  // The shared maps, full maps of their own, which fix where the data that lies in them is.
  for (RawHome home : {RawHome::MainMenu, RawHome::Shared, RawHome::SinglePlayerShared}) {
    if (inTheMap(home)) continue;
    if (makeSharedMaps) {
      built.sharedMaps.push_back(BuildSharedFor(spec, home, built.chunks, built.rawBlocks));
    } else {
      // A shared map's chunks in another shared map: at made-up places, there being no such file.
      std::int64_t end = kHeaderSize;
      for (auto& chunk : built.chunks) {
        if (chunk.home != home) continue;
        chunk.position = AlignUp(end, 512);
        end = chunk.position + chunk.rawSize;
        chunk.rawOffset = (static_cast<std::uint32_t>(home) << 30) | static_cast<std::uint32_t>(chunk.position);
      }
    }
  }
  {
    std::size_t i = 0;
    for (const auto& tag : spec.tags) {
      for (const auto& c : tag.chunks) {
        if (c.rawOffset) built.chunks[i].rawOffset = *c.rawOffset;
        if (c.rawOffset && c.bytesOfAnother) built.chunks[i].position = *c.rawOffset & 0x3FFFFFFFu;
        if (c.rawSizeStored) built.chunks[i].storedSize = *c.rawSizeStored;
        ++i;
      }
    }
  }

  // The structure BSP blocks: a 16-byte header (size, sbsp address, ltmp address, "sbsp"), then the
  // sbsp's meta and the ltmp's. Every block is read at the same address, as only one is loaded at
  // a time.
  // The first block's sbsp and ltmp hold the BSP raw references asked for (bspRaw, lightmapRaw), and
  // the block grows to hold them. With bspMetasInIndex no block is in the file: the scenario lists
  // each with offset 0, and the sbsp and ltmp tags have metas of their own.
  constexpr std::uint32_t kBspBlockSize = 0x400, kBspAddress = 0x81000000, kLightmapAt = 0x300;
  const RawMetaPlan bspPlan = PlanRawMeta("sbsp", spec.bspRaw, spec.pc), lightmapPlan = PlanRawMeta("ltmp", spec.lightmapRaw, spec.pc);
  const std::int64_t firstLightmapAt = AlignUp(std::max<std::int64_t>(kLightmapAt, 16 + bspPlan.size), 16);
  const auto firstBlockSize = static_cast<std::uint32_t>(
      std::max<std::int64_t>(kBspBlockSize, AlignUp(firstLightmapAt + lightmapPlan.size, 16)));
  for (std::uint32_t b = 0; b < spec.structureBsps; ++b) {
    BuiltBsp bsp;
    if (spec.bspMetasInIndex) {
      built.bsps.push_back(bsp);
      continue;
    }
    bsp.size = b == 0 ? firstBlockSize : kBspBlockSize;
    bsp.address = kBspAddress;
    if (!(spec.bspBehindIndex && b + 1 == spec.structureBsps)) {
      bsp.offset = AlignUp(internalEnd, 512);
      internalEnd = bsp.offset + bsp.size;
    }
    built.bsps.push_back(bsp);
  }

  // A PC map's locale globals and raw table, each a 512-byte slot of its own.
  constexpr std::int64_t kPcTableSize = 512;
  if (spec.pc && !spec.pcTablesBehindIndex) {
    for (std::int64_t& table : built.pcTables) {
      table = AlignUp(internalEnd, 512);
      internalEnd = table + kPcTableSize;
    }
  }

  // The tables the map names by offset, in front of the names as retail maps keep them.
  const bool hasGlobals =
      std::any_of(spec.tags.begin(), spec.tags.end(), [](const TagSpec& t) { return t.tagClass == "matg"; });
  const std::vector<TableMade> tablesMade = MakeTables(hasGlobals || spec.pc);
  if (!spec.tablesBehindIndex) internalEnd = PlaceTables(built.tables, tablesMade, internalEnd);

  // Every tag of the index: those asked for, then the scenario and each block's sbsp and ltmp.
  std::vector<TagSpec> tags = spec.tags;
  std::vector<bool> hasMeta(tags.size(), true);
  const std::string scenarioPath = "scenarios\\multi\\" + spec.mapName + "\\" + spec.mapName;
  if (spec.structureBsps > 0) {
    // A datum holds a 16-bit index: the header could name no scenario past the 65,536th tag.
    if (tags.size() + 1 + 2 * std::size_t{spec.structureBsps} > 0x10000) {
      throw std::invalid_argument("a map of more than 65,536 tags can name no scenario: build it with structureBsps = 0");
    }
    built.scenarioEntry = tags.size();
    tags.push_back(OtherTag(scenarioPath, "scnr",
                            static_cast<std::uint32_t>(PlanRawMeta("scnr", spec.scenarioRaw, spec.pc, 0x400 + 0x44 * spec.structureBsps).size)));
    hasMeta.push_back(true);
    for (std::uint32_t b = 0; b < spec.structureBsps; ++b) {
      const std::string bsp = scenarioPath + (b == 0 ? "" : "_" + std::to_string(b + 1));
      tags.push_back(OtherTag(bsp, "sbsp", 0));
      tags.push_back(OtherTag(bsp + "_lightmap", "ltmp", 0));
      if (spec.bspMetasInIndex) {
        tags[tags.size() - 2].raw = b == 0 ? spec.bspRaw : std::vector<RawRefSpec>{};
        tags.back().raw = b == 0 ? spec.lightmapRaw : std::vector<RawRefSpec>{};
      }
      hasMeta.insert(hasMeta.end(), {spec.bspMetasInIndex, spec.bspMetasInIndex});
    }
  }
  // A PC map's placeholders of shared.map's bitmaps and its unused slots hold no meta.
  const std::size_t firstPlaceholder = tags.size();
  for (std::uint32_t k = 0; k < spec.pcPlaceholders; ++k) {
    tags.push_back(Bitmap("shared\\bitmaps\\placeholder" + std::to_string(k), {}));
    hasMeta.push_back(false);
  }
  const std::size_t firstUnused = tags.size();
  for (std::uint32_t k = 0; k < spec.pcUnusedSlots; ++k) {
    tags.push_back(OtherTag("", "\xFF\xFF\xFF\xFF", 0));
    hasMeta.push_back(false);
  }
  const auto entryCount = static_cast<std::int64_t>(tags.size());
  (void)firstPlaceholder;

  // Name table (on a PC map its name index behind it), index, metas.
  std::string names;
  std::vector<std::uint32_t> nameAt;
  for (std::size_t t = 0; t < tags.size(); ++t) {
    nameAt.push_back(t >= firstUnused ? 0xFFFFFFFFu : static_cast<std::uint32_t>(names.size()));
    if (t < firstUnused) names += tags[t].name + '\0';
  }
  const std::int64_t namesSize = static_cast<std::int64_t>(names.size());
  const std::int64_t nameIndexAt = AlignUp(namesSize, 4);  // from the table's start, on a PC map
  const std::int64_t namesBefore = spec.namesLast ? 0 : AlignUp(spec.pc ? nameIndexAt + 4 * entryCount : namesSize, 512);
  built.namesOffset = spec.namesLast ? 0 : AlignUp(internalEnd, 512);
  built.indexOffset = AlignUp(spec.namesLast ? internalEnd : built.namesOffset + namesBefore, 512);
  const std::int64_t entriesStart = built.indexOffset + 32 + 12 * spec.classCount;
  const std::int64_t indexSize = AlignUp(32 + 12 * spec.classCount + 16 * entryCount, 16) + 32;
  const std::int64_t firstMeta = built.indexOffset + indexSize;
  built.metaMagic = std::int64_t{spec.firstMetaAddress} - firstMeta;

  auto metaSizeOf = [&](std::size_t t) -> std::int64_t {
    if (!hasMeta[t]) return 0;
    const TagSpec& tag = tags[t];
    if (tag.tagClass == "bitm") return kBitmapMetaSize + kChunkSize * static_cast<std::int64_t>(tag.chunks.size());
    if (tag.tagClass == "matg") return std::max<std::int64_t>(tag.metaSize, kGlobalsMetaSize);
    std::int64_t size = tag.metaSize;
    if (spec.pc) size = std::max(size, PcMetaSize(tag.tagClass));
    if (spec.pc && tag.tagClass == "jmad") size = std::max(size, kPcAnimationMeta);
    // A BSP tag's meta of its own holds every block its class reads, empty ones too.
    const bool bsp = tag.tagClass == "sbsp" || tag.tagClass == "ltmp";
    if (!tag.raw.empty() || bsp) size = std::max(size, PlanRawMeta(tag.tagClass, tag.raw, spec.pc).size);
    return size;
  };
  const HeaderPlaces& places = spec.pc ? kPcPlaces : kXboxPlaces;
  built.signatureAt = places.signature;
  std::int64_t metaEnd = firstMeta;
  std::vector<std::int64_t> metaOffsets;
  for (std::size_t t = 0; t < tags.size(); ++t) {
    metaOffsets.push_back(hasMeta[t] ? metaEnd : 0);
    metaEnd = AlignUp(metaEnd + metaSizeOf(t), 16);
  }
  built.metaOffsets.assign(metaOffsets.begin(), metaOffsets.begin() + static_cast<std::ptrdiff_t>(spec.tags.size()));
  if (spec.namesLast) built.namesOffset = metaEnd;
  // A retail map ends at a 512-byte boundary, as every slot in it does.
  built.fileSize = spec.namesLast ? built.namesOffset + namesSize : AlignUp(metaEnd, 512);
  if (spec.bspBehindIndex && !built.bsps.empty()) {
    built.bsps.back().offset = AlignUp(built.fileSize, 512);
    built.fileSize = built.bsps.back().offset + built.bsps.back().size;
  }
  if (spec.pc && spec.pcTablesBehindIndex) {
    for (std::int64_t& table : built.pcTables) {
      table = AlignUp(built.fileSize, 512);
      built.fileSize = table + kPcTableSize;
    }
  }
  if (spec.tablesBehindIndex) built.fileSize = AlignUp(PlaceTables(built.tables, tablesMade, built.fileSize), 512);

  ByteImage& map = built.map;
  map = ByteImage(static_cast<std::size_t>(built.fileSize + spec.tailBytes));
  noise.Fill(map.data(), map.size());
  // The gaps that a real map pads with zeros.
  const std::int64_t rawRegionEnd = spec.namesLast ? built.indexOffset : built.namesOffset;
  std::fill(map.begin() + kHeaderSize, map.begin() + rawRegionEnd, 0);
  if (!spec.namesLast) std::fill(map.begin() + built.namesOffset, map.begin() + built.indexOffset, 0);
  std::fill(map.begin() + built.indexOffset, map.begin() + firstMeta, 0);
  if (!spec.namesLast) std::fill(map.begin() + metaEnd, map.begin() + built.fileSize, 0);

  // Header.
  std::fill(map.begin(), map.begin() + kHeaderSize, 0);
  WriteReversed(map, 0, "head");
  Write32(map, 4, 8);
  Write32(map, 8, static_cast<std::uint32_t>(built.fileSize));
  Write32(map, places.mapType, spec.mapType);
  Write32(map, 16, static_cast<std::uint32_t>(built.indexOffset));
  Write32(map, 20, static_cast<std::uint32_t>(indexSize));
  for (std::size_t i = 0; i < spec.mapName.size() && i < 33; ++i) {
    map[static_cast<std::size_t>(places.mapName) + i] = static_cast<std::uint8_t>(spec.mapName[i]);
  }
  Write32(map, places.namesOffset, static_cast<std::uint32_t>(built.namesOffset));
  WriteReversed(map, 2044, "foot");
  if (spec.pc) {
    const std::string build = "11081.07.04.30.0934.main";
    std::copy(build.begin(), build.end(), map.begin() + 0x12C);
    Write32(map, 0x24, 0xFFFFFFFFu);
    Write32(map, 0x20, static_cast<std::uint32_t>(built.metaMagic + built.indexOffset));  // the meta address base
    Write32(map, places.namesCount, static_cast<std::uint32_t>(firstUnused));
    Write32(map, places.namesSize, static_cast<std::uint32_t>(namesSize));
    Write32(map, places.namesIndex, static_cast<std::uint32_t>(built.namesOffset + nameIndexAt));
    for (std::size_t t = 0; t < tags.size(); ++t) {
      Write32(map, built.namesOffset + nameIndexAt + 4 * static_cast<std::int64_t>(t), nameAt[t]);
    }
    const std::int64_t tableFields[] = {0x2DC, 0x2E8};  // locale globals, raw table: offset, then size
    for (std::size_t k = 0; k < 2; ++k) {
      Write32(map, tableFields[k], static_cast<std::uint32_t>(built.pcTables[k]));
      Write32(map, tableFields[k] + 4, static_cast<std::uint32_t>(kPcTableSize));
      noise.Fill(map.data() + built.pcTables[k], kPcTableSize);
    }
  }

  std::copy(names.begin(), names.end(), map.begin() + built.namesOffset);

  // Index header, class entries and tag entries.
  const std::int64_t io = built.indexOffset;
  auto datumOf = [](std::size_t t) { return 0xE1740000u + static_cast<std::uint32_t>(t); };
  // The tag group table and the tag table: addresses on the Xbox, offsets from the index on the PC.
  Write32(map, io + 0, spec.pc ? 32u : spec.indexBaseAddress);
  Write32(map, io + 4, spec.classCount);
  Write32(map, io + 8, (spec.pc ? 32u : spec.indexBaseAddress) + 12 * spec.classCount);
  Write32(map, io + 12, spec.structureBsps > 0 ? datumOf(built.scenarioEntry) : 0xFFFFFFFFu);
  Write32(map, io + 16, 0xFFFFFFFFu);
  for (std::size_t t = 0; t < spec.tags.size(); ++t) {
    if (spec.tags[t].tagClass == "matg") Write32(map, io + 16, datumOf(t));
  }
  Write32(map, io + 24, static_cast<std::uint32_t>(entryCount));
  WriteReversed(map, io + 28, "tags");
  for (std::uint32_t c = 0; c < spec.classCount; ++c) WriteReversed(map, io + 32 + 12 * c, c == 0 ? "bitm" : "shad");
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const std::int64_t entry = entriesStart + 16 * static_cast<std::int64_t>(t);
    WriteReversed(map, entry, tags[t].tagClass);
    Write32(map, entry + 4, t >= firstUnused ? 0xFFFFFFFFu : datumOf(t));
    Write32(map, entry + 8, hasMeta[t] ? static_cast<std::uint32_t>(metaOffsets[t] + built.metaMagic) : 0);
    Write32(map, entry + 12, static_cast<std::uint32_t>(metaSizeOf(t)));
  }

  // The scenario's list of structure BSPs (at +0x210: count, address; 0x44 bytes an element:
  // block offset, size, address, then the sbsp and the ltmp reference) and the blocks.
  if (spec.structureBsps > 0) {
    const std::int64_t scenario = metaOffsets[built.scenarioEntry];
    std::fill(map.begin() + scenario, map.begin() + scenario + metaSizeOf(built.scenarioEntry), 0);
    const std::int64_t list = scenario + 0x400;
    Write32(map, scenario + 0x210, spec.structureBsps);
    Write32(map, scenario + 0x214, static_cast<std::uint32_t>(list + built.metaMagic));
    for (std::size_t b = 0; b < built.bsps.size(); ++b) {
      const BuiltBsp& bsp = built.bsps[b];
      const std::int64_t element = list + 0x44 * static_cast<std::int64_t>(b);
      const std::size_t sbsp = built.scenarioEntry + 1 + 2 * b;
      Write32(map, element + 0, static_cast<std::uint32_t>(bsp.offset));
      Write32(map, element + 4, bsp.size);
      Write32(map, element + 8, bsp.address);
      WriteReversed(map, element + 0x10, "sbsp");
      Write32(map, element + 0x14, datumOf(sbsp));
      WriteReversed(map, element + 0x18, "ltmp");
      Write32(map, element + 0x1C, datumOf(sbsp + 1));
      built.bsps[b].element = element;
      if (spec.bspMetasInIndex) {
        built.bsps[b].bspMeta = metaOffsets[sbsp];
        built.bsps[b].lightmapMeta = metaOffsets[sbsp + 1];
        continue;
      }
      std::fill(map.begin() + bsp.offset, map.begin() + bsp.offset + bsp.size, 0);
      const std::int64_t lightmapAt = b == 0 ? firstLightmapAt : kLightmapAt;
      Write32(map, bsp.offset + 0, bsp.size);
      Write32(map, bsp.offset + 4, bsp.address + 16);
      Write32(map, bsp.offset + 8, static_cast<std::uint32_t>(bsp.address + lightmapAt));
      WriteReversed(map, bsp.offset + 12, "sbsp");
      built.bsps[b].bspMeta = bsp.offset + 16;
      built.bsps[b].lightmapMeta = bsp.offset + lightmapAt;
    }
  }

  // The other classes' metas, zeroed where nothing is written (no block but those given), and the
  // structure BSP tags' and the scenario's references, in index order.
  const bool hasScenario = spec.structureBsps > 0;
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const TagSpec& tag = tags[t];
    if (hasScenario && t == built.scenarioEntry) {
      WriteRawMeta(map, metaOffsets[t], built.metaMagic,
                   PlanRawMeta("scnr", spec.scenarioRaw, spec.pc, 0x400 + 0x44 * spec.structureBsps), spec.scenarioRaw, t, built);
      continue;
    }
    if (hasScenario && t == built.scenarioEntry + 1 && !spec.bspMetasInIndex) {
      const BuiltBsp& first = built.bsps.front();
      const std::int64_t bias = std::int64_t{first.address} - first.offset;
      WriteRawMeta(map, first.bspMeta, bias, bspPlan, spec.bspRaw, t, built);
      WriteRawMeta(map, first.lightmapMeta, bias, lightmapPlan, spec.lightmapRaw, t + 1, built);
      continue;
    }
    if (hasMeta[t] && spec.pc && tag.tagClass == "jmad") WriteInlineAnimations(map, metaOffsets[t], built.metaMagic);
    // Another scenario tag than the map's is only tag data.
    if (!hasMeta[t] || !HasRawPaths(tag.tagClass, spec.pc) || (tag.tagClass == "scnr" && tag.raw.empty())) continue;
    std::fill(map.begin() + metaOffsets[t], map.begin() + metaOffsets[t] + metaSizeOf(t), 0);
    WriteRawMeta(map, metaOffsets[t], built.metaMagic, PlanRawMeta(tag.tagClass, tag.raw, spec.pc), tag.raw, t, built);
  }

  // Bitmap metas and their chunks.
  std::size_t chunkIndex = 0;
  for (std::size_t t = 0; t < spec.tags.size(); ++t) {
    const TagSpec& tag = spec.tags[t];
    if (tag.tagClass != "bitm") {
      chunkIndex += tag.chunks.size();
      continue;
    }
    const std::int64_t meta = built.metaOffsets[t];
    const std::int64_t chunks = meta + kBitmapMetaSize;
    Write32(map, meta + 68, tag.chunkCount.value_or(static_cast<std::uint32_t>(tag.chunks.size())));
    Write32(map, meta + 72, tag.chunkAddress.value_or(static_cast<std::uint32_t>(chunks + built.metaMagic)));
    for (std::size_t n = 0; n < tag.chunks.size(); ++n) {
      BuiltChunk& chunk = built.chunks[chunkIndex++];
      chunk.offset = chunks + kChunkSize * static_cast<std::int64_t>(n);
      // A copy of its shared map's chunk, as every map that reads one holds it.
      if (chunk.sharedChunk >= 0) {
        const ByteImage& shared = built.SharedImage(chunk.home);
        std::copy(shared.begin() + chunk.sharedChunk, shared.begin() + chunk.sharedChunk + kChunkSize, map.begin() + chunk.offset);
      }
      Write32(map, chunk.offset + 28, chunk.rawOffset);
      if (const auto& picture = tag.chunks[n].picture) {
        Write16(map, chunk.offset + 4, picture->width);
        Write16(map, chunk.offset + 6, picture->height);
        map[static_cast<std::size_t>(chunk.offset + 8)] = picture->depth;
        Write16(map, chunk.offset + 10, picture->type);
        Write16(map, chunk.offset + 12, picture->format);
        // 0x2: compressed, as real maps mark DXT; 0x8: swizzled.
        const bool dxt = picture->format >= 14 && picture->format <= 16;
        Write16(map, chunk.offset + 14, static_cast<std::uint16_t>(0x1 | (dxt ? 0x2 : 0) | (picture->swizzled ? 0x8 : 0) |
                                                                   (picture->linear ? 0x10 : 0)));
        Write16(map, chunk.offset + 20, picture->mipmaps);
      }
      Write32(map, chunk.offset + 52, chunk.storedSize.value_or(chunk.rawSize));
      if (inTheMap(chunk.home)) {
        std::copy(chunk.stored.begin(), chunk.stored.end(), map.begin() + chunk.position);
      }
    }
  }
  for (const BuiltRawBlock& block : built.rawBlocks) {
    if (inTheMap(block.home)) std::copy(block.bytes.begin(), block.bytes.end(), map.begin() + block.position);
  }

  // The tables named by offset: the header's, and the nine language entries of the globals tag the
  // index names (a PC map without one keeps them at its locale globals' start).
  auto table = [&](const std::string& what) -> BuiltTable& {
    return *std::find_if(built.tables.begin(), built.tables.end(), [&](const BuiltTable& t) { return t.what == what; });
  };
  auto name = [&](BuiltTable& t, std::int64_t field) {
    t.offsetField = field;
    Write32(map, field, static_cast<std::uint32_t>(t.position));
  };
  for (const BuiltTable& t : built.tables) std::copy(t.bytes.begin(), t.bytes.end(), map.begin() + t.position);
  name(table("string ids"), places.stringIds);
  Write32(map, places.stringIds + 4, kStringIdCount);
  Write32(map, places.stringIds + 8, static_cast<std::uint32_t>(table("string id table").bytes.size()));
  name(table("string id index"), places.stringIds + 12);
  name(table("string id table"), places.stringIds + 16);
  Write32(map, places.lowDetail, 1);
  name(table("low-detail bitmap data"), places.lowDetail + 4);
  Write32(map, places.lowDetail + 8, kLowDetailSize);
  std::int64_t languages = -1;
  for (std::size_t t = 0; t < spec.tags.size(); ++t) {
    if (spec.tags[t].tagClass == "matg") languages = built.metaOffsets[t] + kLanguagesAt;
  }
  if (languages < 0 && spec.pc) languages = built.pcTables[0];
  if (languages >= 0) {
    std::fill(map.begin() + languages, map.begin() + languages + kLanguageCount * kLanguageSize, 0);
    for (std::int64_t n = 0; n < kLanguageCount; ++n) {
      const std::int64_t entry = languages + n * kLanguageSize;
      BuiltTable& index = table("localized string index " + std::to_string(n + 1));
      BuiltTable& strings = table("localized string table " + std::to_string(n + 1));
      Write32(map, entry, kLocalizedCount);
      Write32(map, entry + 4, static_cast<std::uint32_t>(strings.bytes.size()));
      name(index, entry + 8);
      name(strings, entry + 12);
    }
  }

  if (spec.sign) {
    std::uint32_t signature = 0;
    for (std::int64_t at = 2048; at < built.fileSize; at += 4) {
      for (std::int64_t i = 0; i < 4 && at + i < built.fileSize; ++i) {
        signature ^= std::uint32_t{map[static_cast<std::size_t>(at + i)]} << (8 * i);
      }
    }
    Write32(map, places.signature, signature);
  }

  Damage(built, spec.damage, places, namesSize);
  return built;
}

}  // namespace

BuiltMap BuildMap(const MapSpec& spec) { return BuildOne(spec, spec.makeSharedMaps); }

MapSpec SharedMapSpec(RawHome home, bool pc) {
  MapSpec spec;
  spec.mapType = static_cast<std::uint32_t>(home) + 1;  // 2 main menu, 3 shared, 4 single-player shared
  const std::string file = SharedFileName(home);
  spec.mapName = file.substr(0, file.size() - 4);
  spec.pc = pc;
  spec.structureBsps = 0;
  return spec;
}

ChunkSpec Chunk(RawHome home, PictureSpec picture) {
  ChunkSpec chunk;
  chunk.home = home;
  chunk.rawSize = static_cast<std::uint32_t>(picture.raw.size());
  chunk.picture = std::move(picture);
  return chunk;
}

ChunkSpec Chunk(RawHome home, std::uint32_t rawSize) {
  ChunkSpec chunk;
  chunk.home = home;
  chunk.rawSize = rawSize;
  return chunk;
}

TagSpec Bitmap(std::string name, std::vector<ChunkSpec> chunks) {
  TagSpec tag;
  tag.name = std::move(name);
  tag.chunks = std::move(chunks);
  return tag;
}

TagSpec OtherTag(std::string name, std::string tagClass, std::uint32_t metaSize) {
  TagSpec tag;
  tag.name = std::move(name);
  tag.tagClass = std::move(tagClass);
  tag.metaSize = metaSize;
  return tag;
}

MapSpec SampleSpec() {
  // Pictures of several formats (a linear one whose rows lie at a pitch wider than the picture), and
  // the raw sizes the tests know: 131072 for the sky, 16384 for the rifle's second chunk, 1 for the
  // crosshair.
  enum : std::uint16_t { A8 = 0, A8Y8 = 3, A8R8G8B8 = 11, DXT1 = 14, DXT3 = 15, DXT5 = 16 };
  MapSpec spec;
  spec.mapName = "sample";
  spec.tags = {
      Bitmap("ui\\main_menu\\background",
             {Chunk(RawHome::MainMenu, MakePicture(DXT1, 128, 128, 7)), Chunk(RawHome::MainMenu, MakePicture(A8Y8, 64, 64)),
              Chunk(RawHome::MainMenu, MakeLinearPicture(A8R8G8B8, 40, 24))}),  // a linear picture, as main menus hold
      OtherTag("scenarios\\shaders\\ground", "shad", 300),
      Bitmap("objects\\weapons\\rifle\\bitmaps\\rifle",
             {Chunk(RawHome::Shared, MakePicture(A8R8G8B8, 128, 128)), Chunk(RawHome::Shared, MakePicture(DXT5, 128, 128)),
              Chunk(RawHome::Shared, MakePicture(A8R8G8B8, 32, 32, 0, true))}),
      Bitmap("effects\\bitmaps\\sparks", {Chunk(RawHome::Internal, MakePicture(DXT3, 64, 32))}),
      Bitmap("scenarios\\bitmaps\\sky", {Chunk(RawHome::SinglePlayerShared, MakePicture(DXT1, 512, 512)),
                                          Chunk(RawHome::Internal, MakePicture(A8R8G8B8, 4, 4, 1, true, 2))}),
      OtherTag("globals\\globals", "matg", 1200),
      Bitmap("ui\\hud\\crosshair", {Chunk(RawHome::Shared, MakePicture(A8, 1, 1))}),
  };
  return spec;
}

MapSpec RawSampleSpec() {
  MapSpec spec = SampleSpec();
  spec.mapName = "rawsample";
  spec.rawBlocks = {
      {RawHome::Shared, 4096},             // 0 models' sections
      {RawHome::MainMenu, 2000},           // 1 a model's PRT info
      {RawHome::SinglePlayerShared, 8192}, // 2 BSP clusters
      {RawHome::Shared, 1000},             // 3 BSP decorator cache blocks
      {RawHome::Internal, 3000},           // 4 BSP water, a model's section: in the map already
      {RawHome::SinglePlayerShared, 6000}, // 5 lightmap geometry buckets
      {RawHome::Shared, 700},              // 6 lightmap clusters
      {RawHome::Shared, 2000},             // 7 particle model
      {RawHome::MainMenu, 1500},           // 8 decorator
      {RawHome::Shared, 1200},             // 9 scenario decorators
      {RawHome::Shared, 600},              // 10 weather
      {RawHome::Shared, 900},              // 11 sound extra info
      {RawHome::Shared, 5000},             // 12 animation group, read by two graphs
      {RawHome::Shared, 4000},             // 13 sound permutation chunk
      {RawHome::MainMenu, 3000},           // 14 sound permutation chunk
  };
  auto tag = [](std::string name, std::string tagClass, std::vector<RawRefSpec> raw) {
    TagSpec t = OtherTag(std::move(name), std::move(tagClass));
    t.raw = std::move(raw);
    return t;
  };
  const std::vector<TagSpec> others = {
      tag("objects\\weapons\\rifle\\rifle", "mode", {{"Sections", 0}, {"Sections", 0}, {"PRT Info", 1}}),
      tag("objects\\vehicles\\hog\\hog", "mode", {{"Sections", 0}, {"Sections", 4}}),
      tag("effects\\particles\\spark", "PRTM", {{"", 7}}),
      tag("scenery\\grass\\grass", "DECR", {{"", 8}}),
      tag("weather\\rain", "weat", {{"Particle System", 10}}),
      tag("sound\\sound_gestalt", "ugh!", {{"Extra Info", 11}, {"Permutation Chunks", 13}, {"Permutation Chunks", 14},
                                              {"Permutation Chunks", 13}}),
      tag("objects\\characters\\masterchief\\fp", "jmad", {{"Tag Resource Groups", 12}}),
      tag("objects\\characters\\elite\\elite", "jmad", {{"Tag Resource Groups", 12}}),
  };
  spec.tags.insert(spec.tags.begin() + 2, others.begin(), others.end());
  spec.bspRaw = {{"Clusters", 2}, {"Water Definitions", 4}, {"Decorators/Cache Blocks", 3, 0}, {"Decorators/Cache Blocks", 3, 1}};
  spec.lightmapRaw = {{"Lightmap Groups/Geometry Buckets", 5, 0}, {"Lightmap Groups/Clusters", 6, 0},
                      {"Lightmap Groups/Geometry Buckets", 5, 1}};
  spec.scenarioRaw = {{"Decorators/Cache Blocks", 9, 0}};
  return spec;
}

namespace {

// The map as a PC map, with placeholders of shared.map's bitmaps and unused slots, and no
// swizzled picture (the PC keeps none).
MapSpec AsPc(MapSpec spec, std::string mapName) {
  spec.mapName = std::move(mapName);
  spec.pc = true;
  spec.pcPlaceholders = 3;
  spec.pcUnusedSlots = 2;
  for (TagSpec& tag : spec.tags) {
    for (ChunkSpec& chunk : tag.chunks) {
      if (chunk.picture && chunk.picture->swizzled) {
        chunk.picture = MakePicture(chunk.picture->format, chunk.picture->width, chunk.picture->height, chunk.picture->mipmaps,
                                    false, chunk.picture->type, chunk.picture->depth);
      }
    }
  }
  return spec;
}

}  // namespace

MapSpec PcSampleSpec() { return AsPc(SampleSpec(), "pcsample"); }

MapSpec PcRawSampleSpec() {
  MapSpec spec = AsPc(RawSampleSpec(), "pcrawsample");
  // The PC's animation graphs keep their data inline: the animation block (12) is a decorator
  // set's cache blocks instead, two of them in one decorator to be read at the PC's stride.
  spec.rawBlocks.push_back({RawHome::MainMenu, 800});  // 15 a decorator set's second cache block
  for (TagSpec& tag : spec.tags) {
    if (tag.tagClass == "jmad") tag.raw.clear();
  }
  TagSpec set = OtherTag("scenery\\decorators\\flowers", "dc*s");
  set.raw = {{"Decorators/Cache Blocks", 12, 0}, {"Decorators/Cache Blocks", 15, 0}, {"Decorators/Cache Blocks", 12, 1}};
  spec.tags.insert(spec.tags.begin() + 4, set);
  return spec;
}

std::filesystem::path WriteLargePictureMap(const std::filesystem::path& folder) {
  constexpr std::uint32_t kDataSize = 16384u * 8192 / 2;  // DXT1: half a byte a texel
  MapSpec spec;
  spec.tags = {Bitmap("large", {Chunk(RawHome::Shared, MakePicture(14, 4, 4))})};
  spec.tags[0].chunks[0].rawSizeStored = kDataSize;
  BuiltMap built = BuildMap(spec);
  const BuiltChunk& chunk = built.Chunk(0, 1);
  Write16(built.map, chunk.offset + 4, 16384);
  Write16(built.map, chunk.offset + 6, 8192);
  const std::filesystem::path map = built.WriteTo(folder, "large.map");
  std::filesystem::resize_file(folder / "shared.map", static_cast<std::uintmax_t>(chunk.position) + kDataSize);
  return map;
}

}  // namespace sablewren
