// The walker over every class's raw references: it reads each reference the builder wrote from
// the layouts, and refuses crafted block references, naming the tag and the field.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MapBuilder.h"
#include "MapErrorOf.h"
#include "file/MapError.h"
#include "map/MapView.h"
#include "map/RawReferences.h"

using namespace sablewren;

namespace {

// With `faults` null, the first bad reference ends the walk in a MapError; with a vector, its
// message is put there and the walk goes on. The tests below run both ways over one damaged map
// and compare the texts.
std::vector<RawReference> Read(const ByteImage& image, std::vector<std::string>* faults = nullptr) {
  const MapView view = ReadMapView(image);
  return ReadRawReferences(image, view.layout, view.tags, RawClassSet().set(), faults);
}

// Finds the reference numbered `n`, from 0, among those the builder wrote under `path`, in the
// order it wrote them. The result points into `built`, which must outlive it.
const BuiltRawRef& RefAt(const BuiltMap& built, const std::string& path, std::size_t n = 0) {
  for (const BuiltRawRef& r : built.rawRefs) {
    // `n` counts down only on a matching path, since && skips the decrement otherwise: with n = 2
    // the first two bearers take it to 1 and 0, and the third is returned.
    if (r.path == path && n-- == 0) return r;
  }
  // A path the sample no longer has stops the test here, before a wrong offset is used to damage a
  // map.
  throw std::out_of_range("no such reference in the built map");
}

// The address the map stores for file offset `at` of a meta in the meta area.
std::uint32_t AddressOf(const BuiltMap& built, std::int64_t at) { return static_cast<std::uint32_t>(at + built.metaMagic); }

// The PC raw sample with its BSP metas read the other way: entries with metas of their own.
MapSpec PcBspMetasInIndex() {
  MapSpec spec = PcRawSampleSpec();
  spec.bspMetasInIndex = true;
  return spec;
}

}  // namespace

// Compares the walker's list with the builder's own record, index by index, so a change in the
// order of either fails as surely as a wrong offset. The same sample is read in three layouts,
// because where the BSP metas lie changes how they are found.
TEST(RawReferences, EveryReferenceTheBuilderWroteIsReadInTheMapsOrderWithItsRawOffsetAndSize) {
  const struct {
    const char* what;
    MapSpec spec;
  } maps[] = {{"Xbox", RawSampleSpec()},
              {"PC, BSP metas in the scenario's block", PcRawSampleSpec()},
              {"PC, BSP metas of their own", PcBspMetasInIndex()}};
  for (const auto& m : maps) {
    SCOPED_TRACE(m.what);
    const BuiltMap built = BuildMap(m.spec);
    const MapView view = ReadMapView(built.map);
    std::vector<std::string> faults;
    std::vector<RawReference> others;
    for (const RawReference& r : Read(built.map, &faults)) {
      // Bitmap references are left out because the list compared with, `rawRefs`, has none of
      // them; one let through would shift every pair behind it.
      if (r.rawClass() != RawClass::Bitmap) others.push_back(r);
    }
    // `faults.front()` is evaluated only when the check fails, so it is not called on an empty
    // vector.
    EXPECT_TRUE(faults.empty()) << faults.front();
    // An ASSERT, since the loop below and `field` index both lists with one `i`.
    ASSERT_EQ(others.size(), built.rawRefs.size());
    for (std::size_t i = 0; i < others.size(); ++i) {
      const RawReference& read = others[i];
      const BuiltRawRef& wrote = built.rawRefs[i];
      SCOPED_TRACE(wrote.path);
      EXPECT_EQ(read.entry, wrote.entry);
      EXPECT_EQ(read.offsetField, wrote.offsetField);
      EXPECT_EQ(read.rawOffset.stored(), built.rawBlocks[wrote.block].rawOffset);
      // A sound's permutation chunk is the one kind here that must come without a size, so an
      // empty optional is expected and not a zero.
      if (wrote.path == "Permutation Chunks") {
        EXPECT_EQ(read.rawClass(), RawClass::Sound);
        EXPECT_FALSE(read.size.has_value());
      } else {
        // An empty optional equals no number, so a size the walker failed to read fails here too.
        EXPECT_EQ(read.size, static_cast<std::int64_t>(built.rawBlocks[wrote.block].bytes.size()));
      }
    }
    // The BSP's references are its sbsp's; the two lightmap groups' buckets name their own group.
    const auto field = [&](const std::string& path, std::size_t n) {
      // Looks a reference up by the builder's path and gives the walker's name for it, relying on
      // the pairing checked above. When nothing matches, the empty string fails the comparisons
      // below.
      for (std::size_t i = 0; i < built.rawRefs.size(); ++i) {
        if (built.rawRefs[i].path == path && n-- == 0) return others[i].Field();
      }
      return std::string();
    };
    // `n` counts references from 0 while the names count elements from 1 in each parent: the
    // second bucket is the first of group 2.
    EXPECT_EQ(field("Lightmap Groups/Geometry Buckets", 1), "Lightmap Groups 2 Geometry Buckets 1");
    // The first decorator element has two cache blocks, so the third reference overall is number 1
    // of the second.
    EXPECT_EQ(field("Decorators/Cache Blocks", 2), "Decorators 2 Cache Blocks 1");
    EXPECT_EQ(view.tags.tagClasses[RefAt(built, "Clusters").entry], "sbsp");
    EXPECT_EQ(field("", 0), "Geometry");
    // A PC animation graph's data lies in its meta: nothing of it is read as raw data.
    const bool pc = m.spec.pc;
    EXPECT_EQ(std::any_of(others.begin(), others.end(), [](const RawReference& r) { return r.rawClass() == RawClass::Animation; }),
              !pc);
    if (pc) {
      EXPECT_EQ(view.tags.tagClasses[RefAt(built, "Decorators/Cache Blocks").entry], "dc*s");
      EXPECT_EQ(field("Decorators/Cache Blocks", 1), "Decorators 1 Cache Blocks 2");
    }
  }
}

// Each case damages one spot of a sound map and expects one refusal, first thrown and then
// collected. Places to damage are taken from `base`, and hold for the maps built later because
// they come from the same spec.
TEST(RawReferences, CraftedBlockReferencesAreRefusedNamingTheTagAndTheField) {
  const BuiltMap base = BuildMap(RawSampleSpec());
  const BuiltRawRef& sections = RefAt(base, "Sections");  // the rifle's first
  const BuiltRawRef& prt = RefAt(base, "PRT Info");
  // The third "Sections" reference: the two before it are the rifle's.
  const BuiltRawRef& hog = RefAt(base, "Sections", 2);
  const BuiltRawRef& bucket = RefAt(base, "Lightmap Groups/Geometry Buckets");
  const std::uint32_t rifleMeta = AddressOf(base, base.metaOffsets[2]);
  // Added to a file offset in the first BSP block, this gives the address stored for it. AddressOf
  // serves the meta area only, as the BSP block has an address base of its own. The sum is done in
  // 64 bits since the difference may be negative.
  const std::int64_t bspAddress = std::int64_t{base.bsps[0].address} - base.bsps[0].offset;
  const struct {
    const char* what;
    std::function<void(ByteImage&)> damage;
    // Only a part of the expected text: the addresses and sizes that follow it depend on the built
    // map.
    std::string message;
  } cases[] = {
      {"a block address outside the metas", [&](ByteImage& m) { Write32(m, sections.blockField + 4, 0x7FFFFFF0); },
       "the mode tag objects\\weapons\\rifle\\rifle: its block Sections (2 elements of 0x5C bytes at"},
      {"a count past the meta's size", [&](ByteImage& m) { Write32(m, sections.blockField, 0xFFFFFF); },
       "the mode tag objects\\weapons\\rifle\\rifle: its block Sections gives 16777215 elements of 0x5C bytes, more than its meta"},
      {"a block in another tag's meta", [&](ByteImage& m) { Write32(m, hog.blockField + 4, AddressOf(base, sections.element)); },
       "the mode tag objects\\vehicles\\hog\\hog: its block Sections (2 elements of 0x5C bytes at"},
      {"a child pointing back into its parent",
       [&](ByteImage& m) { Write32(m, bucket.blockField + 4, static_cast<std::uint32_t>(bucket.parentElement + bspAddress)); },
       "its block Lightmap Groups 1 Geometry Buckets (at " },
      {"blocks giving more elements than the meta holds",
       [&](ByteImage& m) {
         // Four elements of 0x5C bytes are 368 bytes, placed at the start of the rifle's meta, so
         // this block passes alone; the total over the tag's blocks is what gets refused, at PRT
         // Info.
         Write32(m, sections.blockField, 4);
         Write32(m, sections.blockField + 4, rifleMeta);
       },
       "the mode tag objects\\weapons\\rifle\\rifle: its blocks, up to PRT Info, give more elements than its meta of"},
      {"two fields on the same bytes", [&](ByteImage& m) { Write32(m, prt.blockField + 4, AddressOf(base, sections.element)); },
       "lie on the same bytes"},
      {"no scenario to find the BSP's metas by", [&](ByteImage& m) { Write32(m, base.indexOffset + 12, 0xFFFFFFFF); },
       "the map has sbsp or ltmp tags without a meta of their own, and no scenario that lists its structure BSP blocks"},
      {"a BSP meta outside its block",
       [&](ByteImage& m) { Write32(m, base.bsps[0].offset + 4, base.bsps[0].address + 0x100000); },
       "the sbsp tag scenarios\\multi\\rawsample\\rawsample: the scenario's structure BSP block 1's header gives its meta at"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so that no damage carries over into the next.
    ByteImage map = BuildMap(RawSampleSpec()).map;
    c.damage(map);
    const std::string message = MapErrorOf([&] { (void)Read(map); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // `rfind` with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(message.rfind("The map is damaged or is not a Halo 2 map: ", 0), 0u) << message;
    // Reported instead, the walk goes on with the other tags.
    std::vector<std::string> faults;
    const std::vector<RawReference> references = Read(map, &faults);
    // Exactly one: a damaged tag must not add follow-up messages, and `faults[0]` is read next.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], message);
    EXPECT_TRUE(std::any_of(references.begin(), references.end(),
                            [](const RawReference& r) { return r.rawClass() == RawClass::Weather; }));
  }
  // The table's text for this case stops before an address; this checks the end of the same
  // message, which names the parent.
  const std::string loop = MapErrorOf([&] {
    ByteImage map = BuildMap(RawSampleSpec()).map;
    Write32(map, bucket.blockField + 4, static_cast<std::uint32_t>(bucket.parentElement + bspAddress));
    (void)Read(map);
  });
  EXPECT_NE(loop.find("points back into Lightmap Groups 1, the element it is nested in"), std::string::npos) << loop;
}

// The two PC layouts store BSP metas differently, so each case names the map its offsets were
// taken from; used on the other map, they could hit unrelated bytes.
TEST(RawReferences, CraftedPcReferencesAreRefusedNamingTheTagAndTheField) {
  const BuiltMap inBlock = BuildMap(PcRawSampleSpec()), ownMetas = BuildMap(PcBspMetasInIndex());
  const BuiltRawRef& flowers = RefAt(inBlock, "Decorators/Cache Blocks");
  const BuiltRawRef& clusters = RefAt(ownMetas, "Clusters");
  const BuiltRawRef& water = RefAt(ownMetas, "Water Definitions");
  const struct {
    const char* what;
    // A reference, so both built maps must outlive the table.
    const BuiltMap& built;
    std::function<void(ByteImage&)> damage;
    std::string message;
  } cases[] = {
      {"a decorator set's cache blocks outside its meta", inBlock,
       [&](ByteImage& m) { Write32(m, flowers.blockField + 4, 0x7FFFFFF0); },
       "the dc*s tag scenery\\decorators\\flowers: its block Decorators 1 Cache Blocks (2 elements of 0x34 bytes at"},
      {"an sbsp's block outside the meta of its own", ownMetas,
       [&](ByteImage& m) { Write32(m, clusters.blockField + 4, AddressOf(ownMetas, ownMetas.bsps[0].lightmapMeta)); },
       "the sbsp tag scenarios\\multi\\pcrawsample\\pcrawsample: its block Clusters (1 elements of 0xB0 bytes at"},
      {"two blocks of an sbsp's own meta on the same bytes", ownMetas,
       [&](ByteImage& m) { Write32(m, water.blockField + 4, AddressOf(ownMetas, clusters.element + 0x18)); }, "lie on the same bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because two of the cases start from the same `ownMetas`.
    ByteImage map = c.built.map;
    c.damage(map);
    const std::string message = MapErrorOf([&] { (void)Read(map); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    std::vector<std::string> faults;
    (void)Read(map, &faults);
    ASSERT_EQ(faults.size(), 1u);
    // Collecting a fault must give the very text that throwing it gives.
    EXPECT_EQ(faults[0], message);
  }
}
