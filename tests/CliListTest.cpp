// `sablewren-cli list` end to end: its text and JSON output, refusals and usage errors.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "MapBuilder.h"
#include "RunProgram.h"
#include "TempFolder.h"

using namespace sablewren;

namespace {

ProgramResult Cli(const std::vector<std::string>& args) { return RunProgram(SABLEWREN_CLI, args); }

// Indexed by the numeric value of a chunk's home, so the names must stay in the order of that
// enumeration.
const char* kLocationNames[] = {"internal", "mainmenu.map", "shared.map", "single_player_shared.map"};

}  // namespace

TEST(CliList, JsonListsEveryBitmapEntryInIndexOrderWithItsChunks) {
  TempFolder folder;
  const MapSpec spec = SampleSpec();
  const BuiltMap built = BuildMap(spec);
  const auto path = built.WriteTo(folder.path(), "sample.map");

  const ProgramResult r = Cli({"list", path.string(), "--json"});

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // parse throws on anything that is not one JSON value, so a stray message on stdout fails the
  // test here.
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["map"], "sample");
  EXPECT_EQ(json["fileSize"], built.fileSize);
  EXPECT_EQ(json["indexOffset"], built.indexOffset);
  // Counts bitmaps while t counts all tags, since the JSON leaves the other classes out. With a
  // bitmap, another tag and a bitmap, t = 2 is compared with entry 1.
  std::size_t listed = 0;
  for (std::size_t t = 0; t < spec.tags.size(); ++t) {
    if (spec.tags[t].tagClass != "bitm") continue;
    const auto& bitmap = json["bitmaps"][listed++];
    EXPECT_EQ(bitmap["name"], spec.tags[t].name);
    EXPECT_EQ(bitmap["metaOffset"], built.metaOffsets[t]);
    // Stops the test on a wrong count, because the loop below walks the chunks that were listed
    // and would not notice a missing one.
    ASSERT_EQ(bitmap["chunks"].size(), spec.tags[t].chunks.size());
    for (const auto& chunk : bitmap["chunks"]) {
      // The chunk is looked up by the number the output gives it, counted from 1, so a wrong
      // number brings up another chunk's values.
      const BuiltChunk& expected = built.Chunk(t, chunk["number"].get<std::uint32_t>());
      // Eight digits and the terminating zero. The offset is a string of upper-case hex digits in
      // the JSON, while the size is a plain number.
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08X", expected.rawOffset);
      EXPECT_EQ(chunk["rawOffset"], hex);
      EXPECT_EQ(chunk["rawSize"], expected.rawSize);
      EXPECT_EQ(chunk["location"], kLocationNames[static_cast<int>(expected.home)]);
    }
  }
  // The loop looks for the expected bitmaps; this makes sure none is listed beyond them.
  EXPECT_EQ(json["bitmaps"].size(), listed);
}

TEST(CliList, LocationComesFromTheTopTwoBitsAndNamesPrintAsUtf8) {
  TempFolder folder;
  MapSpec spec;
  // The byte E9 is an accented e in Latin-1 and is not valid UTF-8 on its own. JSON has to be
  // UTF-8, so the name must come out with the two bytes C3 A9.
  spec.tags = {Bitmap("caf\xE9", {})};
  // Digits 1-3 are this map past 256 MiB; 6, A and E name mainmenu, shared and single_player_shared.
  for (std::uint32_t raw : {0x10000000u, 0x6000F000u, 0xA0000200u, 0xE0000400u}) {
    // Shifting the offset right by 30 gives its place: 0x1 is 0001 and gives 0, 0x6 is 0110 and
    // gives 1, 0xA is 1010 and gives 2, 0xE is 1110 and gives 3. The lower bits of the first digit
    // are set too, so code that compared the whole digit with 4, 8 or C would fail.
    ChunkSpec c;
    c.rawOffset = raw;
    spec.tags[0].chunks.push_back(c);
  }
  // The option stands before the map here and after it in the test above; both orders must work.
  const ProgramResult r = Cli({"list", "--json", BuildMap(spec).WriteTo(folder.path()).string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["bitmaps"][0]["name"], "caf\xC3\xA9");
  std::vector<std::string> locations;
  for (const auto& c : json["bitmaps"][0]["chunks"]) locations.push_back(c["location"]);
  EXPECT_EQ(locations,
            (std::vector<std::string>{"internal", "mainmenu.map", "shared.map", "single_player_shared.map"}));
}

TEST(CliList, TextNamesEachBitmapAndChunk) {
  TempFolder folder;
  const ProgramResult r = Cli({"list", BuildMap(SampleSpec()).WriteTo(folder.path()).string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("sample: an Xbox map, 5 bitmaps"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ui\\hud\\crosshair  meta 0x"), std::string::npos) << r.out;
  // The text shows the offset in hex and the size in decimal, 131072 being 0x20000. The leading C
  // is 1100, so its top two bits are 3.
  EXPECT_NE(r.out.find("raw offset C0000800  size 131072  single_player_shared.map"), std::string::npos) << r.out;
}

TEST(CliList, UnreadableOrDamagedMapIsARefusalWithExitStatus1) {
  TempFolder folder;
  WriteWholeFile(folder / "empty.map", "");
  std::filesystem::create_directory(folder / "dir.map");
  MapSpec spec = SampleSpec();
  // The count stored in the map is set apart from the chunks that are really there. 0x7FFFFFFF is
  // the largest signed 32-bit value, so multiplying it by an entry size in 32 bits would overflow.
  spec.tags[0].chunkCount = 0x7FFFFFFF;
  BuildMap(spec).WriteTo(folder.path(), "chunks.map");
  // Starts again from an undamaged spec, so each file has one fault and its message can have one
  // cause.
  spec = SampleSpec();
  // The message must say 4294967295: read as a signed number this count would be -1 and could slip
  // under an upper limit.
  spec.damage.tagCount = 0xFFFFFFFF;
  BuildMap(spec).WriteTo(folder.path(), "tags.map");
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"missing.map", "it does not exist"},
      {"empty.map", "it is empty"},
      {"dir.map", "dir.map\" is a folder, and there is no .map file in it."},
      {"tags.map", "the tag index of 4294967295 tags"},
      {"chunks.map", "the table of 2147483647 chunks of the bitmap"},
  };
  for (const auto& c : cases) {
    const ProgramResult r = Cli({"list", (folder / c.file).string()});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.file << ": " << r.err;
  }
}

TEST(CliList, MalformedArgumentsAreUsageErrorsWithExitStatus2) {
  // One line says what is wrong in the program's words, the next where the help is; with no
  // arguments, the whole help.
  const struct {
    std::vector<std::string> args;
    // A part of stderr, not all of it: some rows give both lines, others just the first.
    const char* says;
  } cases[] = {
      {{"list"}, "sablewren-cli list: MAP is missing.\nRun 'sablewren-cli list --help' for help.\n"},
      {{"list", "a.map", "--bogus"},
       "sablewren-cli list: --bogus is not an option or argument of list.\nRun 'sablewren-cli list --help' for help.\n"},
      {{"extract", "a.map", "b.map", "c.map"}, "sablewren-cli extract: b.map, c.map are not options or arguments of extract.\n"},
      {{"extract", "a.map", "--bitmap", "b", "--chunk", "2x", "--output", "x.png"},
       "sablewren-cli extract: --chunk: \"2x\" is not a reflexive number: give it in decimal digits.\n"
       "Run 'sablewren-cli extract --help' for help.\n"},
      {{"internalize", "a.map", "--chunk"}, "sablewren-cli internalize: --chunk needs a value.\n"},
      {{"resign", "a.map", "--check", "--to", "1"}, "sablewren-cli resign: --check and --to cannot be given together.\n"},
      {{"import", "a.map", "--import-uncompared", "--bitmap", "b", "b.png"},
       "sablewren-cli import: --import-uncompared is given only with --all.\n"},
      {{"internalize", "a.map", "--method", "best"},
       "sablewren-cli internalize: --method: \"best\" is none of non-proper, proper.\n"},
      {{"internalize", "a.map", "--all", "--lock-wait", "1e9"},
       "sablewren-cli internalize: --lock-wait: \"1e9\" is not a number of seconds from 0 to 86400.\n"},
      {{"import", "a.map"}, "sablewren-cli import: give --bitmap NAME and FILE, or --all and --input-dir DIR.\n"},
      {{"frobnicate"}, "\"frobnicate\" is not a verb.\nRun 'sablewren-cli --help' for help.\n"},
      {{}, "Usage: sablewren-cli"},
  };
  for (const auto& c : cases) {
    // This test creates no a.map, so status 2 instead of 1 shows that the arguments are judged
    // before the map is opened.
    const ProgramResult r = Cli(c.args);
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;  // the parser's names for what went wrong
    // Holds the rows that give one line to two lines in all. The run without arguments is left out
    // because it prints the whole help.
    if (!c.args.empty()) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
  }
  // Help that was asked for goes to stdout with status 0, while the same program without arguments
  // prints its usage to stderr with status 2.
  const ProgramResult help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("list"), std::string::npos);
  // Numbers are shown as numbers, with their units; no value as the parser's type names.
  for (const char* verb : {"list", "internalize", "resign", "check", "extract", "import"}) {
    const ProgramResult verbHelp = Cli({verb, "--help"});
    EXPECT_EQ(verbHelp.status, 0);
    for (const char* parserType : {"TEXT", "FLOAT", "INT", "PATH"}) {
      EXPECT_EQ(verbHelp.out.find(parserType), std::string::npos) << verb << ": " << verbHelp.out;
    }
  }
  const std::string internalizeHelp = Cli({"internalize", "--help"}).out;
  // The space after the placeholder is part of the search, so a longer word starting with N would
  // not match.
  EXPECT_NE(internalizeHelp.find("--chunk N "), std::string::npos) << internalizeHelp;
  EXPECT_NE(internalizeHelp.find("--lock-wait SECONDS "), std::string::npos) << internalizeHelp;
  const std::string extractHelp = Cli({"extract", "--help"}).out;
  EXPECT_NE(extractHelp.find("--mip M "), std::string::npos) << extractHelp;
  EXPECT_NE(extractHelp.find("--jobs N "), std::string::npos) << extractHelp;
  const ProgramResult version = Cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("sablewren-cli "), std::string::npos);
}
