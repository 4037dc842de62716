// The table of raw references by tag class, and the walker that follows them.
#include "map/RawReferences.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "file/MapError.h"
#include "map/BitmapChunks.h"
#include "map/ImageAccess.h"
#include "map/MapFault.h"
#include "map/StructureBsps.h"
#include "text/HandleToHex.h"

namespace sablewren {

namespace {

// The struct nearly all raw data of other classes than bitmaps hangs off: the raw offset, then
// the size of the whole raw block (its section and resource sizes and its resource entries, whose
// offsets are relative to the block, follow).
namespace GeometryBlock {
// Follows a map's raw references from its tags and gathers them into one list, along paths held as
// data in kPaths. Run finds the structure BSP blocks first, then takes the tags in index order:
// Tag fixes the byte range a tag must keep to, Block goes down one level a call and Reference
// records the raw offset at the end. The fields read on the way collect in fields_, which Overlaps
// compares after the last tag. A refusal throws, or becomes a message where a fault list was
// given. BlocksOf and SharedUses then reduce the list to distinct blocks and totals.
inline constexpr std::int64_t kRawOffset = 0;
inline constexpr std::int64_t kRawSize = 4;
}  // namespace GeometryBlock

constexpr RawPath Geometry(const char* tagClass, RawClass rawClass, std::array<BlockStep, 2> steps, int depth,
                           std::int64_t at, bool oneSource = false, bool scenarioOnly = false,
                           PathKinds kinds = PathKinds::Both) {
  return {tagClass, rawClass, depth, steps, at + GeometryBlock::kRawOffset, at + GeometryBlock::kRawSize,
          at + GeometryBlock::kRawOffset + 4, oneSource, scenarioOnly, kinds};
}

// A decorator's cache blocks: 0x2C bytes an element on the Xbox, 0x34 on the PC. The PC's rows
// follow the public Vista layouts, which give no count of the sources that agree on each; a row of
// one source on the Xbox stays so on the PC.
constexpr std::int64_t kXboxCacheBlock = 0x2C, kPcCacheBlock = 0x34;

constexpr RawPath kPaths[] = {
    {kBitmapClass, RawClass::Bitmap, 1, {{{BitmapMeta::kChunkCount, BitmapChunk::kSize, "Chunks"}}},
     BitmapChunk::kRawOffset, BitmapChunk::kRawSize, BitmapChunk::kFieldsEnd},
    Geometry("mode", RawClass::Model, {{{0x24, 0x5C, "Sections"}}}, 1, 0x38),
    Geometry("mode", RawClass::Model, {{{0x74, 0x58, "PRT Info"}}}, 1, 0x34),
    Geometry("sbsp", RawClass::Bsp, {{{0x9C, 0xB0, "Clusters"}}}, 1, 0x28),
    Geometry("sbsp", RawClass::Bsp, {{{0x138, 0xC8, "Instanced Geometry Definitions"}}}, 1, 0x28),
    Geometry("sbsp", RawClass::Bsp, {{{0x214, 0xAC, "Water Definitions"}}}, 1, 0x10),
    Geometry("sbsp", RawClass::Bsp, {{{0x234, 0x30, "Decorators"}, {0x10, kXboxCacheBlock, "Cache Blocks"}}}, 2, 0, false, false,
             PathKinds::Xbox),
    Geometry("sbsp", RawClass::Bsp, {{{0x234, 0x30, "Decorators"}, {0x10, kPcCacheBlock, "Cache Blocks"}}}, 2, 0, false, false,
             PathKinds::Pc),
    Geometry("ltmp", RawClass::Lightmap, {{{0x80, 0x68, "Lightmap Groups"}, {0x40, 0x38, "Geometry Buckets"}}}, 2, 0xC),
    Geometry("ltmp", RawClass::Lightmap, {{{0x80, 0x68, "Lightmap Groups"}, {0x20, 0x54, "Clusters"}}}, 2, 0x28, true),
    Geometry("ltmp", RawClass::Lightmap, {{{0x80, 0x68, "Lightmap Groups"}, {0x30, 0x54, "Poop Definitions"}}}, 2, 0x28,
             true),
    // Their metas are larger on the PC (0xE0 and 0x70 bytes), the geometry where the Xbox's is.
    Geometry("PRTM", RawClass::ParticleModel, {}, 0, 0xA0),
    Geometry("DECR", RawClass::Decorator, {}, 0, 0x38),
    Geometry("weat", RawClass::Weather, {{{0x0, 0x8C, "Particle System"}}}, 1, 0x40),
    Geometry(kScenarioClass, RawClass::Decorator, {{{0x360, 0x30, "Decorators"}, {0x10, kXboxCacheBlock, "Cache Blocks"}}}, 2, 0,
             true, true, PathKinds::Xbox),
    Geometry(kScenarioClass, RawClass::Decorator, {{{0x360, 0x30, "Decorators"}, {0x10, kPcCacheBlock, "Cache Blocks"}}}, 2, 0,
             true, true, PathKinds::Pc),
    // The PC's decorator sets.
    Geometry("dc*s", RawClass::Decorator, {{{0x0, 0x30, "Decorators"}, {0x10, kPcCacheBlock, "Cache Blocks"}}}, 2, 0, false,
             false, PathKinds::Pc),
    Geometry("ugh!", RawClass::SoundExtra, {{{0x50, 0x2C, "Extra Info"}}}, 1, 0x8),
    // An animation graph's groups: many animations read their data from one group's block. A PC
    // graph keeps its animations' data inside its meta: nothing to move.
    {"jmad", RawClass::Animation, 1, {{{0xAC, 0x14, "Tag Resource Groups"}}}, 8, 4, 12, false, false, PathKinds::Xbox},
    // The size the sources give a permutation chunk disagrees: the offset alone is read.
    {"ugh!", RawClass::Sound, 1, {{{0x40, 0xC, "Permutation Chunks"}}}, 0, -1, 4},
};

// Every field a path reads lies inside the element (or block field) it belongs to.
constexpr bool PathsFit() {
  for (const RawPath& p : kPaths) {
    if (p.depth < 0 || p.depth > 2) return false;
    // Starts at level 1 because the field of level 0 lies in the meta, whose size is not known
    // until a map is read; Block checks that one. Paths of depth 0 are left to Reference for the
    // same reason.
    for (int level = 1; level < p.depth; ++level) {
      // The 8 bytes are the count and the address after it. The Geometry Buckets field at 0x40
      // ends at 0x48, inside a lightmap group of 0x68 bytes.
      if (p.steps[level].field + 8 > p.steps[level - 1].elementSize) return false;
    }
    if (p.depth > 0) {
      const std::int64_t element = p.steps[p.depth - 1].elementSize;
      // A missing size field is -1, so its end comes to 3 and passes for an element of 4 bytes or
      // more.
      if (p.offsetField + 4 > element || p.sizeField + 4 > element || p.writtenEnd > element) return false;
    }
  }
  return true;
}
static_assert(PathsFit(), "a raw path reads past its element");

struct ClassName {
  RawClass rawClass;
  const char* name;
  const char* title;
};
// NameOf and TitleOf index this table by the enum's value, so its rows must keep the order of
// RawClass. A class added to the enum needs its row at the same place.
constexpr ClassName kNames[] = {
    {RawClass::Bitmap, "bitmap", "Bitmap"},
    {RawClass::Model, "model", "Model"},
    {RawClass::Bsp, "bsp", "Structure BSP"},
    {RawClass::Lightmap, "lightmap", "Lightmap"},
    {RawClass::ParticleModel, "particle-model", "Particle Model"},
    {RawClass::Decorator, "decorator", "Decorator"},
    {RawClass::Weather, "weather", "Weather"},
    {RawClass::SoundExtra, "sound-extra", "Sound"},
    {RawClass::Animation, "animation", "Animation"},
    {RawClass::Sound, "sound", "Sound"},
};

std::string Hex(std::int64_t value) { return "0x" + DecToHex(static_cast<double>(value)); }

// A field the walk read: a block's count and address (level 0 or 1), a reference's fields
// (kReferenceFields), or one of the scenario's structure BSP list (its count and address, an
// element's fields, a block's header, element[0] then the block's number).
constexpr int kReferenceFields = -1, kBspListField = -2, kBspElementFields = -3, kBspHeaderFields = -4;
// A field the walk read: a block's count and address (level 0 or 1), or a reference's fields (-1).
struct FieldUse {
  // The bytes are half-open, from begin up to but not including end, so fields that merely touch
  // do not overlap.
  FileOffset begin = 0;
  FileOffset end = 0;
  const RawPath* path = nullptr;
  std::uint32_t entry = 0;
  int level = -1;
  // The element numbers as they stood when the field was read. A block's own level is still 0
  // here, since its elements have not been entered yet; the levels above it hold their numbers
  // from 1.
  std::array<std::int64_t, 2> element{};
};

class Walker {
 public:
  Walker(const ByteImage& image, const MapLayout& layout, const TagTable& tags, RawClassSet classes,
         std::vector<std::string>* faults)
      : image_(image), layout_(layout), tags_(tags), faults_(faults) {
    for (const RawPath& p : kPaths) {
      if (Has(classes, p.rawClass) && p.ReadIn(layout.kind)) paths_[p.tagClass].push_back(&p);
    }
  }

  std::vector<RawReference> Run() {
    std::vector<std::pair<std::size_t, std::size_t>> bspMetas;  // entry, block
    std::vector<StructureBsp> blocks;
    scenario_ = ScenarioEntry(image_, layout_, tags_);
    // The scenario's list is read where its blocks' metas are walked or the scenario itself is: its
    // fields are fields read, which no move may write over.
    if (Wanted("sbsp") || Wanted("ltmp") || (scenario_ && Walks(*scenario_))) {
      try {
        blocks = ReadStructureBsps(image_, layout_, tags_, std::min<std::int64_t>(layout_.fileSize, Length()));
      } catch (const MapError& e) {
        if (faults_ == nullptr) throw;
        faults_->push_back(e.what());
      }
      if (scenario_ && !blocks.empty()) BspListFields(*scenario_, blocks);
      for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (const std::uint32_t datum : {blocks[b].bspDatum, blocks[b].lightmapDatum}) {
          if (datum != 0xFFFFFFFF) bspMetas.emplace_back(datum & 0xFFFF, b);
        }
      }
      std::sort(bspMetas.begin(), bspMetas.end());
      if ((Wanted("sbsp") || Wanted("ltmp")) && BspMetasUnknown(image_, layout_, tags_)) {
        Fault("the map has sbsp or ltmp tags without a meta of their own, and no scenario that lists its structure BSP "
              "blocks, so where their raw references lie is not known");
      }
    }
    auto nextBsp = bspMetas.begin();
    for (std::int64_t k = 0; k < layout_.tagCount; ++k) {
      const auto entry = static_cast<std::size_t>(k);
      if (tags_.tagHasMeta[entry] && Walks(entry)) {
        const FileOffset meta = tags_.tagMetaOffsets[entry];
        Tag(entry, meta, meta, meta + tags_.tagMetaSizes[entry], layout_.metaMagic, "meta");
      }
      for (; nextBsp != bspMetas.end() && nextBsp->first == entry; ++nextBsp) BspTag(entry, blocks[nextBsp->second]);
    }
    Overlaps();
    return std::move(references_);
  }

 private:
  [[nodiscard]] std::int64_t Length() const { return static_cast<std::int64_t>(image_.size()); }

  // The paths of a tag class among the classes wanted, in the table's order.
  [[nodiscard]] const std::vector<const RawPath*>& PathsOf(const std::string& tagClass) const {
    // Shared by all classes without a wanted path, so that a reference can be returned in that
    // case as well.
    static const std::vector<const RawPath*> kNone;
    const auto found = paths_.find(tagClass);
    return found == paths_.end() ? kNone : found->second;
  }
  [[nodiscard]] bool Wanted(const std::string& tagClass) const { return !PathsOf(tagClass).empty(); }
  // Whether any path is followed in this tag: another scenario tag than the map's is only data.
  [[nodiscard]] bool Walks(std::size_t entry) const {
    const auto& paths = PathsOf(tags_.tagClasses[entry]);
    // An empty scenario_ equals no entry, so without a scenario the paths meant for it are
    // followed nowhere.
    return std::any_of(paths.begin(), paths.end(), [&](const RawPath* p) { return !p->scenarioOnly || scenario_ == entry; });
  }

  // With a fault list this returns, so a caller that cannot go on must return by itself, as BspTag
  // does after each call.
  void Fault(const std::string& what) {
    if (faults_ == nullptr) throw MapDamaged(what);
    faults_->push_back(MapDamaged(what).what());
  }

  [[nodiscard]] std::string Label(std::size_t entry) const {
    return "the " + tags_.tagClasses[entry] + " tag " + tags_.NameOf(entry);
  }

  // An sbsp's or ltmp's meta, which begins where its BSP block's header says and may reach the
  // block's end.
  void BspTag(std::size_t entry, const StructureBsp& block) {
    const std::string& tagClass = tags_.tagClasses[entry];
    if (!Wanted(tagClass) || tags_.tagHasMeta[entry]) return;
    // The list was checked as it was read: the slot names a tag of its own class, whose meta the
    // block's header puts inside the block.
    const FileOffset meta = tagClass == "sbsp" ? block.bspMeta : block.lightmapMeta;
    Tag(entry, meta, block.offset, block.offset + block.size, block.bias(), "BSP block");
  }

  // The scenario's list of structure BSPs as fields read: its count and address, each element's
  // block and tag fields, and each block's header.
  void BspListFields(std::size_t scenario, const std::vector<StructureBsp>& blocks) {
    const std::array<std::int64_t, 2> none{};
    Use(tags_.tagMetaOffsets[scenario] + ScenarioMeta::kStructureBsps, 8, nullptr, scenario, kBspListField, none);
    for (const StructureBsp& block : blocks) {
      const std::array<std::int64_t, 2> number{block.number, 0};
      Use(block.element + ScenarioMeta::kBspOffset, ScenarioMeta::kBspAddress + 4, nullptr, scenario, kBspElementFields, number);
      // The two tag references: the sbsp's class (4 bytes in front of its datum) to the ltmp's datum.
      Use(block.element + ScenarioMeta::kBspTag - 4, ScenarioMeta::kLightmapTag + 4 - (ScenarioMeta::kBspTag - 4), nullptr,
          scenario, kBspElementFields, number);
      if (block.bspMeta >= 0 || block.lightmapMeta >= 0) {
        Use(block.offset + BspBlockHeader::kBspMeta, 8, nullptr, scenario, kBspHeaderFields, number);
      }
    }
  }

  // The references of one tag whose meta begins at `meta` and whose elements must lie in
  // [begin, end), addresses less `bias` being file offsets.
  void Tag(std::size_t entry, FileOffset meta, FileOffset begin, FileOffset end, std::int64_t bias, const char* bound) {
    // The sizes before this tag. If the tag is refused halfway, both lists are cut back to them,
    // so neither half of its references nor fields that would disturb Overlaps remain.
    const std::size_t references = references_.size(), fields = fields_.size();
    try {
      if (begin < 0 || end > Length() || begin > end) {
        throw MapDamaged(Label(entry) + ": its " + bound + " (" + HexOffset(begin) + " to " + HexOffset(end) +
                         ") does not lie inside the file of " + std::to_string(Length()) + " bytes");
      }
      const FileOffset indexEnd = layout_.tagIndexEnd + MapIndex::kTagEntrySize;
      // References found here may later be written to, so a range that reaches into the header or
      // the tag index is refused. The index test is a half-open overlap: a range ending exactly at
      // indexOffset, or beginning at indexEnd, passes.
      if (begin < MapHeader::kSize || (begin < indexEnd && layout_.indexOffset < end)) {
        throw MapDamaged(Label(entry) + ": its " + bound + " (" + HexOffset(begin) + " to " + HexOffset(end) +
                         ") overlaps the map's header or its tag index");
      }
      // Made anew for each tag and shared by all its paths, so that `room` counts the elements of
      // the whole tag and not of one path.
      Bound b{entry, meta, begin, end, bias, bound, end - begin, {}};
      std::vector<std::pair<FileOffset, FileOffset>> ancestors;
      for (const RawPath* path : PathsOf(tags_.tagClasses[entry])) {
        if (path->scenarioOnly && scenario_ != entry) continue;
        Block(b, *path, 0, meta, {}, ancestors);
      }
    } catch (const MapError& e) {
      if (faults_ == nullptr) throw;
      faults_->push_back(e.what());
      references_.resize(references);
      fields_.resize(fields);
    }
  }

  struct Bound {
    std::size_t entry;
    FileOffset meta, begin, end;
    std::int64_t bias;
    const char* name;
    std::int64_t room;  // what is left of the bound for the elements of the tag's blocks
    // The meta's own block fields whose elements the room lost: several paths may step through one.
    std::vector<std::int64_t> counted;
  };

  // Names the outer elements by number and the last block without one: at level 1 of the sbsp
  // Decorators in element 2 this gives "Decorators 2 Cache Blocks".
  [[nodiscard]] static std::string BlockName(const RawPath& path, int level, const std::array<std::int64_t, 2>& element) {
    std::string name;
    for (int l = 0; l < level; ++l) name += std::string(path.steps[l].name) + " " + std::to_string(element[l]) + " ";
    return name + path.steps[level].name;
  }

  void Use(FileOffset at, std::int64_t size, const RawPath* path, std::size_t entry, int level,
           const std::array<std::int64_t, 2>& element) {
    fields_.push_back({at, at + size, path, static_cast<std::uint32_t>(entry), level, element});
  }

  // Level `level` of the path, read from the element (or meta) at `container`; `ancestors` are the
  // elements it is nested in.
  void Block(Bound& b, const RawPath& path, int level, FileOffset container, std::array<std::int64_t, 2> element,
             std::vector<std::pair<FileOffset, FileOffset>>& ancestors) {
    if (level == path.depth) {
      Reference(b, path, container, element);
      return;
    }
    // The words of a refusal are made only for one.
    auto label = [&] { return Label(b.entry); };
    auto name = [&] { return BlockName(path, level, element); };
    const BlockStep& step = path.steps[static_cast<std::size_t>(level)];
    const FileOffset field = container + step.field;
    if (field + 8 > b.end) {
      throw MapDamaged(label() + ": its " + b.name + " (" + std::to_string(b.end - b.meta) + " bytes from " +
                       HexOffset(b.meta) + ") is too short to hold its block " + name() + " at +" + Hex(field - b.meta));
    }
    Use(field, 8, &path, b.entry, level, element);
    const std::int64_t count = Load4Value(image_, field);
    if (count == 0) return;
    const FileOffset first = OffsetOf(MetaAddressAt(image_, field + 4), b.bias);
    auto elements = [&] { return std::to_string(count) + " elements of " + Hex(step.elementSize) + " bytes"; };
    if (count > (b.end - b.begin) / step.elementSize) {
      throw MapDamaged(label() + ": its block " + name() + " gives " + elements() + ", more than its " + b.name + " of " +
                       std::to_string(b.end - b.begin) + " bytes holds");
    }
    const FileOffset last = first + count * step.elementSize;
    if (first < b.begin || last > b.end) {
      throw MapDamaged(label() + ": its block " + name() + " (" + elements() + " at " + HexOffset(first) +
                       ") does not lie inside its " + b.name + " (" + HexOffset(b.begin) + " to " + HexOffset(b.end) + ")");
    }
    for (std::size_t a = 0; a < ancestors.size(); ++a) {
      if (first < ancestors[a].second && ancestors[a].first < last) {
        throw MapDamaged(label() + ": its block " + name() + " (at " + HexOffset(first) + ") points back into " +
                         path.steps[a].name + " " + std::to_string(element[a]) + ", the element it is nested in (" +
                         HexOffset(ancestors[a].first) + ")");
      }
    }
    const bool again = level == 0 && std::find(b.counted.begin(), b.counted.end(), step.field) != b.counted.end();
    if (!again) {
      if (level == 0) b.counted.push_back(step.field);
      b.room -= count * step.elementSize;
    }
    if (b.room < 0) {
      throw MapDamaged(label() + ": its blocks, up to " + name() + ", give more elements than its " + b.name + " of " +
                       std::to_string(b.end - b.begin) + " bytes holds");
    }
    for (std::int64_t n = 0; n < count; ++n) {
      const FileOffset at = first + n * step.elementSize;
      element[static_cast<std::size_t>(level)] = n + 1;
      ancestors.emplace_back(at, at + step.elementSize);
      Block(b, path, level + 1, at, element, ancestors);
      ancestors.pop_back();
    }
  }

  void Reference(Bound& b, const RawPath& path, FileOffset container, const std::array<std::int64_t, 2>& element) {
    const FileOffset offsetField = container + path.offsetField;
    const FileOffset end = container + std::max({path.writtenEnd, path.sizeField + 4, path.offsetField + 4});
    if (end > b.end) {
      throw MapDamaged(Label(b.entry) + ": its " + b.name + " (" + std::to_string(b.end - b.meta) + " bytes from " +
                       HexOffset(b.meta) + ") is too short to hold its raw data's offset and size at +" +
                       Hex(offsetField - b.meta));
    }
    const std::int64_t first = container + std::min(path.offsetField, path.sizeField < 0 ? path.offsetField : path.sizeField);
    Use(first, end - first, &path, b.entry, kReferenceFields, element);
    const std::uint32_t stored = Load4Value(image_, offsetField);
    if (stored == 0xFFFFFFFF) return;  // no data
    RawReference r;
    r.path = &path;
    r.entry = b.entry;
    r.element = element;
    r.offsetField = offsetField;
    r.rawOffset = RawOffset(stored, layout_.self);
    if (path.sizeField >= 0) r.size = Load4Value(image_, container + path.sizeField);
    references_.push_back(r);
  }

  [[nodiscard]] std::string UseName(const FieldUse& use) const {
    const std::string label = Label(use.entry);
    const std::string block = std::to_string(use.element[0]);
    if (use.level == kBspListField) return label + "'s block Structure BSPs";
    if (use.level == kBspElementFields) return label + "'s Structure BSPs " + block + " fields";
    if (use.level == kBspHeaderFields) return label + "'s structure BSP block " + block + "'s header";
    if (use.level >= 0) return label + "'s block " + BlockName(*use.path, use.level, use.element);
    RawReference r;
    r.path = use.path;
    r.element = use.element;
    return label + "'s " + r.Field() + " raw data fields";
  }

  // The same field read twice: one block that two paths step through (an ltmp's lightmap groups).
  [[nodiscard]] static bool SameField(const FieldUse& a, const FieldUse& b) {
    if (a.begin != b.begin || a.end != b.end || a.entry != b.entry || a.level != b.level) return false;
    if (a.level < 0) return a.path == b.path && a.element == b.element;  // a reference's, or of the BSP list
    for (int l = 0; l <= a.level; ++l) {
      const BlockStep &x = a.path->steps[static_cast<std::size_t>(l)], &y = b.path->steps[static_cast<std::size_t>(l)];
      if (x.field != y.field || x.elementSize != y.elementSize) return false;
      if (l < a.level && a.element[static_cast<std::size_t>(l)] != b.element[static_cast<std::size_t>(l)]) return false;
    }
    return true;
  }

  // Two readings of the same bytes: a move would write one over the other.
  void Overlaps() {
    // Once sorted by begin, one pass is enough: a field overlaps some earlier one exactly when it
    // begins before the furthest end seen so far.
    std::sort(fields_.begin(), fields_.end(), [](const FieldUse& a, const FieldUse& b) {
      return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
    const FieldUse* furthest = nullptr;
    for (const FieldUse& use : fields_) {
      // After a field at 0x100 to 0x108, one that begins at 0x104 overlaps it, and one that begins
      // at 0x108 does not.
      if (furthest != nullptr && use.begin < furthest->end) {
        if (!SameField(use, *furthest)) {
          Fault(UseName(*furthest) + " and " + UseName(use) + " lie on the same bytes (at " + HexOffset(use.begin) + ")");
          // One overlap is reported at most, so a map with many gives a single message.
          return;
        }
      }
      // A field that lies inside a longer one must not replace it, or a later field overlapping
      // the longer one would be missed.
      if (furthest == nullptr || use.end > furthest->end) furthest = &use;
    }
  }

  const ByteImage& image_;
  const MapLayout& layout_;
  const TagTable& tags_;
  std::vector<std::string>* faults_;
  std::unordered_map<std::string, std::vector<const RawPath*>> paths_;
  std::optional<std::size_t> scenario_;
  std::vector<RawReference> references_;
  std::vector<FieldUse> fields_;
};

}  // namespace

const char* NameOf(RawClass rawClass) { return kNames[static_cast<std::size_t>(rawClass)].name; }

const char* TitleOf(RawClass rawClass) { return kNames[static_cast<std::size_t>(rawClass)].title; }

// Matches the whole name and its case; anything else gives nullopt. Titles are not accepted, and
// could not be told apart, as two classes are titled "Sound".
std::optional<RawClass> RawClassNamed(std::string_view name) {
  for (const ClassName& c : kNames) {
    if (name == c.name) return c.rawClass;
  }
  return std::nullopt;
}

RawClassSet MovableClasses() { return RawClassSet().set().reset(static_cast<std::size_t>(RawClass::Sound)); }

std::string NamesOf(const RawClassSet& classes) {
  std::vector<std::string> names;
  for (const ClassName& c : kNames) {
    if (Has(classes, c.rawClass)) names.push_back(c.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    // The last name is joined by " and ", the ones between by a comma: of three names, the second
    // gets ", " and the third " and ". A single name stands alone, and an empty set gives an empty
    // text.
    text += names[i];
  }
  return text;
}

std::span<const RawPath> RawPaths() { return kPaths; }

std::string RawReference::Field() const {
  // Bitmaps are told apart before the depth is looked at, since their path has a step named
  // "Chunks" that would otherwise supply the name.
  if (path->rawClass == RawClass::Bitmap) return "Reflexive Number " + std::to_string(element[0]);
  if (path->depth == 0) return "Geometry";
  std::string field;
  for (int level = 0; level < path->depth; ++level) {
    if (level > 0) field += " ";
    field += std::string(path->steps[static_cast<std::size_t>(level)].name) + " " + std::to_string(element[static_cast<std::size_t>(level)]);
  }
  return field;
}

FileOffset RawReference::ChunkOffset() const {
  return path->rawClass == RawClass::Bitmap ? offsetField - BitmapChunk::kRawOffset : -1;
}

std::vector<RawBlock> BlocksOf(const std::vector<RawReference>& references) {
  std::vector<RawBlock> blocks;
  std::unordered_map<std::uint32_t, std::size_t> at;  // by the stored raw offset: file and position
  at.reserve(references.size());
  for (std::size_t i = 0; i < references.size(); ++i) {
    const RawReference& r = references[i];
    if (!r.size) continue;
    // The index the new block will have is given before it is added, so the push must follow at
    // once. For a known offset the entry keeps its old index.
    const auto [found, added] = at.try_emplace(r.rawOffset.stored(), blocks.size());
    if (added) blocks.push_back({r.rawOffset, 0, {}});
    RawBlock& block = blocks[found->second];
    // References to 0x80015800 with sizes 0x200 and 0x400 make one block of 0x400 bytes that lists
    // both.
    block.size = std::max(block.size, *r.size);
    block.references.push_back(i);
  }
  return blocks;
}

std::array<SharedUse, 4> SharedUses(const std::vector<RawReference>& references) {
  std::array<SharedUse, 4> uses{};
  for (const RawBlock& block : BlocksOf(references)) {
    if (block.rawOffset.internal()) continue;
    SharedUse& use = uses[static_cast<std::size_t>(block.rawOffset.location())];
    ++use.blocks;
    use.bytes += block.size;
  }
  std::unordered_set<std::uint32_t> sounds;
  for (const RawReference& r : references) {
    // The order of the tests matters: an offset enters the set after it is known to be a sound's
    // and to lie in a shared map, and a repeated one fails the insertion and is not counted again.
    if (r.size || r.rawOffset.internal() || !sounds.insert(r.rawOffset.stored()).second) continue;
    ++uses[static_cast<std::size_t>(r.rawOffset.location())].soundChunks;
  }
  return uses;
}

std::vector<RawReference> ReadRawReferences(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags,
                                            RawClassSet classes, std::vector<std::string>* faults) {
  return Walker(mapBytes, layout, tags, classes, faults).Run();
}

std::vector<RawReference> ReadBitmapReferences(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags) {
  std::vector<RawReference> references;
  for (const std::size_t k : BitmapEntries(tags, layout.tagCount)) {
    try {
      for (const ChunkFields& c : ReadChunkTable(mapBytes, tags.tagMetaOffsets[k], layout.metaMagic)) {
        RawReference r;
        r.path = &kPaths[0];
        r.entry = k;
        r.element = {c.number, 0};
        r.offsetField = c.offset + BitmapChunk::kRawOffset;
        r.rawOffset = c.rawOffset;
        r.size = c.rawSize;
        references.push_back(r);
      }
    } catch (const MapError& e) {
      throw MapError("Bitmap " + tags.NameOf(k) + ": " + e.what());
    }
  }
  return references;
}

}  // namespace sablewren
