// The raw data of every class on the command line: `list --raw`, `internalize --class` with both
// methods (blocks referenced twice copied once, BSP blocks behind the index moved with the
// scenario's offsets), `check` following every class, crafted references refused with the map
// unchanged; on Xbox maps and PC maps (their BSP metas read either way).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CliRun.h"
#include "MapBuilder.h"
#include "PictureMaker.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "pictures/PictureFiles.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

nlohmann::json RawJson(const fs::path& map) {
  const ProgramResult r = Cli({"list", map.string(), "--raw", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  return nlohmann::json::parse(r.out);
}

std::int64_t Align512(std::int64_t n) { return (n + 511) / 512 * 512; }

const char* const kLocations[] = {"internal", "mainmenu.map", "shared.map", "single_player_shared.map"};

// What the builder put in shared maps for every class but sounds: each block once by its raw
// offset (a bitmap chunk's too), with its size; and the sounds' chunks, once each.
struct Expected {
  std::map<std::uint32_t, std::int64_t> blocks;  // shared only
  std::set<std::uint32_t> sounds;
  std::size_t references = 0;
};

Expected ExpectedOf(const BuiltMap& built) {
  Expected e;
  for (const BuiltChunk& c : built.chunks) {
    ++e.references;
    if (c.home != RawHome::Internal) e.blocks[c.rawOffset] = c.rawSize;
  }
  for (const BuiltRawRef& r : built.rawRefs) {
    ++e.references;
    const BuiltRawBlock& b = built.rawBlocks[r.block];
    if (b.home == RawHome::Internal) continue;
    if (r.path == "Permutation Chunks") {
      e.sounds.insert(b.rawOffset);
    } else {
      e.blocks[b.rawOffset] = static_cast<std::int64_t>(b.bytes.size());
    }
  }
  return e;
}

// The bytes of a reference's raw data where the listing says it now lies in the map.
std::string DataAt(const std::string& map, const nlohmann::json& reference) {
  return map.substr(reference["position"].get<std::size_t>(), reference["size"].get<std::size_t>());
}

std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string Hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

}  // namespace

TEST(ListRaw, EveryReferenceByClassAndTagAndWhatEachSharedMapIsStillReadFor) {
  const struct {
    const char* what;
    MapSpec spec;
    std::map<std::string, std::size_t> classes;
    std::vector<std::string> lines;
  } maps[] = {
      {"Xbox", RawSampleSpec(),
       {{"bitmap", 10}, {"model", 5}, {"particle-model", 1}, {"decorator", 2}, {"weather", 1}, {"sound-extra", 1}, {"sound", 3},
        {"animation", 2}, {"bsp", 4}, {"lightmap", 3}},
       {"rawsample: an Xbox map, 32 raw references", "  sound  sound\\sound_gestalt  Permutation Chunks 2  mainmenu.map  raw offset ",
        "  lightmap  scenarios\\multi\\rawsample\\rawsample_lightmap  Lightmap Groups 2 Geometry Buckets 1  single_player_shared.map",
        "sounds: permutation chunks 1 in mainmenu.map, 1 in shared.map (listed, not moved)\n",
        "rawsample does not stand alone: it reads raw data from a shared map.\n"}},
      // A decorator set's three cache blocks besides the DECR's and the scenario's; no animation's.
      {"PC", PcRawSampleSpec(),
       {{"bitmap", 10}, {"model", 5}, {"particle-model", 1}, {"decorator", 5}, {"weather", 1}, {"sound-extra", 1}, {"sound", 3},
        {"bsp", 4}, {"lightmap", 3}},
       {"pcrawsample: a PC map, 33 raw references",
        "  decorator  scenery\\decorators\\flowers  Decorators 1 Cache Blocks 2  mainmenu.map  raw offset ",
        "  bsp  scenarios\\multi\\pcrawsample\\pcrawsample  Decorators 2 Cache Blocks 1  shared.map",
        "pcrawsample does not stand alone: it reads raw data from a shared map.\n"}},
  };
  for (const auto& m : maps) {
    SCOPED_TRACE(m.what);
    const BuiltMap built = BuildMap(m.spec);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "raw.map");
    const Expected expected = ExpectedOf(built);

    const nlohmann::json listing = RawJson(map);

    ASSERT_EQ(listing["references"].size(), expected.references);
    std::map<std::string, std::size_t> byClass;
    for (const auto& r : listing["references"]) ++byClass[r["class"].get<std::string>()];
    EXPECT_EQ(byClass, m.classes);
    // A block referenced twice (a model's sections, the animation groups) is counted once.
    for (int location = 1; location < 4; ++location) {
      SCOPED_TRACE(kLocations[location]);
      std::int64_t blocks = 0, bytes = 0, sounds = 0;
      for (const auto& [rawOffset, size] : expected.blocks) {
        if (static_cast<int>(rawOffset >> 30) == location) ++blocks, bytes += size;
      }
      for (const std::uint32_t rawOffset : expected.sounds) sounds += static_cast<int>(rawOffset >> 30) == location;
      const auto& shared = listing["shared"][kLocations[location]];
      EXPECT_EQ(shared["blocks"], blocks);
      EXPECT_EQ(shared["bytes"], bytes);
      EXPECT_EQ(shared["soundChunks"], sounds);
    }
    EXPECT_FALSE(listing["standsAloneButSounds"]);
    for (const auto& r : listing["references"]) {
      if (r["class"] == "sound") {
        EXPECT_TRUE(r["size"].is_null());
      }
    }

    const ProgramResult text = Cli({"list", map.string(), "--raw"});
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::string> lines = m.lines;
    const BuiltRawBlock& sections = built.rawBlocks[0];
    lines.push_back("  model  objects\\weapons\\rifle\\rifle  Sections 2  shared.map  raw offset " + Hex8(sections.rawOffset) +
                    "  size " + std::to_string(sections.bytes.size()) + "\n");
    lines.push_back("reads from shared.map: " + std::to_string(listing["shared"]["shared.map"]["blocks"].get<int>()) + " raw blocks, " +
                    std::to_string(listing["shared"]["shared.map"]["bytes"].get<std::int64_t>()) + " bytes\n");
    for (const std::string& line : lines) EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
  }
}

TEST(InternalizeClasses, EveryClassEitherMethodCopiesEachBlockOnceAndLeavesOnlySoundsInSharedMaps) {
  MapSpec ownMetas = PcRawSampleSpec();
  ownMetas.bspMetasInIndex = true;
  const struct {
    const char* what;
    MapSpec spec;
    std::string twice;  // a block two references read, as the completion message names it
  } maps[] = {
      {"Xbox", RawSampleSpec(), "objects\\characters\\masterchief\\fp Animation Tag Resource Groups 1"},
      {"PC, BSP metas in the scenario's block", PcRawSampleSpec(), "scenery\\decorators\\flowers Decorator Decorators 1 Cache Blocks 1"},
      {"PC, BSP metas of their own", ownMetas, "scenery\\decorators\\flowers Decorator Decorators 1 Cache Blocks 1"},
  };
  for (const auto& m : maps) {
    for (const bool proper : {false, true}) {
      SCOPED_TRACE(std::string(m.what) + (proper ? ", proper" : ", non-proper"));
      const BuiltMap built = BuildMap(m.spec);
      TempFolder folder;
      const fs::path map = built.WriteTo(folder.path(), "raw.map");
      const Expected expected = ExpectedOf(built);
      const std::string& name = m.spec.mapName;
      std::vector<std::string> args{"internalize", map.string(), "--class", "all", "--all", "--resign"};
      if (proper) args.insert(args.end(), {"--method", "proper", "--yes"});

      const ProgramResult r = Cli(args);

      ASSERT_EQ(r.status, 0) << r.err;
      std::size_t done = 0;
      for (std::size_t at = r.out.find("Done 0x"); at != std::string::npos; at = r.out.find("Done 0x", at + 1)) ++done;
      EXPECT_EQ(done, expected.blocks.size()) << r.out;
      EXPECT_NE(r.out.find("For The Raw Data Of " + m.twice + " And 1 More Reference Using The " +
                           std::string(proper ? "Proper" : "Non Proper") + " Method!!!\n"),
                std::string::npos)
          << r.out;
      // A field that begins with the class's title names it once: "Lightmap Groups", not "Lightmap Lightmap Groups".
      EXPECT_NE(r.out.find("_lightmap Lightmap Groups 1 Geometry Buckets 1 And 1 More Reference Using"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("Lightmap Lightmap"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("Sounds' permutation chunks are not moved: 2 are still read from shared maps (1 from mainmenu.map, 1 "
                           "from shared.map).\n" + name + " stands alone but for its sounds, which are not moved.\n"),
                std::string::npos)
          << r.out;
      std::int64_t added = 0;
      for (const auto& [rawOffset, size] : expected.blocks) added += Align512(size);
      const std::string after = ReadWholeFile(map);
      EXPECT_EQ(static_cast<std::int64_t>(after.size()), built.fileSize + added);

      const nlohmann::json listing = RawJson(map);
      EXPECT_TRUE(listing["standsAloneButSounds"]);
      EXPECT_FALSE(listing["standsAlone"]);
      for (const auto& ref : listing["references"]) {
        if (ref["class"] == "sound") {
          EXPECT_NE(ref["location"], "internal");
          continue;
        }
        EXPECT_EQ(ref["location"], "internal") << ref.dump();
      }
      // Each reference reads the bytes it read from its shared map, in the builder's order; the
      // block two of them read (12) was copied once.
      std::size_t compared = 0;
      std::size_t nonBitmap = 0;
      std::set<std::int64_t> block12;
      for (const auto& ref : listing["references"]) {
        if (ref["class"] == "bitmap") continue;
        const BuiltRawRef& wrote = built.rawRefs[nonBitmap++];
        if (ref["class"] == "sound") continue;
        EXPECT_TRUE(DataAt(after, ref) == Bytes(built.rawBlocks[wrote.block].bytes)) << ref.dump();
        if (wrote.block == 12) block12.insert(ref["position"].get<std::int64_t>());
        ++compared;
      }
      EXPECT_EQ(compared, built.rawRefs.size() - 3);
      EXPECT_EQ(block12.size(), 1u);
      // A PC animation graph's data, inside its meta, is not touched (but moved with the metas).
      const std::int64_t moved = proper ? added : 0;
      for (std::size_t t = 0; t < m.spec.tags.size(); ++t) {
        if (!m.spec.pc || m.spec.tags[t].tagClass != "jmad") continue;
        const auto meta = static_cast<std::size_t>(built.metaOffsets[t]);
        EXPECT_TRUE(after.substr(meta + static_cast<std::size_t>(moved), 0x100) == Bytes({built.map.begin() + meta, built.map.begin() + meta + 0x100}))
            << m.spec.tags[t].name;
      }
      const ProgramResult check = Cli({"check", map.string()});
      EXPECT_EQ(check.status, 0) << check.out;
      const ProgramResult again = Cli(args);
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(again.out.rfind("The raw data of bitmap, model, bsp, lightmap, particle-model, decorator, weather, sound-extra and "
                                "animation of " + name + " is already internal: there is nothing to internalize.\n",
                                0),
                0u)
          << again.out;
      EXPECT_TRUE(ReadWholeFile(map) == after);
    }
  }
}

TEST(InternalizeClasses, TheProperMethodMovesABspBlockBehindTheIndexAndSetsTheScenariosOffsetOfIt) {
  for (MapSpec spec : {RawSampleSpec(), PcRawSampleSpec()}) {
    SCOPED_TRACE(spec.pc ? "PC" : "Xbox");
    spec.bspBehindIndex = true;
    const BuiltMap built = BuildMap(spec);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "raw.map");
    const std::string before = ReadWholeFile(map);
    const BuiltBsp& bsp = built.bsps.back();
    ASSERT_GT(bsp.offset, built.indexOffset);

    const ProgramResult r =
        Cli({"internalize", map.string(), "--class", "all", "--all", "--method", "proper", "--yes", "--resign"});

    ASSERT_EQ(r.status, 0) << r.err;
    const std::string after = ReadWholeFile(map);
    const std::int64_t inserted = static_cast<std::int64_t>(after.size() - before.size());
    ASSERT_GT(inserted, 0);
    // The scenario's meta moved up with the index, and its element gives the block's new offset,
    // where the block's header and its metas' fixed fields are.
    const std::int64_t element = bsp.element + inserted;
    EXPECT_EQ(U32(after, element), bsp.offset + inserted);
    EXPECT_EQ(U32(after, element + 4), bsp.size);
    EXPECT_TRUE(after.substr(static_cast<std::size_t>(bsp.offset + inserted), 16) ==
                before.substr(static_cast<std::size_t>(bsp.offset), 16));
    const ProgramResult check = Cli({"check", map.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    // The BSP's and the lightmap's references, read through the moved block, point at their data.
    const nlohmann::json listing = RawJson(map);
    std::size_t read = 0, nonBitmap = 0;
    for (const auto& ref : listing["references"]) {
      if (ref["class"] == "bitmap") continue;
      const BuiltRawRef& wrote = built.rawRefs[nonBitmap++];
      if (ref["class"] != "bsp" && ref["class"] != "lightmap") continue;
      EXPECT_EQ(ref["location"], "internal");
      EXPECT_TRUE(DataAt(after, ref) == Bytes(built.rawBlocks[wrote.block].bytes)) << ref.dump();
      ++read;
    }
    EXPECT_EQ(read, 7u);
  }
}

TEST(InternalizeClasses, TheClassesNamedOrOneTagsAndADryRunWritesNothing) {
  const BuiltMap built = BuildMap(RawSampleSpec());
  const struct {
    std::vector<std::string> args;
    std::set<std::string> moved;  // "class tag field" of every reference that comes into the map
    std::string out;              // in the output
  } cases[] = {
      {{"--class", "animation,model", "--all"},
       {"animation objects\\characters\\masterchief\\fp Tag Resource Groups 1", "animation objects\\characters\\elite\\elite Tag Resource Groups 1",
        "model objects\\weapons\\rifle\\rifle Sections 1", "model objects\\weapons\\rifle\\rifle Sections 2",
        "model objects\\weapons\\rifle\\rifle PRT Info 1", "model objects\\vehicles\\hog\\hog Sections 1"},
       "Model Sections 1 And 2 More References"},
      // The hog shares its section's block with the rifle: only the hog's reference is repointed.
      {{"--class", "model", "--tag", "objects\\vehicles\\hog\\hog"}, {"model objects\\vehicles\\hog\\hog Sections 1"},
       "For The Raw Data Of objects\\vehicles\\hog\\hog Model Sections 1 Using The Non Proper Method!!!\n"},
      {{"--class", "sound-extra", "--all"}, {"sound-extra sound\\sound_gestalt Extra Info 1"},
       "Sounds' permutation chunks are not moved: 2 are still read"},
      {{"--class", "bitmap", "--tag", "ui\\hud\\crosshair"}, {"bitmap ui\\hud\\crosshair Reflexive Number 1"},
       "For The Raw Data Of ui\\hud\\crosshair Reflexive Number 1 Using"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "raw.map");
    const nlohmann::json before = RawJson(map);
    std::vector<std::string> args{"internalize", map.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> dry = args;
    dry.push_back("--dry-run");
    const ProgramResult tried = Cli(dry);
    EXPECT_EQ(tried.status, 0) << tried.err;
    EXPECT_NE(tried.out.find("Would add 0x"), std::string::npos) << tried.out;
    EXPECT_TRUE(ReadWholeFile(map) == Bytes(std::vector<std::uint8_t>(built.map.begin(), built.map.end())));

    const ProgramResult r = Cli(args);

    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    const nlohmann::json after = RawJson(map);
    ASSERT_EQ(after["references"].size(), before["references"].size());
    for (std::size_t i = 0; i < after["references"].size(); ++i) {
      const auto& was = before["references"][i];
      const auto& is = after["references"][i];
      const std::string name = was["class"].get<std::string>() + " " + was["tag"].get<std::string>() + " " + was["field"].get<std::string>();
      const bool moves = c.moved.count(name) != 0;
      EXPECT_EQ(is["location"] == "internal", moves || was["location"] == "internal") << name;
      if (!moves) {
        EXPECT_EQ(is["rawOffset"], was["rawOffset"]) << name;
      }
    }
  }
}

TEST(InternalizeClasses, RefusalsSayWhatIsWrongAndLeaveTheMapAsItWas) {
  const BuiltMap built = BuildMap(RawSampleSpec());
  const BuiltRawRef& sections = built.rawRefs.front();  // the rifle's first section
  ByteImage crafted = BuildMap(RawSampleSpec()).map;
  Write32(crafted, sections.blockField + 4, 0x7FFFFFF0);
  const struct {
    const char* what;
    bool crafted;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"a block address outside the metas", true, {"--class", "all", "--all"},
       "the mode tag objects\\weapons\\rifle\\rifle: its block Sections (2 elements of 0x5C bytes at "},
      {"no such tag", false, {"--class", "model", "--tag", "objects\\nothing"},
       "has no tag named \"objects\\nothing\" that holds raw data of the class model."},
      {"a missing shared map", false, {"--class", "bsp", "--all", "--shared-dir", "elsewhere"},
       "Could not internalize the raw data of the bsp scenarios\\multi\\rawsample\\rawsample, Clusters 1: "},
      {"an unconfirmed proper method", false, {"--class", "model", "--all", "--method", "proper"}, "The proper method was not confirmed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "raw.map");
    if (c.crafted) WriteWholeFile(map, Bytes(std::vector<std::uint8_t>(crafted.begin(), crafted.end())));
    const std::string before = ReadWholeFile(map);
    std::vector<std::string> args{"internalize", map.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (std::string& a : args) {
      if (a == "elsewhere") a = (folder / "elsewhere").string();
    }

    const ProgramResult r = Cli(args);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The map was not changed."), std::string::npos) << r.err;
    EXPECT_TRUE(ReadWholeFile(map) == before);
    if (c.crafted) {
      const ProgramResult list = Cli({"list", map.string(), "--raw"});
      EXPECT_EQ(list.status, 1);
      EXPECT_NE(list.err.find(c.message), std::string::npos) << list.err;
      const ProgramResult check = Cli({"check", map.string()});
      EXPECT_EQ(check.status, 1);
      EXPECT_NE(check.out.find("references: The map is damaged or is not a Halo 2 map: " + c.message.substr(0, 40)), std::string::npos)
          << check.out;
    }
  }
  for (const char* wrong : {"sound", "models", "all,sound"}) {
    const ProgramResult usage = Cli({"internalize", "raw.map", "--class", wrong, "--all"});
    EXPECT_EQ(usage.status, 2) << wrong;
  }
}

TEST(InternalizeClasses, RawDataAppendedBehindTheIndexMovesWithItAndItsReferenceFollows) {
  const BuiltMap built = BuildMap(RawSampleSpec());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--class", "bsp", "--all"},
                                               std::vector<std::string>{"--all"},
                                               std::vector<std::string>{"--bitmap", "ui\\hud\\crosshair", "--chunk", "1"}}) {
    SCOPED_TRACE(args.front());
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "raw.map");
    ASSERT_EQ(Cli({"internalize", map.string(), "--class", "model", "--tag", "objects\\vehicles\\hog\\hog"}).status, 0);
    std::vector<std::string> command{"internalize", map.string(), "--method", "proper", "--yes", "--resign"};
    command.insert(command.end(), args.begin(), args.end());

    const ProgramResult r = Cli(command);

    ASSERT_EQ(r.status, 0) << r.err;
    const ProgramResult check = Cli({"check", map.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    // The hog's model data, appended behind the index, moved up with it: its references read it there.
    const std::string after = ReadWholeFile(map);
    const nlohmann::json listing = RawJson(map);
    std::size_t hog = 0, nonBitmap = 0;
    for (const auto& ref : listing["references"]) {
      if (ref["class"] == "bitmap") continue;
      const BuiltRawRef& wrote = built.rawRefs[nonBitmap++];
      if (ref["tag"] != "objects\\vehicles\\hog\\hog" || ref["field"] != "Sections 1") continue;
      EXPECT_EQ(ref["location"], "internal");
      EXPECT_GT(ref["position"].get<std::int64_t>(), built.fileSize) << ref.dump();
      EXPECT_TRUE(DataAt(after, ref) == Bytes(built.rawBlocks[wrote.block].bytes)) << ref.dump();
      ++hog;
    }
    EXPECT_EQ(hog, 1u);
  }
}

TEST(InternalizeClasses, AnImportNeverWritesOverAnotherClasssRawDataInPlace) {
  const struct {
    MapSpec spec;
    TagSpec owner;
    std::string path, field;
    std::uint32_t ahead;  // bytes the picture's old data begins in front of the owner's
  } maps[] = {
      {RawSampleSpec(), OtherTag("weather\\snow", "weat"), "Particle System", "weather weather\\snow, Particle System 1", 0},
      {PcRawSampleSpec(), OtherTag("scenery\\decorators\\snow", "dc*s"), "Decorators/Cache Blocks",
       "decorator scenery\\decorators\\snow, Decorators 1 Cache Blocks 1", 0},
      // A sound's bytes, of a length no reference gives, from its offset on: lying inside the
      // picture's old range, they are not written over.
      {RawSampleSpec(), OtherTag("sound\\snow", "ugh!"), "Permutation Chunks",
       "sound sound\\snow, Permutation Chunks 1, whose length is not known", 128},
  };
  for (const auto& m : maps) {
    SCOPED_TRACE(m.field);
    MapSpec spec = m.spec;
    spec.rawBlocks.push_back({RawHome::Internal, 1024});
    TagSpec owner = m.owner;
    owner.raw = {{m.path, spec.rawBlocks.size() - 1}};
    spec.tags.push_back(owner);
    spec.tags.push_back(Bitmap("victim", {Chunk(RawHome::Internal, MakePicture(11, 8, 8))}));
    const BuiltMap base = BuildMap(spec);
    const BuiltRawBlock& owned = base.rawBlocks.back();
    spec.tags.back().chunks[0].rawOffset = static_cast<std::uint32_t>(owned.position - m.ahead);
    const BuiltMap built = BuildMap(spec);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "raw.map");
    const KnownPicture picture = TestPicture(8, 8, 42);
    const std::vector<std::uint8_t> png = EncodePng(picture.rgba, 8, 8);
    WriteWholeFile(folder / "new.png", Bytes(png));

    const ProgramResult r = Cli({"import", map.string(), "--bitmap", "victim", (folder / "new.png").string()});

    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(not over its old data at " + Hex(owned.position - m.ahead) + ": it overlaps the raw data of " + m.field),
              std::string::npos)
        << r.out;
    const std::string after = ReadWholeFile(map);
    EXPECT_TRUE(after.substr(static_cast<std::size_t>(owned.position), owned.bytes.size()) == Bytes(owned.bytes));
  }
}

TEST(InternalizeClasses, OnAPcMapCraftedReferencesAndTablesBehindTheIndexAreRefusedWithTheMapAsItWas) {
  MapSpec behind = PcRawSampleSpec();
  behind.pcTablesBehindIndex = true;
  const BuiltMap tablesBehind = BuildMap(behind), sample = BuildMap(PcRawSampleSpec());
  ByteImage crafted = sample.map;
  const auto flowers = std::find_if(sample.rawRefs.begin(), sample.rawRefs.end(),
                                    [](const BuiltRawRef& r) { return r.path == "Decorators/Cache Blocks"; });
  Write32(crafted, flowers->blockField + 4, 0x7FFFFFF0);
  const std::string field = "the dc*s tag scenery\\decorators\\flowers: its block Decorators 1 Cache Blocks (2 elements of 0x34 bytes at ";
  const struct {
    const char* what;
    const ByteImage& map;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"a decorator set's cache blocks outside its meta", crafted, {"--class", "all", "--all"}, field},
      {"the locale globals behind the index", tablesBehind.map, {"--class", "all", "--all", "--method", "proper", "--yes"},
       "The proper method would move the locale globals at " + Hex(tablesBehind.pcTables[0]) + ", which lie behind the tag index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const fs::path map = sample.WriteTo(folder.path(), "pc.map");
    WriteWholeFile(map, Bytes(std::vector<std::uint8_t>(c.map.begin(), c.map.end())));
    std::vector<std::string> args{"internalize", map.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());

    const ProgramResult r = Cli(args);

    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The map was not changed."), std::string::npos) << r.err;
    EXPECT_TRUE(ReadWholeFile(map) == Bytes(std::vector<std::uint8_t>(c.map.begin(), c.map.end())));
  }
  TempFolder folder;
  const fs::path map = sample.WriteTo(folder.path(), "pc.map");
  WriteWholeFile(map, Bytes(std::vector<std::uint8_t>(crafted.begin(), crafted.end())));
  const ProgramResult list = Cli({"list", map.string(), "--raw"});
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.err.find(field), std::string::npos) << list.err;
  const ProgramResult check = Cli({"check", map.string()});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("references: The map is damaged or is not a Halo 2 map: " + field), std::string::npos) << check.out;
  // A PC animation graph's data lies in its meta: there is nothing of it to move.
  const fs::path intact = sample.WriteTo(folder.path() / "intact", "pc.map");
  const ProgramResult animations = Cli({"internalize", intact.string(), "--class", "animation", "--all"});
  EXPECT_EQ(animations.status, 0) << animations.err;
  EXPECT_EQ(animations.out, "The raw data of animation of pcrawsample is already internal: there is nothing to internalize.\n");
}

TEST(InternalizeClasses, BitmapsAloneAreInternalizedAsTheBitmapsBatchDoesIt) {
  for (const char* method : {"non-proper", "proper"}) {
    SCOPED_TRACE(method);
    TempFolder folder;
    const BuiltMap built = BuildMap(SampleSpec());
    const fs::path batch = built.WriteTo(folder / "batch", "sample.map");
    const fs::path classes = built.WriteTo(folder / "classes", "sample.map");

    const ProgramResult a = Cli({"internalize", batch.string(), "--all", "--method", method, "--yes"});
    const ProgramResult b = Cli({"internalize", classes.string(), "--class", "bitmap", "--all", "--method", method, "--yes"});

    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(b.out, a.out);
    EXPECT_TRUE(ReadWholeFile(classes) == ReadWholeFile(batch));
  }
}
