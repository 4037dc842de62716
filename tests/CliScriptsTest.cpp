// The command line as scripts use it: chunk numbers in decimal only, output that cannot be written
// is a failure, names that cannot break a line or drive the terminal, usage messages that name the
// verb meant, and bitmaps a name does not reach.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "MapBuilder.h"
#include "RunProgram.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

// Runs the built program as a separate process and hands back its exit status and both output
// streams. Tests that need standard output sent elsewhere call RunProgram directly, because no
// options pass through here.
ProgramResult Cli(const std::vector<std::string>& args) { return RunProgram(SABLEWREN_CLI, args); }

// A tag name as the map holds it, with single backslashes; the doubled ones are C++ escapes. The
// sample gives this bitmap three chunks, which the chunk number cases below count on.
constexpr const char* kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";

// A fresh map on disk, with its bytes kept for comparison. The members are initialised in the
// order they are declared, and each needs the one above it: the folder must exist before the map
// is written into it, and the map before it is read. Do not reorder them.
struct Sample {
  TempFolder folder;
  fs::path map = BuildMap(SampleSpec()).WriteTo(folder.path(), "sample.map");
  std::string before = ReadWholeFile(map);
};

}  // namespace

TEST(CliNumbers, TheChunkIsDecimalDigitsAndAnythingElseIsAUsageError) {
  // The status tells two refusals apart: 2 for text that is no usable number, 1 for a good number
  // the map has no chunk for. "010" must mean ten, where an octal reading would give 8 and a
  // different message. 4294967295 is the largest 32-bit value, so it is read and then refused by
  // the map's own count; one more is already a usage error. The twenty nines do not fit 64 bits
  // either, so a wrapped value would show up here.
  const struct {
    const char* chunk;
    int status;
    const char* says;
  } cases[] = {
      {"03", 0, "Reflexive Number 3 Using"},  // leading zeros: decimal
      {"010", 1, "has reflexive numbers 1 to 3: there is no 10."},
      {"09", 1, "there is no 9."},
      {"0", 1, "there is no 0."},
      {"4294967295", 1, "there is no 4294967295."},
      {"0x10", 2, "\"0x10\" is not a reflexive number: give it in decimal digits"},
      {"", 2, "\"\" is not a reflexive number"},
      {"-1", 2, "\"-1\" is not a reflexive number"},
      {"+1", 2, "\"+1\" is not a reflexive number"},
      {" 1", 2, "\" 1\" is not a reflexive number"},
      {"1e3", 2, "\"1e3\" is not a reflexive number"},
      {"4294967296", 2, "\"4294967296\" is past the largest reflexive number a map can have"},
      {"99999999999999999999", 2, "\"99999999999999999999\" is past the largest reflexive number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunk);
    // Built anew for each case, since the "03" run succeeds and may change its map; a shared one
    // would spoil the comparison with the earlier bytes.
    Sample s;
    const ProgramResult r = Cli({"internalize", s.map.string(), "--bitmap", kRifle, "--chunk", c.chunk});
    EXPECT_EQ(r.status, c.status) << r.err;
    // A successful run reports on standard output, a refused one on standard error, so the
    // expected text is looked for in just that stream.
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;
    if (c.status != 0) {
      EXPECT_EQ(ReadWholeFile(s.map), s.before);
    }
  }
}

TEST(CliNumbers, TheLockWaitIsAFiniteNumberOfSeconds) {
  // The usual floating-point parsers accept "nan" and "inf", so a successful parse is not enough
  // to let a wait through. For "-1" only the option's name is expected in the message, not its
  // exact wording.
  const struct {
    const char* seconds;
    int status;
    const char* says;
  } cases[] = {
      {"0.5", 0, "Done 0x"},
      {"nan", 2, "\"nan\" is not a number of seconds"},
      {"-nan", 2, "\"-nan\" is not a number of seconds"},
      {"inf", 2, "\"inf\" is not a number of seconds"},
      {"-1", 2, "--lock-wait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    Sample s;
    // Bitmap and chunk are valid in each case, which leaves the seconds as the one thing that can
    // be refused.
    const ProgramResult r =
        Cli({"internalize", s.map.string(), "--bitmap", kRifle, "--chunk", "1", "--lock-wait", c.seconds});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;
    if (c.status != 0) {
      EXPECT_EQ(ReadWholeFile(s.map), s.before);
    }
  }
}

TEST(CliOutput, StandardOutputThatCannotBeWrittenIsAFailure) {
  // /dev/full is a Linux device on which writes fail with "no space left". Systems without it have
  // no such simple way to make the output fail, so the test is skipped there.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // `says` is what must follow the sentence about the full disk. One that begins with a newline
  // means that nothing follows: the line ends right there.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      // A verb that never changes a map says nothing of it.
      {{"list"}, "\n"},
      {{"list", "--json"}, "\n"},
      {{"check", "--json"}, "\n"},
      {{"internalize", "--all", "--dry-run"}, "The map was not changed."},
      {{"internalize", "--all"}, "The map was changed and saved all the same."},
      // Its pictures are on the disk though their lines are lost ("@": a folder for them).
      {{"extract", "--all", "--output-dir", "@"}, "10 pictures were written all the same."},
      {{"extract", "--bitmap", "effects\\bitmaps\\sparks", "--output", "@.png"}, "The picture was written all the same."},
  };
  for (const auto& c : cases) {
    // The remainder keeps the index in range when the verb stands alone: for {"list"} it is 1 % 1
    // = 0, so the verb is shown twice, while longer cases show their second argument.
    SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
    Sample s;
    // The map's path goes straight after the verb, and the case's other arguments follow it.
    std::vector<std::string> args{c.args[0], s.map.string()};
    for (auto arg = c.args.begin() + 1; arg != c.args.end(); ++arg) {
      // Only the leading "@" is replaced, by a path in this case's own folder: "@" becomes
      // .../pictures and "@.png" becomes .../pictures.png.
      args.push_back(arg->starts_with("@") ? (s.folder / "pictures").string() + arg->substr(1) : *arg);
    }
    RunOptions options;
    options.stdoutTo = "/dev/full";
    const ProgramResult r = RunProgram(SABLEWREN_CLI, args, options);
    // The status is 1 even where the map was saved or the pictures written, so a script does not
    // take lost output for success.
    EXPECT_EQ(r.status, 1);
    // The joining space is left out for a newline case. For "list" the text sought ends "the disk
    // is full." and a newline, so an added remark about the map would fail it; for the dry run it
    // ends "the disk is full. The map was not changed."
    EXPECT_NE(r.err.find(std::string("Could not write the output: the disk is full.") + (c.says[0] == '\n' ? "" : " ") + c.says),
              std::string::npos)
        << r.err;
  }
  // The help and the version are output too.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--version"}, {"list", "--help"}}) {
    SCOPED_TRACE(args.back());
    RunOptions options;
    options.stdoutTo = "/dev/full";
    const ProgramResult r = RunProgram(SABLEWREN_CLI, args, options);
    EXPECT_EQ(r.status, 1);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix. The same idiom is used further down.
    EXPECT_EQ(r.err.rfind("Could not write the output: ", 0), 0u) << r.err;  // the reason, where the library's flush kept it
  }
}

TEST(CliOutput, ListShowsControlCharactersInNamesEscapedAndJsonExact) {
  TempFolder folder;
  MapSpec spec;
  spec.mapName = "line\nbreak";
  // The literal is split after \x9B because a hex escape takes in every hex digit that follows,
  // and the 2 would become part of it. Byte 0x9B is the one-byte form of ESC [, so a filter that
  // looks only for 0x1B would let it through.
  spec.tags = {Bitmap("two\nlines\tand\x1B[31mred\x9B" "2J\\back", {Chunk(RawHome::Shared, 100)})};
  const fs::path map = BuildMap(spec).WriteTo(folder.path());
  const ProgramResult text = Cli({"list", map.string()});
  EXPECT_EQ(text.status, 0);
  // The map's own name is printed in the heading and needs the same escaping as the bitmaps'
  // names.
  EXPECT_EQ(text.out.rfind("line\\nbreak: an Xbox map, 1 bitmaps", 0), 0u) << text.out;
  // The name's own backslash before "back" is printed single, not doubled, so the text form cannot
  // always be turned back into the name. The JSON form is the exact one.
  EXPECT_NE(text.out.find("\ntwo\\nlines\\tand\\x1B[31mred\\x9B2J\\back  meta 0x"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find('\x1B'), std::string::npos);
  const ProgramResult json = Cli({"list", map.string(), "--json"});
  // JSON text is UTF-8, so the lone byte 0x9B comes back as the code point U+009B, which is the
  // two bytes C2 9B.
  EXPECT_EQ(nlohmann::json::parse(json.out)["bitmaps"][0]["name"], "two\nlines\tand\x1B[31mred\xC2\x9B" "2J\\back");
}

TEST(CliOutput, EveryPrintedLineShowsControlCharactersOfNamesEscaped) {
  TempFolder folder;
  MapSpec spec;
  // Printed raw, the carriage return would go back to the start of the line and ESC [2K would
  // erase it, so the name could pass for the program's own "Done" line.
  const std::string name = "fake\rDone 0x200\x1B[2K";
  const std::string shown = "fake\\rDone 0x200\\x1B[2K";
  spec.tags = {Bitmap(name, {Chunk(RawHome::Shared, 100), Chunk(RawHome::MainMenu, 100)})};
  const fs::path map = BuildMap(spec).WriteTo(folder.path());
  fs::remove(folder / "mainmenu.map");  // chunk 2 cannot be read: a refusal that names the bitmap
  // The cases share one map, so their order matters: the run that really saves comes last, after
  // the dry run and the two refusals. `toOut` says which stream must show the name.
  const struct {
    std::vector<std::string> args;
    bool toOut;
  } cases[] = {
      {{"internalize", map.string(), "--bitmap", name, "--chunk", "1", "--dry-run"}, true},
      {{"internalize", map.string(), "--bitmap", name + "\t", "--chunk", "1"}, false},
      {{"extract", map.string(), "--all", "--output-dir", (folder / "out").string()}, false},
      {{"internalize", map.string(), "--bitmap", name, "--chunk", "1"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[3]);
    const ProgramResult r = Cli(c.args);
    const std::string& printed = c.toOut ? r.out : r.err;
    EXPECT_NE(printed.find(shown), std::string::npos) << printed;
    // Both streams are searched for raw control characters, not only the one expected to show the
    // name.
    for (const std::string& text : {r.out, r.err}) {
      EXPECT_EQ(text.find('\r'), std::string::npos) << text;
      EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
    }
  }
}

TEST(CliUsage, AMistypedVerbIsNamedWithTheOneMeantAndVersionNeedsNoMap) {
  // The test makes no a.map, so the verb has to be judged before the map is opened.
  const ProgramResult typo = Cli({"lst", "a.map"});
  EXPECT_EQ(typo.status, 2);
  EXPECT_NE(typo.err.find("\"lst\" is not a verb; did you mean \"list\"?"), std::string::npos) << typo.err;
  EXPECT_NE(typo.err.find("\nRun 'sablewren-cli --help' for help.\n"), std::string::npos) << typo.err;
  const ProgramResult nothingNear = Cli({"frobnicate"});
  EXPECT_EQ(nothingNear.status, 2);
  // The full stop right after "verb" shows that no suggestion was added for a word that is near
  // nothing.
  EXPECT_NE(nothingNear.err.find("\"frobnicate\" is not a verb."), std::string::npos) << nothingNear.err;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"list", "--version"}, {"internalize", "--version"}}) {
    const ProgramResult version = Cli(args);
    EXPECT_EQ(version.status, 0) << args[0] << ": " << version.err;
    EXPECT_EQ(version.out.rfind("sablewren-cli ", 0), 0u) << version.out;
  }
}

TEST(CliNames, AnEmptyNameIsANameAndBitmapsANameDoesNotReachAreMarkedButInternalized) {
  TempFolder folder;
  MapSpec spec;
  // Two bitmaps share one name but keep their raw data in different maps. A lookup by name finds
  // the later of them, so only the first is out of its reach.
  spec.tags = {Bitmap("", {Chunk(RawHome::Shared, 100)}), Bitmap("twice", {Chunk(RawHome::Shared, 200)}),
               Bitmap("twice", {Chunk(RawHome::MainMenu, 300)})};
  const fs::path map = BuildMap(spec).WriteTo(folder.path());

  const ProgramResult list = Cli({"list", map.string(), "--json"});
  const auto json = nlohmann::json::parse(list.out);
  EXPECT_EQ(json["bitmaps"][0]["reachedByName"], true);
  EXPECT_EQ(json["bitmaps"][1]["reachedByName"], false);
  EXPECT_EQ(json["bitmaps"][2]["reachedByName"], true);
  const ProgramResult text = Cli({"list", map.string()});
  EXPECT_NE(text.out.find("twice  meta 0x"), std::string::npos);
  EXPECT_NE(text.out.find("1 chunk  (a later bitmap bears this name: --bitmap finds that one; --all reaches both)"),
            std::string::npos)
      << text.out;

  const ProgramResult empty = Cli({"internalize", map.string(), "--bitmap", "", "--chunk", "1"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  // The two spaces after "Of" are right: the empty name stands between them.
  EXPECT_NE(empty.out.find("For The Raw Data Of  Reflexive Number 1"), std::string::npos) << empty.out;
  // Going through all bitmaps does not depend on names, so the first "twice" is reached too. The
  // unnamed bitmap's chunk is internal already from the run before, and that must not make this
  // run fail.
  const ProgramResult all = Cli({"internalize", map.string(), "--all"});
  EXPECT_EQ(all.status, 0) << all.err;
  const auto after = nlohmann::json::parse(Cli({"list", map.string(), "--json"}).out);
  for (const auto& bitmap : after["bitmaps"]) EXPECT_EQ(bitmap["chunks"][0]["location"], "internal");
}

TEST(CliNames, ANameNoBitmapBearsIsAnsweredWithTheNamesItMayMean) {
  // One sample serves all the cases because each run must be refused; a single comparison after
  // the loops covers them together.
  Sample s;
  // The near misses are slashes for backslashes, other letter case and a missing last letter. The
  // last case expects a full stop and a space after the name, so a suggestion there would fail it.
  const struct {
    const char* typed;
    const char* says;
  } cases[] = {
      {"ui/hud/crosshair", "has no bitmap named \"ui/hud/crosshair\"; did you mean \"ui\\hud\\crosshair\"?"},
      {"UI\\HUD\\CrossHair", "; did you mean \"ui\\hud\\crosshair\"?"},
      {"effects\\bitmaps\\spark", "; did you mean \"effects\\bitmaps\\sparks\"?"},
      {"objects/weapons/rifle/bitmaps/rifle", "; did you mean \"objects\\weapons\\rifle\\bitmaps\\rifle\"?"},
      {"nothing\\like\\it", "has no bitmap named \"nothing\\like\\it\". "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each verb that takes --bitmap must give the same answer. The test never creates in.png, so
    // import has to speak of the unknown name even with no picture to read.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"internalize", s.map.string(), "--bitmap", c.typed, "--chunk", "1"},
             {"extract", s.map.string(), "--bitmap", c.typed, "--output", (s.folder / "out.png").string()},
             {"import", s.map.string(), "--bitmap", c.typed, (s.folder / "in.png").string()}}) {
      const ProgramResult r = Cli(args);
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_NE(r.err.find(c.says), std::string::npos) << args[0] << ": " << r.err;
    }
  }
  EXPECT_EQ(ReadWholeFile(s.map), s.before);
  // Bitmaps a few letters apart are offered together, nearest first, and never a tag of another class.
  TempFolder folder;
  MapSpec spec;
  spec.tags = {Bitmap("fx\\glow", {Chunk(RawHome::Shared, 100)}), Bitmap("fx\\glows", {Chunk(RawHome::Shared, 100)}),
               Bitmap("fx\\flow", {Chunk(RawHome::Shared, 100)}), OtherTag("fx\\glox", "shad")};
  const fs::path map = BuildMap(spec).WriteTo(folder.path());
  // Counted in single-letter edits from "glov", "glow" is one away, "glows" and "flow" two. "glox"
  // is also one away, but it is a tag of class shad and must not be offered.
  const ProgramResult near = Cli({"internalize", map.string(), "--bitmap", "fx\\glov", "--chunk", "1"});
  EXPECT_NE(near.err.find("; did you mean \"fx\\glow\", \"fx\\glows\" or \"fx\\flow\"?"), std::string::npos) << near.err;
  EXPECT_EQ(near.err.find("glox"), std::string::npos) << near.err;
}
