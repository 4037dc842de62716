// A read-only health report of a map.
#include "map/MapCheck.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "map/BitmapChunks.h"
#include "map/ImageAccess.h"
#include "file/MapError.h"
#include "map/MapFault.h"
#include "map/MapKind.h"
#include "map/MapLayout.h"
#include "map/MapTables.h"
#include "map/RawOffset.h"
#include "map/RawReferences.h"
#include "map/Signature.h"
#include "map/StructureBsps.h"
#include "map/TagTable.h"

namespace sablewren {

namespace {

// Works without a name table: when `tags` is null only the number is given, so tag 7 is "tag 7".
// With the table, the class and name follow in brackets. `k` must be a valid entry of the table
// then, since it indexes it directly.
std::string TagLabel(const TagTable* tags, std::size_t k) {
  std::string label = "tag " + std::to_string(k);
  if (tags != nullptr) label += " (" + tags->tagClasses[k] + " " + tags->NameOf(k) + ")";
  return label;
}

// Collects findings in the order the checks run, so one fault does not hide the next. Structure
// must come first, because it fills tags_, which the later checks depend on. It keeps references
// to the image and to the shared-length function, so both must outlive it. Findings are only ever
// appended: one Checker serves one run.
class Checker {
 public:
  Checker(const ByteImage& image, const SharedLength& sharedLength, std::optional<std::uint32_t> signature = std::nullopt)
      : image_(image), sharedLength_(sharedLength), wanted_(signature) {}

  std::vector<Finding> Run() {
    const std::optional<MapLayout> layout = Structure();
    // Said, never a fault of structure: the build string tells the kind, the other signs only corroborate it.
    if (Length() >= MapHeader::kSize) {
      for (std::string& against : KindSignsAgainst(image_)) Add("kind", std::move(against));
    }
    // Without a layout (a file shorter than the header, or an index that cannot be read) no later
    // check knows where to look, so the findings so far are the whole report.
    if (!layout) return findings_;
    const std::int64_t fileSize = layout->fileSize;
    // Only the longer file is reported here; Structure has already reported a shorter one as cut
    // short. Bytes past the header's size therefore appear in the full report but do not make
    // RequireSoundStructure refuse the map.
    if (fileSize < Length()) {
      Add("file size", "the header gives the file size " + std::to_string(fileSize) + ", but the file is " +
                           std::to_string(Length()) + " bytes long");
    }
    // tags_ is empty when the name table could not be read. These three checks need it and are
    // left out then, while the signature needs only the layout and is still checked.
    if (tags_) {
      Bitmaps(*layout, *tags_);
      OtherRaw(*layout, *tags_);
      BspsWithoutMeta(*layout, *tags_);
    }
    Signature(*layout);
    return findings_;
  }

  // The faults that make the map unsafe to change: the header's magic and version, the index,
  // the name table and every tag's meta inside the file as its header sizes it. The layout, when
  // the index could be read at all.
  std::optional<MapLayout> Structure() {
    // Must come before Header, which reads fields at fixed offsets up to the foot magic at 2044.
    if (Length() < MapHeader::kSize) {
      Add("header", "the file is " + std::to_string(Length()) + " bytes long, shorter than a map's 2048-byte header");
      return std::nullopt;
    }
    Header();
    MapLayout layout;
    try {
      layout = ReadMapLayout(image_);
    } catch (const MapError& e) {
      Add("index", e.what());
      return std::nullopt;
    }
    // A wrong magic is reported without stopping: the layout has been read, so the checks below
    // can still find more.
    if (Load4Chars(image_, layout.indexOffset + MapIndex::kTagsMagic) != "tags") {
      Add("index", "the index at " + HexOffset(layout.indexOffset) + " does not begin with the \"tags\" magic at +28");
    }
    if (layout.fileSize > Length()) Add("file size", CutShort(Length(), layout.fileSize));
    // Everything below is measured against the smaller of the two sizes. With a header size of
    // 5000 and a file of 4096 bytes the bound is 4096, so a table ending at 4500 is reported
    // besides the cut-short file.
    const std::int64_t bound = Bound(layout);
    if (layout.tagIndexEnd > bound) {
      Add("index", "the tag index ends at " + HexOffset(layout.tagIndexEnd) + ", past the map's file size " +
                       HexOffset(bound));
    }
    // A failure here leaves tags_ empty rather than ending the check: the metas are still checked,
    // their tags named by number alone.
    try {
      tags_ = ReadTagTable(image_, layout);
    } catch (const MapError& e) {
      Add("names", e.what());
    }
    if (tags_ && tags_->namesEnd > bound) {
      Add("names", "the tag name table at " + HexOffset(layout.namesOffset) + " ends at " + HexOffset(tags_->namesEnd) +
                       ", past the map's file size " + HexOffset(bound));
    }
    Metas(layout, tags_ ? &*tags_ : nullptr);
    if (tags_) {
      Tables(layout, *tags_, bound);
      // The blocks themselves are not needed here. Reading them against the bound is the check,
      // and a MapError from it becomes the finding.
      try {
        (void)ReadStructureBsps(image_, layout, *tags_, bound);
      } catch (const MapError& e) {
        Add("bsp", e.what());
      }
    }
    return layout;
  }

  [[nodiscard]] const std::vector<Finding>& Findings() const { return findings_; }

 private:
  [[nodiscard]] std::int64_t Length() const { return static_cast<std::int64_t>(image_.size()); }
  // The end of the map: its header's file size, or the file's end where the file is shorter.
  [[nodiscard]] std::int64_t Bound(const MapLayout& layout) const { return std::min(layout.fileSize, Length()); }

  void Add(std::string check, std::string message) { findings_.push_back({std::move(check), std::move(message)}); }

  // Each field is checked on its own, so a header with several wrong values gives a finding for
  // each.
  void Header() {
    if (Load4Chars(image_, MapHeader::kMagic) != "head") Add("header", "offset 0 does not hold the \"head\" magic");
    if (Load4Chars(image_, MapHeader::kFootMagic) != "foot") Add("header", "offset 2044 does not hold the \"foot\" magic");
    const std::uint32_t version = Load4Value(image_, MapHeader::kVersion);
    if (version != MapHeader::kHaloVersion) {
      Add("header", "the version at offset 4 is " + std::to_string(version) + ", not 8");
    }
  }

  // An sbsp or ltmp entry without a meta that no structure BSP block holds: its raw references are
  // not known (a list that cannot be read is reported as such).
  void BspsWithoutMeta(const MapLayout& layout, const TagTable& tags) {
    std::vector<std::size_t> withoutMeta;
    try {
      withoutMeta = BspEntriesWithoutMeta(image_, layout, tags);
    } catch (const MapError&) {
      return;
    }
    for (const std::size_t k : withoutMeta) {
      Add("bsp", TagLabel(&tags, k) + ": it holds no meta of its own, and no structure BSP block in the map holds it, so where "
                                      "its meta and its raw references lie is not known");
    }
  }

  // Every table the map names by its offset inside the map (the name table has its own finding).
  void Tables(const MapLayout& layout, const TagTable& tags, std::int64_t bound) {
    // If the list of tables cannot be read there is nothing to go through, so that single finding
    // stands for all of them.
    std::vector<MapTable> tables;
    try {
      tables = ReadMapTables(image_, layout, tags);
    } catch (const MapError& e) {
      Add("globals", e.what());
      return;
    }
    for (const MapTable& table : tables) {
      if (table.offsetField == layout.fields().namesOffset) continue;
      // A table that begins below 2048 would overlap the header. One that ends exactly at the
      // bound still fits, as end() is the offset just past its last byte.
      if (table.begin < MapHeader::kSize || table.end() > bound) {
        // The string_view makes this a comparison of text. It files the finding under the part of
        // the map that holds the bad offset, not under the table it points to.
        Add(std::string_view(table.namedBy) == "the header" ? "header" : "globals",
            table.name + " (" + std::to_string(table.size) + " bytes at " + HexOffset(table.begin) + ") " +
                (table.plural ? "do" : "does") + " not lie inside the map's " + std::to_string(bound) + " bytes past its header");
      }
    }
  }

  // Goes through the index entries in the image itself instead of the tag table, so it also works
  // when the names could not be read and `tags` is null.
  void Metas(const MapLayout& layout, const TagTable* tags) {
    const std::int64_t bound = Bound(layout);
    for (std::int64_t k = 0; k < layout.tagCount; ++k) {
      const std::int64_t entry = layout.tagIndexStart + MapIndex::kTagEntrySize * k;
      const FileOffset meta = OffsetOf(MetaAddressAt(image_, entry + MapIndex::kEntryMetaAddress), layout.metaMagic);
      // Held in 64 bits so that meta + size cannot wrap round and seem to fit. With a bound of
      // 5100, a meta at 5000 may have 100 bytes; 101 are reported.
      const std::int64_t size = Load4Value(image_, entry + MapIndex::kEntryMetaSize);
      if (HasNoMeta(MetaAddressAt(image_, entry + MapIndex::kEntryMetaAddress), size)) continue;  // a BSP's tag, an empty slot
      if (meta < 0 || meta + size > bound) {
        Add("tag", TagLabel(tags, static_cast<std::size_t>(k)) + ": its meta (" + std::to_string(size) +
                       " bytes at offset " + HexOffset(meta) + ") does not lie inside the map's " +
                       std::to_string(bound) + " bytes");
      }
    }
  }

  // The length of the file a raw offset names; nullopt (reported once) for a missing shared map.
  // Each shared map is asked for once, however many references read it.
  std::optional<std::int64_t> LengthOf(RawLocation location, std::string& file) {
    // Set before any return, because the callers put the name into their findings.
    file = location == RawLocation::Internal ? "the map" : SharedMapName(location);
    if (location == RawLocation::Internal) return static_cast<std::int64_t>(image_.size());
    // try_emplace adds an empty length only for a map not yet asked for. When the entry was
    // already there its answer is returned as it is, even if empty, which keeps a missing map to
    // one finding.
    const auto [known, fresh] = sharedLengths_.try_emplace(location);
    if (!fresh) return known->second;
    known->second = sharedLength_(file);
    if (!known->second) Add("raw data", file + " is missing, so its chunks were not checked");
    return known->second;
  }

  // Every other class's references followed, and their raw data inside the file each names.
  void OtherRaw(const MapLayout& layout, const TagTable& tags) {
    // Starts with every class and takes out Bitmap, whose raw data Bitmaps checks from the chunk
    // tables; otherwise a bad chunk could be reported twice.
    const RawClassSet others = RawClassSet().set().reset(static_cast<std::size_t>(RawClass::Bitmap));
    std::vector<std::string> faults;
    // Faults met while following the references are gathered in `faults`, so the references that
    // were read are still checked below.
    const std::vector<RawReference> references = ReadRawReferences(image_, layout, tags, others, &faults);
    for (const std::string& fault : faults) Add("references", fault);
    for (const RawReference& r : references) {
      std::string file;
      const std::optional<std::int64_t> length = LengthOf(r.rawOffset.location(), file);
      if (!length) continue;
      const std::int64_t position = r.rawOffset.position();
      // The words of a finding, made only for a reference that has one.
      auto what = [&] {
        return TagLabel(&tags, r.entry) + ", " + NameOf(r.rawClass()) + " " + r.Field() + " (at " + HexOffset(r.offsetField) +
               "): its raw data, ";
      };
      auto where = [&] { return " of " + file + " (raw offset " + HexOffset(r.rawOffset.stored()) + ")"; };
      // Without a known size only the start can be checked, and a start equal to the length is
      // already outside. With a size the end counts: in a file of 1000 bytes, 100 bytes at 900 fit
      // and 101 do not. A size of zero is never reported.
      if (!r.size) {
        if (position >= *length) {
          Add("raw data", what() + "at " + HexOffset(position) + where() + ", starts past its end (" + std::to_string(*length) + " bytes)");
        }
      } else if (*r.size > 0 && position + *r.size > *length) {
        Add("raw data", what() + std::to_string(*r.size) + " bytes at " + HexOffset(position) + where() + ", runs past its end (" +
                            std::to_string(*length) + " bytes)");
      }
    }
  }

  void Bitmaps(const MapLayout& layout, const TagTable& tags) {
    for (const std::size_t k : BitmapEntries(tags, layout.tagCount)) {
      std::vector<ChunkFields> chunks;
      // The try lies inside the loop so that one damaged chunk table costs only its own tag's
      // chunks.
      try {
        chunks = ReadChunkTable(image_, tags.tagMetaOffsets[k], layout.metaMagic);
      } catch (const MapError& e) {
        Add("chunks", TagLabel(&tags, k) + ": " + e.what());
        continue;
      }
      for (const ChunkFields& c : chunks) {
        // An empty chunk has no data to check. Skipping it before LengthOf also means that it
        // never causes a shared map to be asked for or reported missing.
        if (c.rawSize == 0) continue;
        std::string file;
        const std::optional<std::int64_t> length = LengthOf(c.rawOffset.location(), file);
        if (!length) continue;
        const std::int64_t position = c.rawOffset.position();
        if (position + c.rawSize > *length) {
          Add("raw data", TagLabel(&tags, k) + ", chunk " + std::to_string(c.number) + " (at " + HexOffset(c.offset) +
                              "): its raw data, " + std::to_string(c.rawSize) + " bytes at " + HexOffset(position) +
                              " of " + file + " (raw offset " + HexOffset(c.rawOffset.stored()) + "), runs past its end (" +
                              std::to_string(*length) + " bytes)");
        }
      }
    }
  }

  void Signature(const MapLayout& layout) {
    try {
      const std::uint32_t computed = ComputeSignature(image_, layout.fileSize);
      const std::int64_t at = layout.fields().signature;
      const std::uint32_t stored = Load4Value(image_, at);
      if (computed != stored) {
        Add("signature", "the signature at offset " + std::to_string(at) + " is " + HexOffset(stored) + ", but the map's words give " +
                             HexOffset(computed));
      }
      // Compares with the computed value, not the stored one, so both findings can appear: with 1
      // stored, 2 computed and 1 asked for, the map fails each test.
      if (wanted_ && computed != *wanted_) {
        Add("signature", "the map's words give " + HexOffset(computed) + ", not the " + HexOffset(*wanted_) + " asked for");
      }
    } catch (const MapError& e) {
      Add("signature", std::string("it cannot be computed: ") + e.what());
    }
  }

  const ByteImage& image_;
  const SharedLength& sharedLength_;
  std::optional<std::uint32_t> wanted_;
  // Empty until Structure has read the name table, and still empty afterwards if that failed.
  std::optional<TagTable> tags_;
  std::vector<Finding> findings_;
  std::map<RawLocation, std::optional<std::int64_t>> sharedLengths_;  // asked for once each; nullopt: missing
};

}  // namespace

std::vector<Finding> CheckMap(const ByteImage& mapBytes, const SharedLength& sharedLength, std::optional<std::uint32_t> signature) {
  return Checker(mapBytes, sharedLength, signature).Run();
}

void RequireSoundStructure(const ByteImage& mapBytes) {
  // Structure never asks for a shared map's length, so this is only there to satisfy the
  // constructor. It has to be a named variable, because the Checker keeps a reference to it.
  const SharedLength none = [](const std::string&) { return std::nullopt; };
  Checker checker(mapBytes, none);
  (void)checker.Structure();
  const std::vector<Finding> faults = checker.Findings();
  // The first finding is the first fault in the order Structure checks, so a bad header is named
  // before anything it may have upset further on.
  if (!faults.empty()) throw MapDamaged(faults.front().message);
}

}  // namespace sablewren
