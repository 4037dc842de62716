// `sablewren-cli internalize` end to end: single chunks and --all with both methods, the
// messages on stdout and stderr, exit statuses, and the map untouched on every refusal.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MapBuilder.h"
#include "RunProgram.h"
#include "TempFolder.h"

using namespace sablewren;

namespace {

// The checks in the tests below rest on what this returns: the exit status and the text of stdout
// and stderr, kept apart. Input is empty unless a caller gives some, so a run that wants a typed
// answer gets none.
ProgramResult Cli(const std::vector<std::string>& args, const std::string& input = "") {
  return RunProgram(SABLEWREN_CLI, args, input);
}

// The members are initialised in the order they are declared, and that order matters: the map is
// written into the folder, and its bytes are read back before a test has run the program. Moving a
// member up would use one that is not built yet.
struct Sample {
  TempFolder folder;
  std::string map = BuildMap(SampleSpec()).WriteTo(folder.path(), "sample.map").string();
  std::string before = ReadWholeFile(map);
  // Reads the file again on each call, so the answer is what the last run left on disk. Comparing
  // it with before shows whether a run wrote anything.
  [[nodiscard]] std::string Now() const { return ReadWholeFile(map); }
};

}  // namespace

TEST(CliInternalize, OneChunkEitherMethodPrintsTheCompletionMessage) {
  // The empty list gives no --method at all and must behave as non-proper. The proper method also
  // needs --yes, since without it the run is refused.
  for (const std::vector<std::string>& method :
       {std::vector<std::string>{}, {"--method", "non-proper"}, {"--method", "proper", "--yes"}}) {
    // A new sample for each method: a chunk internalized by one pass would be refused as already
    // internal in the next.
    Sample s;
    std::vector<std::string> args{"internalize", s.map, "--bitmap", "objects\\weapons\\rifle\\bitmaps\\rifle", "--chunk", "2"};
    args.insert(args.end(), method.begin(), method.end());
    const ProgramResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The lists hold 0, 2 and 3 words, so three words mean the proper method.
    const bool proper = method.size() == 3;
    // rfind with position 0 matches at the start of the text or not at all. The digits after "At
    // 0x" are left open, because the address depends on the method.
    EXPECT_EQ(r.out.rfind("Done 0x4000 Bytes Have Been Added To sample At 0x", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(proper ? "Using The Proper Method!!!\n" : "Using The Non Proper Method!!!\n"), std::string::npos);
    EXPECT_EQ(r.err, "");
    // Both methods grow the file by exactly the chunk's 0x4000 (16384) bytes, with no padding on
    // top.
    EXPECT_EQ(s.Now().size(), s.before.size() + 0x4000);
    // Raw offsets are listed as eight hex digits. Four leading zeros mean an offset below 0x10000
    // with the top two bits clear, which is how a chunk inside the map itself is marked.
    const ProgramResult list = Cli({"list", s.map});
    EXPECT_NE(list.out.find("  2  raw offset 0000"), std::string::npos) << list.out;
  }
}

TEST(CliInternalize, ADryRunOfOneChunkEitherMethodWritesNothingAndSaysWhatItWouldDo) {
  for (const char* method : {"non-proper", "proper"}) {
    SCOPED_TRACE(method);
    Sample s;
    // --yes goes with both methods: the proper one would otherwise stop at its confirmation, and
    // the non-proper one accepts it without needing it.
    const ProgramResult r = Cli({"internalize", s.map, "--bitmap", "objects\\weapons\\rifle\\bitmaps\\rifle", "--chunk", "1",
                                 "--method", method, "--dry-run", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Would add 0x10000 bytes at ", 0), 0u) << r.out;
    // Compared inside EXPECT_TRUE, so a failure does not print two whole maps.
    EXPECT_TRUE(s.Now() == s.before);
  }
}

TEST(CliInternalize, SharedMapByPathOrFolder) {
  Sample s;
  const auto elsewhere = s.folder / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  // With no option the shared map is looked for beside the map, so moving it away is enough to
  // make the first run fail.
  std::filesystem::rename(s.folder / "shared.map", elsewhere / "shared.map");
  const ProgramResult missing = Cli({"internalize", s.map, "--bitmap", "ui\\hud\\crosshair", "--chunk", "1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("shared.map\": it does not exist."), std::string::npos) << missing.err;
  EXPECT_EQ(s.Now(), s.before);

  // The folder form is given the directory and the file form below the full path. The second
  // success uses another bitmap because the crosshair's one chunk is internal after this run.
  EXPECT_EQ(Cli({"internalize", s.map, "--bitmap", "ui\\hud\\crosshair", "--chunk", "1", "--shared-dir",
                 elsewhere.string()}).status, 0);
  EXPECT_EQ(Cli({"internalize", s.map, "--bitmap", "objects\\weapons\\rifle\\bitmaps\\rifle", "--chunk", "1",
                 "--shared", (elsewhere / "shared.map").string()}).status, 0);
}

TEST(CliInternalize, RefusalsGoToStderrWithStatus1AndTheMapUntouched) {
  // One sample serves all the cases, since a refusal must leave the map as it was. A case that did
  // write would make the later comparisons fail too.
  Sample s;
  // The crosshair has a single chunk, so 0 and 2 are the nearest numbers outside its range 1 to 1.
  // The last case gives neither --yes nor any input, so the proper method stays unconfirmed.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--bitmap", "effects\\bitmaps\\sparks", "--chunk", "1"}, "Bitmap Is Already Internal."},
      {{"--bitmap", "no\\such\\bitmap", "--chunk", "1"}, "has no bitmap named \"no\\such\\bitmap\""},
      {{"--bitmap", "scenarios\\shaders\\ground", "--chunk", "1"}, "has no bitmap named"},
      {{"--bitmap", "ui\\hud\\crosshair", "--chunk", "2"}, "has reflexive numbers 1 to 1: there is no 2"},
      {{"--bitmap", "ui\\hud\\crosshair", "--chunk", "0"}, "there is no 0"},
      {{"--bitmap", "ui\\hud\\crosshair", "--chunk", "1", "--shared", "/nonexistent/shared.map"}, "it does not exist"},
      {{"--bitmap", "ui\\hud\\crosshair", "--chunk", "1", "--method", "proper"}, "The proper method was not confirmed"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"internalize", s.map};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = Cli(args);
    EXPECT_EQ(r.status, 1) << c.message;
    // Stdout must stay empty, so a script reading it never takes a refusal for a result.
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(s.Now(), s.before) << c.message;
  }
  const ProgramResult missingMap = Cli({"internalize", (s.folder / "none.map").string(), "--all"});
  EXPECT_EQ(missingMap.status, 1);
  EXPECT_NE(missingMap.err.find("it does not exist"), std::string::npos);
}

TEST(CliInternalize, AllInternalizesEveryChunkInASharedMapAndSavesOnce) {
  for (bool proper : {false, true}) {
    Sample s;
    std::vector<std::string> args{"internalize", s.map, "--all"};
    if (proper) args.insert(args.end(), {"--method", "proper", "--yes"});
    const ProgramResult r = Cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Adding a comparison adds 0 or 1, so this counts newlines. Eight lines for eight chunks also
    // means that nothing follows the Done lines here.
    std::size_t lines = 0;
    for (char c : r.out) lines += c == '\n';
    EXPECT_EQ(lines, 8u) << r.out;
    const ProgramResult list = Cli({"list", s.map, "--json"});
    // The closing quote ends the JSON string, and single_player_shared.map ends in the same
    // letters, so this one search covers both shared maps.
    EXPECT_EQ(list.out.find("shared.map\""), std::string::npos) << list.out;

    // The same batch again finds nothing to do and still succeeds with one sentence, unlike a
    // single chunk, which is refused with status 1 when it is already internal.
    const ProgramResult again = Cli(args);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "Every bitmap of sample is already internal: there is nothing to internalize.\n");
  }
}

// --quiet tells a batch by one line that sums up what its lines would have said, and its
// closing lines; the map is saved byte for byte as without it, and a dry run sums up what it
// would do.
TEST(CliInternalize, QuietSumsTheBatchUpInOneLineAndChangesNothingElse) {
  // The sum is a printf format filled in after the runs, since the byte counts come from them. A
  // format with %zu takes its number of blocks from the full run as well; the others fix it at 8.
  struct Case {
    const char* what;
    MapSpec spec;
    std::vector<std::string> batch;
    const char* sum;
  };
  const Case cases[] = {
      {"the bitmaps, non-proper", SampleSpec(), {"--all"},
       "Internalized 8 chunks into sample using the non-proper method: 0x%X bytes added, the map grew from %lld to %lld bytes."},
      {"the bitmaps, proper", SampleSpec(), {"--all", "--method", "proper", "--yes"},
       "Internalized 8 chunks into sample using the proper method: 0x%X bytes added, the map grew from %lld to %lld bytes."},
      {"every class", RawSampleSpec(), {"--class", "all", "--all"},
       "Internalized %zu raw blocks into rawsample using the non-proper method: 0x%X bytes added, the map grew from %lld to %lld bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two equal maps in two folders: told gets the run that prints its lines, summed the dry and
    // the quiet run.
    TempFolder told, summed;
    const std::string toldMap = BuildMap(c.spec).WriteTo(told.path()).string();
    const std::string summedMap = BuildMap(c.spec).WriteTo(summed.path()).string();
    // Taken before any run, because the sum names the size the map grew from.
    const auto before = static_cast<long long>(std::filesystem::file_size(toldMap));
    std::vector<std::string> args{"internalize", summedMap};
    args.insert(args.end(), c.batch.begin(), c.batch.end());
    // The order of these two matters: the first pop_back takes --dry-run off and leaves --quiet,
    // the second takes off --quiet. The dry run comes first on the same map, so if it wrote
    // anything the byte comparison with the other map would show it.
    args.push_back("--quiet");
    args.push_back("--dry-run");
    const ProgramResult dry = Cli(args);
    args.pop_back();
    const ProgramResult quiet = Cli(args);
    // The second word is the map's path, so the same batch now runs on the other copy.
    args[1] = toldMap;
    args.pop_back();
    const ProgramResult full = Cli(args);
    ASSERT_EQ(full.status, 0) << full.err;
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(ReadWholeFile(summedMap), ReadWholeFile(toldMap));
    // What the lines a block said add up to; the closing lines (what stays, whether the map
    // stands alone) come after the sum as after the lines.
    std::istringstream lines(full.out);
    std::size_t blocks = 0;
    unsigned long bytes = 0;
    std::string closing;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("Done 0x")) {
        ++blocks;
        // "Done 0x" is seven characters long, so the text from position 7 starts at the hex
        // digits, and stoul stops at the space after them: "4000 Bytes Have" gives 0x4000, or
        // 16384.
        bytes += std::stoul(line.substr(7), nullptr, 16);
      } else {
        closing += line + "\n";
      }
    }
    const auto after = static_cast<long long>(std::filesystem::file_size(toldMap));
    char sum[512];
    // The arguments must match the conversions in the format by number, order and type, so the
    // formats with and without %zu need calls of their own.
    if (std::string(c.sum).find("%zu") != std::string::npos) {
      std::snprintf(sum, sizeof sum, c.sum, blocks, static_cast<unsigned>(bytes), before, after);
    } else {
      EXPECT_EQ(blocks, 8u);
      std::snprintf(sum, sizeof sum, c.sum, static_cast<unsigned>(bytes), before, after);
    }
    EXPECT_EQ(quiet.out, std::string(sum) + "\n" + closing);
    // The dry run's sentence is made from the real one by changing its two verbs: "Internalized 8
    // chunks" becomes "Would internalize 8 chunks", and "bytes added, the map grew" becomes "bytes
    // would be added, the map would grow". The counts and sizes must therefore agree with the real
    // run.
    std::string would = std::string(sum).replace(0, std::string("Internalized").size(), "Would internalize");
    would.replace(would.find(" bytes added, the map grew"), std::string(" bytes added, the map grew").size(),
                  " bytes would be added, the map would grow");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_TRUE(dry.out.starts_with(would + "\n")) << dry.out;
  }
  // A lone chunk has nothing to sum up.
  Sample s;
  const ProgramResult one = Cli({"internalize", s.map, "--bitmap", "ui\\hud\\crosshair", "--chunk", "1", "--quiet"});
  EXPECT_EQ(one.status, 2);
  EXPECT_NE(one.err.find("give --quiet with --all or --class"), std::string::npos) << one.err;
  EXPECT_EQ(s.Now(), s.before);
}

TEST(CliInternalize, AllRefusesEverythingWhenOneChunkCannotBeDone) {
  Sample s;
  // The sky's first chunk lies in this file. The other chunks could still be done, but the empty
  // stdout and the unchanged map show that the batch is all or nothing.
  std::filesystem::remove(s.folder / "single_player_shared.map");
  const ProgramResult r = Cli({"internalize", s.map, "--all"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Could not internalize bitmap scenarios\\bitmaps\\sky, reflexive number 1"), std::string::npos)
      << r.err;
  EXPECT_EQ(s.Now(), s.before);
}

TEST(CliInternalize, ArgumentsThatDoNotGoTogetherAreUsageErrors) {
  Sample s;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"internalize", s.map},
           {"internalize", s.map, "--bitmap", "x"},
           {"internalize", s.map, "--all", "--bitmap", "x"},
           {"internalize", s.map, "--bitmap", "x", "--chunk", "one"},
           {"internalize", s.map, "--bitmap", "x", "--chunk", "1", "--method", "sideways"},
           {"internalize", s.map, "--bitmap", "x", "--chunk", "1", "--shared", "a", "--shared-dir", "b"},
       }) {
    const ProgramResult r = Cli(args);
    // Status 2 marks a command line that makes no sense, apart from the 1 of a request that was
    // understood and refused.
    EXPECT_EQ(r.status, 2) << r.err;
  }
  EXPECT_EQ(s.Now(), s.before);
}

// The system calls of a run, counted by strace (by name); empty when strace cannot trace here.
std::map<std::string, long> CountedCalls(const std::vector<std::string>& args, const std::filesystem::path& log) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");  // a sanitized build's leak check cannot run under a tracer
  // -f follows child processes and threads, -c replaces the trace by a table of counts, and -o
  // keeps that table out of the program's own output. env sets the variable for the traced
  // program, with the caller's options kept in front of the added one.
  std::vector<std::string> all{"-f", "-qq", "-c", "-o", log.string(), "env",
                               "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0", SABLEWREN_CLI};
  all.insert(all.end(), args.begin(), args.end());
  const ProgramResult r = RunProgram("/usr/bin/strace", all);
  std::map<std::string, long> counts;
  // strace hands on the exit status of the program it ran, so a failure of either gives the empty
  // map.
  if (r.status != 0) return counts;
  std::istringstream lines(ReadWholeFile(log));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    // A row such as "12.50 0.000100 5 20 fstat" has five words, or six when there were errors. The
    // calls are therefore the fourth word and the name is taken from the end. The heading and the
    // dashed rules do not start with a digit.
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    // "% time seconds usecs/call calls [errors] syscall"
    if (w.size() >= 5 && std::isdigit(static_cast<unsigned char>(w[0][0])) && w.back() != "total") counts[w.back()] = std::stol(w[3]);
  }
  return counts;
}

TEST(CliInternalize, AllOfThousandsOfSmallChunksWritesThemInFewCallsAndStatsNoFilePerChunk) {
  if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "no strace here";
  TempFolder folder;
  MapSpec spec;
  constexpr int kBitmaps = 2000;  // 4000 chunks, each a few fields to patch and a copy of its own
  for (int b = 0; b < kBitmaps; ++b) {
    spec.tags.push_back(Bitmap("b" + std::to_string(b), {Chunk(RawHome::Shared, 700), Chunk(RawHome::MainMenu, 300)}));
    spec.tags.push_back(OtherTag("s" + std::to_string(b), "shad", 32));
  }
  const std::string map = BuildMap(spec).WriteTo(folder.path()).string();
  // --resign signs the map in the same run, which the check at the end needs to pass.
  const std::map<std::string, long> calls = CountedCalls({"internalize", map, "--all", "--resign"}, folder / "calls");
  if (calls.empty()) GTEST_SKIP() << "strace cannot trace here";
  // A call that was not made has no row and counts as 0. Several names are summed because the C
  // library and the processor decide which variant is used.
  auto count = [&](std::initializer_list<const char*> names) {
    long n = 0;
    for (const char* name : names) n += calls.contains(name) ? calls.at(name) : 0;
    return n;
  };
  // The limits are 4000 / 20 = 200 writes and 4000 / 2 = 2000 stats. One call for each of the 4000
  // chunks would go far over either, while start-up calls fit in easily.
  EXPECT_LT(count({"pwrite64", "pwritev", "copy_file_range"}), 2 * kBitmaps / 20) << "writes";
  EXPECT_LT(count({"newfstatat", "fstat", "statx", "stat", "lstat"}), 2 * kBitmaps / 2) << "stats";
  EXPECT_EQ(Cli({"check", map}).status, 0);
  // b1999 is the last bitmap added, so finding it shows the list still reads through to the end.
  EXPECT_NE(Cli({"list", map}).out.find("b1999"), std::string::npos);
}
