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
};
constexpr HeaderPlaces kXboxPlaces{320, 408, 0x2C0, 708, 0x2C8, 0x2CC, 720};
constexpr HeaderPlaces kPcPlaces{0x14C, 420, 0x2CC, 0x2D0, 0x2D4, 0x2D8, 752};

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

// A shared map: a header, then one 512-aligned region per chunk that lives there.
struct SharedPlan {
  std::int64_t end = kHeaderSize;
  std::vector<std::pair<std::int64_t, const BuiltChunk*>> regions;
};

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
  for (RawHome home : {RawHome::MainMenu, RawHome::Shared, RawHome::SinglePlayerShared}) {
    write(folder / SharedFileName(home), SharedImage(home));
  }
  return mapPath;
}

BuiltMap BuildMap(const MapSpec& spec) {
  Noise noise(spec.seed);
  BuiltMap built;
  // Chunks and their raw data first: the map's own raw data follows the header.
  std::int64_t internalEnd = kHeaderSize;
  std::array<SharedPlan, 4> sharedPlans;
  for (std::size_t t = 0; t < spec.tags.size(); ++t) {
    const TagSpec& tag = spec.tags[t];
    for (std::size_t n = 0; n < tag.chunks.size(); ++n) {
      const ChunkSpec& c = tag.chunks[n];
      BuiltChunk chunk;
      chunk.tag = t;
      chunk.number = static_cast<std::uint32_t>(n + 1);
      chunk.home = c.home;
      if (c.picture) {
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
    std::int64_t position = 0;
    if (chunk.home == RawHome::Internal) {
      position = AlignUp(internalEnd, spec.rawPadding);
      internalEnd = position + chunk.rawSize;
    } else {
      SharedPlan& plan = sharedPlans[static_cast<std::size_t>(chunk.home)];
      position = AlignUp(plan.end, 512);
      plan.end = position + chunk.rawSize;
      plan.regions.emplace_back(position, &chunk);
    }
    chunk.position = position;
    chunk.rawOffset = (static_cast<std::uint32_t>(chunk.home) << 30) | static_cast<std::uint32_t>(position);
  }
  {
    std::size_t i = 0;
    for (const auto& tag : spec.tags) {
      for (const auto& c : tag.chunks) {
        if (c.rawOffset) built.chunks[i].rawOffset = *c.rawOffset;
        if (c.rawSizeStored) built.chunks[i].storedSize = *c.rawSizeStored;
        ++i;
      }
    }
  }

  // The structure BSP blocks: a 16-byte header (size, sbsp address, ltmp address, "sbsp"), then the
  // sbsp's meta and the ltmp's. Every block is read at the same address, as only one is loaded at
  // a time.
  constexpr std::uint32_t kBspBlockSize = 0x400, kBspAddress = 0x81000000, kLightmapAt = 0x300;
  for (std::uint32_t b = 0; b < spec.structureBsps; ++b) {
    BuiltBsp bsp;
    bsp.size = kBspBlockSize;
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

  // Every tag of the index: the spec's, then the scenario and each block's sbsp and ltmp.
  std::vector<TagSpec> tags = spec.tags;
  std::vector<bool> hasMeta(tags.size(), true);
  const std::string scenarioPath = "scenarios\\multi\\" + spec.mapName + "\\" + spec.mapName;
  if (spec.structureBsps > 0) {
    built.scenarioEntry = tags.size();
    tags.push_back(OtherTag(scenarioPath, "scnr", 0x400 + 0x44 * spec.structureBsps));
    hasMeta.push_back(true);
    for (std::uint32_t b = 0; b < spec.structureBsps; ++b) {
      const std::string bsp = scenarioPath + (b == 0 ? "" : "_" + std::to_string(b + 1));
      tags.push_back(OtherTag(bsp, "sbsp", 0));
      tags.push_back(OtherTag(bsp + "_lightmap", "ltmp", 0));
      hasMeta.insert(hasMeta.end(), {false, false});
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
    return tag.tagClass == "bitm" ? kBitmapMetaSize + kChunkSize * static_cast<std::int64_t>(tag.chunks.size()) : tag.metaSize;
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
      std::fill(map.begin() + bsp.offset, map.begin() + bsp.offset + bsp.size, 0);
      Write32(map, bsp.offset + 0, bsp.size);
      Write32(map, bsp.offset + 4, bsp.address + 16);
      Write32(map, bsp.offset + 8, bsp.address + kLightmapAt);
      WriteReversed(map, bsp.offset + 12, "sbsp");
    }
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
      Write32(map, chunk.offset + 28, chunk.rawOffset);
      if (const auto& picture = tag.chunks[n].picture) {
        Write16(map, chunk.offset + 4, picture->width);
        Write16(map, chunk.offset + 6, picture->height);
        map[static_cast<std::size_t>(chunk.offset + 8)] = picture->depth;
        Write16(map, chunk.offset + 10, picture->type);
        Write16(map, chunk.offset + 12, picture->format);
        // 0x2: compressed, as real maps mark DXT; 0x8: swizzled.
        const bool dxt = picture->format >= 14 && picture->format <= 16;
        Write16(map, chunk.offset + 14, static_cast<std::uint16_t>(0x1 | (dxt ? 0x2 : 0) | (picture->swizzled ? 0x8 : 0)));
        Write16(map, chunk.offset + 20, picture->mipmaps);
      }
      Write32(map, chunk.offset + 52, chunk.storedSize.value_or(chunk.rawSize));
      if (chunk.home == RawHome::Internal) {
        std::copy(chunk.stored.begin(), chunk.stored.end(), map.begin() + chunk.position);
      }
    }
  }

  // Shared maps.
  for (RawHome home : {RawHome::MainMenu, RawHome::Shared, RawHome::SinglePlayerShared}) {
    const SharedPlan& plan = sharedPlans[static_cast<std::size_t>(home)];
    ByteImage& image = built.shared[static_cast<std::size_t>(home)];
    image = ByteImage(static_cast<std::size_t>(plan.end + 1000));
    noise.Fill(image.data(), image.size());
    std::fill(image.begin(), image.begin() + kHeaderSize, 0);
    WriteReversed(image, 0, "head");
    Write32(image, 4, 8);
    Write32(image, places.mapType, static_cast<std::uint32_t>(home) + 1);  // 2 main menu, 3 shared, 4 single-player shared
    WriteReversed(image, 2044, "foot");
    if (spec.pc) {
      const std::string build = "11081.07.04.30.0934.main";
      std::copy(build.begin(), build.end(), image.begin() + 0x12C);
      Write32(image, 0x24, 0xFFFFFFFFu);
    }
    for (const auto& [position, chunk] : plan.regions) {
      std::copy(chunk->stored.begin(), chunk->stored.end(), image.begin() + position);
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

  // Damage.
  if (spec.tagCount) Write32(map, io + 24, *spec.tagCount);
  if (spec.classCountStored) Write32(map, io + 4, *spec.classCountStored);
  if (spec.indexOffset) Write32(map, 16, *spec.indexOffset);
  if (spec.namesOffset) Write32(map, places.namesOffset, *spec.namesOffset);
  if (spec.fileSize) Write32(map, 8, *spec.fileSize);
  if (spec.unterminatedNames) {
    for (std::int64_t i = 0; i < namesSize; ++i) {
      auto& byte = map[static_cast<std::size_t>(built.namesOffset + i)];
      if (byte == 0) byte = 'x';
    }
  }
  if (spec.truncateAt) map.resize(std::min(*spec.truncateAt, map.size()));
  return built;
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
  // Pictures of several formats, and the raw sizes the tests know: 131072 for the sky, 16384 for the
  // rifle's second chunk, 1 for the crosshair.
  enum : std::uint16_t { A8 = 0, A8Y8 = 3, A8R8G8B8 = 11, DXT1 = 14, DXT3 = 15, DXT5 = 16 };
  MapSpec spec;
  spec.mapName = "sample";
  spec.tags = {
      Bitmap("ui\\main_menu\\background",
             {Chunk(RawHome::MainMenu, MakePicture(DXT1, 128, 128, 7)), Chunk(RawHome::MainMenu, MakePicture(A8Y8, 64, 64))}),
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

MapSpec PcSampleSpec() {
  MapSpec spec = SampleSpec();
  spec.mapName = "pcsample";
  spec.pc = true;
  spec.structureBsps = 0;  // where a PC scenario lists its BSP blocks is not known
  spec.pcPlaceholders = 3;
  spec.pcUnusedSlots = 2;
  // The PC keeps no swizzled pictures.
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

}  // namespace sablewren
