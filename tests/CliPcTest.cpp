// The command line on Halo 2 for Windows Vista (PC) maps, built from the public layouts: every verb
// reads and changes them as their layout says, and signing to a value of the user's choosing, on
// both kinds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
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

constexpr const char* kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";

// Every file below `folder`, by its path inside it, with its bytes.
std::vector<std::pair<std::string, std::string>> FilesIn(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) files.emplace_back(fs::relative(e.path(), folder).string(), ReadWholeFile(e.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(PcMaps, EveryVerbReadsAndChangesAPcMapAsItsLayoutSays) {
  TempFolder xbox, pc;
  const fs::path xboxMap = BuildMap(SampleSpec()).WriteTo(xbox.path(), "sample.map");
  const BuiltMap built = BuildMap(PcSampleSpec());
  const fs::path map = built.WriteTo(pc.path(), "pcsample.map");

  const ProgramResult text = Cli({"list", map.string()});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.rfind("pcsample: a PC map, 5 bitmaps", 0), 0u) << text.out;
  EXPECT_EQ(text.out.find("placeholder"), std::string::npos) << text.out;  // shared.map's, not this map's
  const auto json = nlohmann::json::parse(Cli({"list", map.string(), "--json"}).out);
  EXPECT_EQ(json["kind"], "PC");
  EXPECT_EQ(json["bitmaps"].size(), 5u);
  const ProgramResult sound = Cli({"check", map.string()});
  EXPECT_EQ(sound.status, 0) << sound.out;

  // Inflated, its cube's faces put in the Xbox's order: the very pictures of the Xbox sample.
  ASSERT_EQ(Cli({"extract", xboxMap.string(), "--all", "--output-dir", (xbox / "pictures").string()}).status, 0);
  const ProgramResult extracted = Cli({"extract", map.string(), "--all", "--output-dir", (pc / "pictures").string()});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_TRUE(FilesIn(pc / "pictures") == FilesIn(xbox / "pictures"));

  // Imported unchanged, nothing is written; an edited picture is deflated into the map.
  const std::string before = ReadWholeFile(map);
  const ProgramResult unchanged = Cli({"import", map.string(), "--all", "--input-dir", (pc / "pictures").string()});
  ASSERT_EQ(unchanged.status, 0) << unchanged.err;
  EXPECT_EQ(unchanged.out.find("Imported"), std::string::npos) << unchanged.out;
  EXPECT_TRUE(ReadWholeFile(map) == before);
  const KnownPicture edit = TestPicture(128, 128, 99);
  const auto png = EncodePng(edit.rgba, 128, 128);
  WriteWholeFile(pc / "edit.png", std::string(png.begin(), png.end()));
  const ProgramResult imported = Cli({"import", map.string(), "--bitmap", kRifle, "--chunk", "1", (pc / "edit.png").string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(Cli({"check", map.string()}).status, 0);
  ASSERT_EQ(Cli({"extract", map.string(), "--bitmap", kRifle, "--chunk", "1", "--output", (pc / "back.png").string()}).status, 0);
  EXPECT_TRUE(ReadWholeFile(pc / "back.png") == ReadWholeFile(pc / "edit.png"));

  // Internalized, a chunk's stream is copied unchanged.
  const BuiltChunk& sky = built.Chunk(4, 1);  // in single_player_shared.map
  const ProgramResult internalized = Cli({"internalize", map.string(), "--all", "--resign"});
  ASSERT_EQ(internalized.status, 0) << internalized.err;
  const std::string after = ReadWholeFile(map);
  const std::uint32_t at = U32(after, sky.offset + 28);
  EXPECT_EQ(at >> 30, 0u);
  EXPECT_TRUE(after.substr(at, sky.rawSize) == std::string(sky.stored.begin(), sky.stored.end()));
  EXPECT_EQ(Cli({"check", map.string()}).status, 0);
  EXPECT_EQ(Cli({"resign", map.string(), "--check"}).status, 0);

  // Signed at 752: the name table's offset at 720 stays.
  std::string unsigned_ = ReadWholeFile(map);
  unsigned_[752] = static_cast<char>(unsigned_[752] ^ 0x5A);
  WriteWholeFile(map, unsigned_);
  ASSERT_EQ(Cli({"resign", map.string()}).status, 0);
  const std::string resigned = ReadWholeFile(map);
  EXPECT_EQ(U32(resigned, 720), static_cast<std::uint32_t>(built.namesOffset));
  EXPECT_EQ(resigned.substr(0, 752), unsigned_.substr(0, 752));
  EXPECT_EQ(Cli({"check", map.string()}).status, 0);
}

TEST(MapKinds, TheBuildStringTellsTheKindAndCheckSaysWhatTheOtherSignsSayAgainstIt) {
  struct Case {
    const char* what;
    bool pc;
    std::int64_t at;
    std::uint32_t value;
    const char* said;
  };
  const Case cases[] = {
      {"a PC map without 0xFFFFFFFF at 0x24", true, 0x24, 0,
       "kind: its PC build string at 0x12C makes it a PC map, but its word at 0x24 is 0x00000000, not the 0xFFFFFFFF that "
       "one source gives PC maps"},
      {"a PC map with another word at 0x24", true, 0x24, 0x12345678, "its word at 0x24 is 0x12345678, not the 0xFFFFFFFF"},
      {"an Xbox map with 0xFFFFFFFF at 0x24", false, 0x24, 0xFFFFFFFFu,
       "kind: it has no PC build string at 0x12C, so it is read as an Xbox map, but its word at 0x24 is 0xFFFFFFFF, which "
       "one source gives PC maps"},
      {"an Xbox map with a word at 0x2F0", false, 0x2F0, 0x0BADF00D,
       "kind: it has no PC build string at 0x12C, so it is read as an Xbox map, but its word at 0x2F0 is 0x0BADF00D, which "
       "one source takes for the sign of a PC map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltMap built = BuildMap(c.pc ? PcSampleSpec() : SampleSpec());
    Write32(built.map, c.at, c.value);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "kind.map");

    const ProgramResult listed = Cli({"list", map.string()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find(c.pc ? ": a PC map, " : ": an Xbox map, "), std::string::npos) << listed.out;
    const ProgramResult checked = Cli({"check", map.string()});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.out.find(c.said), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("has 1 problem."), std::string::npos) << checked.out;
    // No reason to refuse: every verb reads and changes it as its build string says.
    const ProgramResult internalized = Cli({"internalize", map.string(), "--all", "--resign"});
    ASSERT_EQ(internalized.status, 0) << internalized.err;
    const ProgramResult after = Cli({"check", map.string()});
    EXPECT_NE(after.out.find("has 1 problem."), std::string::npos) << after.out;
  }
  // An unsigned PC map's word at 0x2F0 is 0: said beside its signature.
  MapSpec unsignedPc = PcSampleSpec();
  unsignedPc.sign = false;
  TempFolder folder;
  const fs::path map = BuildMap(unsignedPc).WriteTo(folder.path(), "unsigned.map");
  const ProgramResult checked = Cli({"check", map.string()});
  EXPECT_NE(checked.out.find("kind: its PC build string at 0x12C makes it a PC map, but its word at 0x2F0 is 0x00000000, where "
                             "one source takes a non-zero word (the signature) for the sign of a PC map"),
            std::string::npos)
      << checked.out;
  EXPECT_EQ(Cli({"resign", map.string()}).status, 0);
  EXPECT_EQ(Cli({"check", map.string()}).status, 0);
}

TEST(PcMaps, TheProperMethodMovesNothingTheHeaderPointsAtAndRefusesWhereItWould) {
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "tables behind the index" : "tables in front of the index");
    MapSpec spec = PcSampleSpec();
    spec.pcTablesBehindIndex = behind;
    const BuiltMap built = BuildMap(spec);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "pcsample.map");
    const std::string before = ReadWholeFile(map);
    const ProgramResult r = Cli({"internalize", map.string(), "--all", "--method", "proper", "--yes", "--resign"});
    if (!behind) {
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string after = ReadWholeFile(map);
      // The meta address base is an address: it stays while the index moves up.
      EXPECT_EQ(U32(after, 0x20), U32(before, 0x20));
      EXPECT_GT(U32(after, 16), U32(before, 16));
      EXPECT_EQ(Cli({"check", map.string()}).status, 0);
      continue;
    }
    EXPECT_EQ(r.status, 1);
    char at[16];
    std::snprintf(at, sizeof at, "0x%08llX", static_cast<unsigned long long>(built.pcTables[0]));
    EXPECT_NE(r.err.find(std::string("The proper method would move the locale globals at ") + at + ", which lie behind the tag index"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(ReadWholeFile(map) == before);
    EXPECT_EQ(Cli({"internalize", map.string(), "--all"}).status, 0);
  }
}

TEST(PcMaps, ASharedMapOfTheOtherKindIsRefusedByName) {
  TempFolder xbox, pc;
  const fs::path xboxMap = BuildMap(SampleSpec()).WriteTo(xbox.path(), "sample.map");
  const fs::path pcMap = BuildMap(PcSampleSpec()).WriteTo(pc.path(), "pcsample.map");
  const struct {
    fs::path map;
    fs::path shared;
    const char* says;
  } cases[] = {{pcMap, xbox / "shared.map", "is an Xbox map, and the map is a PC one: it is not shared.map"},
               {xboxMap, pc / "shared.map", "is a PC map, and the map is an Xbox one: it is not shared.map"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const std::string before = ReadWholeFile(c.map);
    const ProgramResult r = Cli({"internalize", c.map.string(), "--bitmap", kRifle, "--chunk", "1", "--shared", c.shared.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(ReadWholeFile(c.map) == before);
  }
}

TEST(PcMaps, AStreamThatDoesNotInflateToItsPictureIsRefusedNamingTheChunkBeforeMemoryIsSetAside) {
  const struct {
    const char* what;
    void (*craft)(BuiltMap& built, const BuiltChunk& chunk);
    const char* says;
  } cases[] = {
      {"a damaged stream", [](BuiltMap& b, const BuiltChunk& c) { b.map[static_cast<std::size_t>(c.position + 2)] ^= 0xFF; },
       "do not inflate to the 2048 bytes its 64x32 DXT3 0 mips picture takes: they are damaged."},
      {"a picture far larger than the stream can make",
       [](BuiltMap& b, const BuiltChunk& c) {
         Write16(b.map, c.offset + 4, 16384);
         Write16(b.map, c.offset + 6, 16384);
         Write16(b.map, c.offset + 12, 11);  // A8R8G8B8: a GiB of texels from 897 bytes
       },
       "bytes of zlib data, which cannot inflate to the 1073741824 bytes its 16384x16384 A8R8G8B8 0 mips picture takes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltMap built = BuildMap(PcSampleSpec());
    c.craft(built, built.Chunk(3, 1));  // the sparks, in the map
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "pcsample.map");
    RunOptions limited;
#if !defined(__SANITIZE_ADDRESS__)  // which reserves more address space than any limit leaves
    limited.addressSpace = std::uint64_t{512} << 20;
#endif
    const ProgramResult r = RunProgram(SABLEWREN_CLI, {"extract", map.string(), "--bitmap", "effects\\bitmaps\\sparks", "--output",
                                                       (folder / "out.dds").string()},
                                       limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder / "out.dds"));
  }
}

TEST(ResignTo, MakesEitherKindsWordsXorToTheValueWithOneBlockReusedAfterwards) {
  for (const bool pc : {false, true}) {
    SCOPED_TRACE(pc ? "PC" : "Xbox");
    TempFolder folder;
    const BuiltMap built = BuildMap(pc ? PcSampleSpec() : SampleSpec());
    const fs::path map = built.WriteTo(folder.path(), "map.map");
    const std::string before = ReadWholeFile(map);

    const ProgramResult first = Cli({"resign", map.string(), "--to", "0xDEADBEEF"});

    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("and the map's words now give 0xDEADBEEF."), std::string::npos) << first.out;
    const std::string signedOnce = ReadWholeFile(map);
    ASSERT_EQ(signedOnce.size(), before.size() + 512);
    EXPECT_EQ(U32(signedOnce, built.signatureAt), 0xDEADBEEFu);
    // Every byte past the header as it was; the block appended.
    EXPECT_TRUE(signedOnce.substr(2048, before.size() - 2048) == before.substr(2048));
    EXPECT_EQ(signedOnce.compare(before.size(), 27, "Sablewren signature padding"), 0);
    EXPECT_EQ(Cli({"check", map.string(), "--signature", "0xdeadbeef"}).status, 0);
    const ProgramResult other = Cli({"check", map.string(), "--signature", "1"});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.out.find("the map's words give 0xDEADBEEF, not the 0x00000001 asked for"), std::string::npos) << other.out;

    // Signed again: the same block, no larger map.
    ASSERT_EQ(Cli({"resign", map.string(), "--to", "305419896"}).status, 0);
    EXPECT_EQ(ReadWholeFile(map).size(), signedOnce.size());
    EXPECT_EQ(Cli({"check", map.string(), "--signature", "0x12345678"}).status, 0);

    // Data appended after it: the block is no longer the map's end, and a new one is appended.
    ASSERT_EQ(Cli({"internalize", map.string(), "--all"}).status, 0);
    const std::size_t grown = ReadWholeFile(map).size();
    ASSERT_EQ(Cli({"resign", map.string(), "--to", "7"}).status, 0);
    EXPECT_EQ(ReadWholeFile(map).size(), grown + 512);
    EXPECT_EQ(Cli({"check", map.string(), "--signature", "7"}).status, 0);
  }
}

TEST(ResignTo, ABlockASoundPointsIntoIsTheSoundsAndANewOneIsAppended) {
  MapSpec spec = SampleSpec();
  spec.rawBlocks.push_back({RawHome::Internal, 512});
  TagSpec sound = OtherTag("sound\\snow", "ugh!");
  sound.raw = {{"Permutation Chunks", 0}};
  spec.tags.push_back(sound);
  const BuiltMap built = BuildMap(spec);
  TempFolder folder;
  const fs::path map = built.WriteTo(folder.path(), "map.map");
  ASSERT_EQ(Cli({"resign", map.string(), "--to", "0xDEADBEEF"}).status, 0);
  // The sound's chunk moved to 16 bytes into the block that signing appended: from there on, its
  // bytes (of a length nothing gives) are the sound's, the word at +32 among them.
  std::string signedOnce = ReadWholeFile(map);
  const std::size_t block = signedOnce.size() - 512;
  ASSERT_EQ(signedOnce.compare(block, 27, "Sablewren signature padding"), 0);
  const BuiltRawRef& chunk = built.rawRefs.back();
  ASSERT_EQ(chunk.path, "Permutation Chunks");
  for (int i = 0; i < 4; ++i) signedOnce[static_cast<std::size_t>(chunk.offsetField) + i] = static_cast<char>((block + 16) >> (8 * i));
  WriteWholeFile(map, signedOnce);

  const ProgramResult again = Cli({"resign", map.string(), "--to", "0x12345678"});

  ASSERT_EQ(again.status, 0) << again.err;
  const std::string after = ReadWholeFile(map);
  ASSERT_EQ(after.size(), signedOnce.size() + 512);
  EXPECT_TRUE(after.substr(block, 512) == signedOnce.substr(block, 512));
  EXPECT_EQ(Cli({"check", map.string(), "--signature", "0x12345678"}).status, 0);
}

TEST(ResignTo, AValueThatIsNoneIsAUsageErrorAndLeadingZerosAreNoneOfIt) {
  TempFolder folder;
  const fs::path map = BuildMap(SampleSpec()).WriteTo(folder.path());
  for (const char* value : {"0x123456789", "0x000123456789", "0xZZ", "0x00ZZ", "-1", "4294967296", ""}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Cli({"resign", map.string(), "--to", value}).status, 2);
    EXPECT_EQ(Cli({"check", map.string(), "--signature", value}).status, 2);
  }
  // Leading zeros say nothing of the value, in hex as in decimal.
  for (const char* value : {"0x00000000012", "0x0000000000000012", "000000018"}) {
    SCOPED_TRACE(value);
    const ProgramResult r = Cli({"resign", map.string(), "--to", value});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Cli({"check", map.string(), "--signature", "0x12"}).status, 0);
  }
}
