// The scenario's list of structure BSPs through the command line: each element's slots name tags of
// their own class, no tag twice, and the list's fields are fields read that nothing may write
// over; an sbsp or ltmp whose meta no block in the map holds is reported, never skipped.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "MapBuilder.h"
#include "RunProgram.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

// The signature at 720 made right again, so that only the craft is wrong with the map.
void Sign(std::string& bytes, std::int64_t fileSize) {
  // The signature is the exclusive or of the 32-bit words from 2048 up to the file size; a tail
  // shorter than four bytes is left out. The bytes are indexed unchecked, so `fileSize` must not
  // be larger than the string.
  std::uint32_t signature = 0;
  for (std::int64_t at = 2048; at + 4 <= fileSize; at += 4) {
    std::uint32_t word = 0;
    // Going from the highest byte down reads the word as little-endian: bytes 78 56 34 12 give
    // 0x12345678. The cast to an unsigned byte is needed where char is signed, since 0x9B would
    // otherwise widen to 0xFFFFFF9B and overwrite the upper bits.
    for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at + i)]);
    signature ^= word;
  }
  // Offset 720 lies before the summed range, so storing the signature does not change it. Changes
  // from 2048 on must all be made before this call.
  Set32(bytes, 720, signature);
}

// The raw sample with two structure BSP blocks: index entries scenario, sbsp 1, ltmp 1, sbsp 2, ltmp 2.
MapSpec TwoBsps() {
  MapSpec spec = RawSampleSpec();
  spec.structureBsps = 2;
  return spec;
}

// Makes the value by which a slot names a tag: the index entry is added to a fixed base, so entry
// 3 gives 0xE1740003. The entry must stay below 65536 or it would carry into the upper half.
std::uint32_t DatumOf(std::size_t entry) { return 0xE1740000u + static_cast<std::uint32_t>(entry); }

// Offsets from the start of one element of the list, each the place of a 32-bit tag reference.
// Offsets 0 and 4 of the same element hold its block's offset and size.
constexpr std::int64_t kSbspSlot = 0x14, kLtmpSlot = 0x1C;

}  // namespace

TEST(StructureBspList, ASlotNamingATagOfAnotherClassOrATagNamedTwiceIsReportedAndRefusesEverySave) {
  // Built once for all the cases; each one writes its own copy to a new folder and alters only
  // that.
  const BuiltMap built = BuildMap(TwoBsps());
  const std::size_t sbsp1 = built.scenarioEntry + 1, ltmp1 = sbsp1 + 1;
  const std::int64_t first = built.bsps[0].element, second = built.bsps[1].element;
  // `says` has no full stop because it is sought twice: inside the check's report, and in front of
  // ". The map was not changed." when a save is refused. With both slots swapped, the text
  // expected is the one for the sbsp slot. With the block listed twice, both tags are repeated and
  // the text expected names the sbsp.
  const struct {
    const char* name;
    std::vector<std::pair<std::int64_t, std::uint32_t>> writes;  // offset, value
    std::string says;
  } cases[] = {
      {"the lightmap slot names the sbsp", {{first + kLtmpSlot, DatumOf(sbsp1)}},
       "the scenario's structure BSP block 1 names tag " + std::to_string(sbsp1) + " (scenarios\\multi\\rawsample\\rawsample) as its "
       "ltmp, but it is of class sbsp"},
      {"the sbsp and ltmp swapped", {{first + kSbspSlot, DatumOf(ltmp1)}, {first + kLtmpSlot, DatumOf(sbsp1)}},
       "the scenario's structure BSP block 1 names tag " + std::to_string(ltmp1) + " (scenarios\\multi\\rawsample\\rawsample_lightmap) "
       "as its sbsp, but it is of class ltmp"},
      {"two elements naming one tag", {{second + kSbspSlot, DatumOf(sbsp1)}},
       "the scenario's structure BSP blocks 1 and 2 both name tag " + std::to_string(sbsp1) +
           " (scenarios\\multi\\rawsample\\rawsample): each tag's meta belongs to one block"},
      {"the same block listed twice",
       {{second + 0, static_cast<std::uint32_t>(built.bsps[0].offset)}, {second + 4, built.bsps[0].size},
        {second + kSbspSlot, DatumOf(sbsp1)}, {second + kLtmpSlot, DatumOf(ltmp1)}},
       "the scenario's structure BSP blocks 1 and 2 both name tag " + std::to_string(sbsp1) +
           " (scenarios\\multi\\rawsample\\rawsample): each tag's meta belongs to one block"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "bsps.map");
    std::string bytes = ReadWholeFile(map);
    for (const auto& [at, value] : c.writes) Set32(bytes, at, value);
    Sign(bytes, built.fileSize);
    WriteWholeFile(map, bytes);

    // The check reports its findings on standard output though it exits with 1, while the refused
    // saves below put theirs on standard error.
    const ProgramResult check = Cli({"check", map.string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find(c.says), std::string::npos) << check.out;
    // Three ways to save: internalizing with the default method, with the proper one, and
    // resigning, which moves no raw data but must still refuse.
    for (const std::vector<std::string>& save :
         {std::vector<std::string>{"internalize", map.string(), "--class", "all", "--all"},
          std::vector<std::string>{"internalize", map.string(), "--all", "--method", "proper", "--yes"},
          std::vector<std::string>{"resign", map.string(), "--to", "0x12345678"}}) {
      const ProgramResult r = Cli(save);
      // The third argument is what tells the runs apart in a failure message: "--class", "--all"
      // or "--to".
      EXPECT_EQ(r.status, 1) << save[0] << " " << save[2] << "\n" << r.out;
      EXPECT_NE(r.err.find(c.says + ". The map was not changed."), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("Halo 2 map: The map is damaged"), std::string::npos) << r.err;  // said once
    }
    // The comparison is with the altered bytes, not the map as built. It is wrapped in EXPECT_TRUE
    // because EXPECT_EQ would print both whole files when they differ.
    EXPECT_TRUE(ReadWholeFile(map) == bytes);
  }
}

TEST(StructureBspList, ItsFieldsAreFieldsReadThatNoReferenceMayLieOn) {
  // Element 2's address on the four bytes of the scenario's own decorator cache block's raw offset:
  // a move of that block would write its new offset into the BSP list.
  const BuiltMap built = BuildMap(TwoBsps());
  // Points into `built.rawRefs`, so it holds only while `built` lives unchanged. The entry is
  // compared as well as the path, so that a reference of the same path in another tag is not
  // taken.
  const BuiltRawRef* cache = nullptr;
  for (const BuiltRawRef& r : built.rawRefs) {
    if (r.entry == built.scenarioEntry && r.path == "Decorators/Cache Blocks") cache = &r;
  }
  ASSERT_NE(cache, nullptr);
  const BuiltBsp& second = built.bsps[1];
  TempFolder folder;
  const fs::path map = built.WriteTo(folder.path(), "bsps.map");
  // The block field takes a memory address, not a file offset, which is why metaMagic is added to
  // the place of element 2's address below.
  std::string bytes = ReadWholeFile(map);
  // The cache block's element begins on element 2's address; that address names a block of
  // shared.map (its header's meta addresses follow it), and the size beside it is one a block may have.
  Set32(bytes, cache->blockField + 4, static_cast<std::uint32_t>(second.element + 8 + built.metaMagic));
  // The top bit marks the offset as one into shared.map and the other bits keep the position: a
  // block at 0x1000 gives 0x80001000.
  const std::uint32_t address = 0x80000000u | static_cast<std::uint32_t>(built.rawBlocks[9].position);
  // From here these four bytes have two readers: the BSP list takes them as element 2's address,
  // the cache block as its raw offset, with the 512 after them as its size.
  Set32(bytes, second.element + 8, address);
  Set32(bytes, second.element + 12, 512);
  // The block's header has to agree with the new address, so that the overlap is what remains to
  // be found. With 0x80001000 the two fields become 0x80001010 and 0x80001300.
  Set32(bytes, second.offset + 4, address + 16);
  Set32(bytes, second.offset + 8, address + 0x300);
  Sign(bytes, built.fileSize);
  WriteWholeFile(map, bytes);

  // True when a message names both fields and says that they share bytes. The three parts are
  // sought separately, so their order and the words between them are free.
  auto names = [](const std::string& text) {
    return text.find("Structure BSPs 2 fields") != std::string::npos &&
           text.find("Decorators 1 Cache Blocks 1 raw data fields") != std::string::npos &&
           text.find("lie on the same bytes") != std::string::npos;
  };
  const ProgramResult check = Cli({"check", map.string()});
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(names(check.out)) << check.out;
  // Listing raw references fails on this map too, with its message on standard error.
  const ProgramResult list = Cli({"list", map.string(), "--raw"});
  EXPECT_EQ(list.status, 1);
  EXPECT_TRUE(names(list.err)) << list.err;
  // Both methods are tried, with all classes and with just the class of the overlapping reference,
  // so narrowing the choice does not get past the refusal. One file serves the four runs because
  // each must leave it as it was.
  for (const char* method : {"non-proper", "proper"}) {
    for (const char* classes : {"all", "decorator"}) {
      SCOPED_TRACE(std::string(method) + ", --class " + classes);
      const ProgramResult r = Cli({"internalize", map.string(), "--class", classes, "--all", "--method", method, "--yes"});
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(names(r.err)) << r.err;
      EXPECT_TRUE(ReadWholeFile(map) == bytes);
    }
  }
}

TEST(StructureBspList, AnSbspOrLtmpWhoseMetaNoBlockHoldsIsReportedAndTheMapDoesNotStandAlone) {
  const BuiltMap built = BuildMap(TwoBsps());
  // Two ways to the same state. In the first, both slots of element 2 are set to 0xFFFFFFFF, so
  // they name no tag. In the second the slots still name the tags, but the block's offset is 0, so
  // there is no block to hold their metas. The messages expected are the same for both.
  const struct {
    const char* name;
    std::vector<std::pair<std::int64_t, std::uint32_t>> writes;  // offset, value
  } cases[] = {
      {"no slot names them", {{built.bsps[1].element + kSbspSlot, 0xFFFFFFFF}, {built.bsps[1].element + kLtmpSlot, 0xFFFFFFFF}}},
      {"the block that names them is not in the file", {{built.bsps[1].element + 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "bsps.map");
    std::string bytes = ReadWholeFile(map);
    for (const auto& [at, value] : c.writes) Set32(bytes, at, value);
    Sign(bytes, built.fileSize);
    WriteWholeFile(map, bytes);
    // The second BSP's tag name; its lightmap's name is this with "_lightmap" added, which the
    // expected texts below build on.
    const std::string sbsp = "scenarios\\multi\\rawsample\\rawsample_2";
    // The same sentence is expected from the listing and from the internalizing run at the end, so
    // a change of wording has to reach both.
    const std::string standing = "rawsample does not stand alone: where the raw references of the sbsp tag " + sbsp +
                                 " and the ltmp tag " + sbsp +
                                 "_lightmap lie is not known (no structure BSP block in the map holds their metas).";

    const ProgramResult check = Cli({"check", map.string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("(sbsp " + sbsp + "): it holds no meta of its own, and no structure BSP block in the map holds it"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("(ltmp " + sbsp + "_lightmap): it holds no meta of its own"), std::string::npos) << check.out;

    // Unlike the overlap in the test above, this does not stop the listing: it succeeds and says
    // which references are not known.
    const ProgramResult list = Cli({"list", map.string(), "--raw"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("  bsp  " + sbsp + "  raw references not known: no meta of its own, and no structure BSP block in the "
                            "map holds it\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find(standing + "\n"), std::string::npos) << list.out;
    const ProgramResult json = Cli({"list", map.string(), "--raw", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json listing = nlohmann::json::parse(json.out);
    // This has to be an ASSERT: `listing` is const, and reading a missing key of a const object
    // with [] is undefined in nlohmann::json.
    ASSERT_TRUE(listing.contains("bspTagsWithoutMeta")) << json.out;
    // One entry for the sbsp and one for its ltmp, with the sbsp first.
    EXPECT_EQ(listing["bspTagsWithoutMeta"].size(), 2u);
    EXPECT_EQ(listing["bspTagsWithoutMeta"][0]["tag"], sbsp);
    EXPECT_FALSE(listing["standsAloneButSounds"]);

    // The proper method must refuse while the place of some metas is unknown. It runs before the
    // default method below, which succeeds and saves, so that the file can still be compared with
    // `bytes`.
    const ProgramResult proper = Cli({"internalize", map.string(), "--class", "all", "--all", "--method", "proper", "--yes"});
    EXPECT_EQ(proper.status, 1);
    EXPECT_NE(proper.err.find("and where the sbsp tag " + sbsp + " and the ltmp tag " + sbsp +
                              "_lightmap keep their metas is not known: no structure BSP block in the map holds them."),
              std::string::npos)
        << proper.err;
    EXPECT_TRUE(ReadWholeFile(map) == bytes);
    // The default method goes through on the same map, but it has to say that the result still
    // depends on other maps.
    const ProgramResult appended = Cli({"internalize", map.string(), "--class", "all", "--all"});
    ASSERT_EQ(appended.status, 0) << appended.err;
    EXPECT_NE(appended.out.find(standing + "\n"), std::string::npos) << appended.out;
    // The sentence expected above reads "does not stand alone", without the "s", so this search
    // does not hit it and would catch only a claim of success.
    EXPECT_EQ(appended.out.find("stands alone"), std::string::npos) << appended.out;
  }
}
