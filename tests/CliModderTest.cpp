// What modders need after an edit: resign, check, --dry-run and --backup, end to end.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <filesystem>

#include "MapBuilder.h"
#include "RunProgram.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

// Runs the command-line program on maps built in temporary folders and judges it by exit status,
// printed text and the bytes left on disk. Tests go through Cli, while StoredSignature and Inode
// look at the map file directly, so a wrong report by the program cannot hide a wrong file. Status
// 0 stands for done or sound, and 1 for a refusal, a failed check or a finding. The tests share no
// state: each makes its own folder, and the order of commands matters only within a test, where a
// later run starts from what an earlier one saved.
ProgramResult Cli(const std::vector<std::string>& args) { return RunProgram(SABLEWREN_CLI, args); }

// Tells a save from no save. A save that puts a new file in the map's place gives the path another
// inode, even when the bytes come out the same, which comparing contents could not show.
ino_t Inode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_ino;
}

// Reads four bytes at offset 720 as a little-endian number, highest byte first: CD AB 34 12 grows
// through 0x12, 0x1234 and 0x1234AB to 0x1234ABCD. The cast to an unsigned byte matters where char
// is signed, since a byte such as 0xCD would otherwise be sign-extended and set all the upper
// bits. The file must hold at least 724 bytes.
std::uint32_t StoredSignature(const fs::path& map) {
  const std::string bytes = ReadWholeFile(map);
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[720 + i]);
  return v;
}

}  // namespace

TEST(CliResign, WritesTheXorWhenItDiffersAndLeavesARightOneAlone) {
  TempFolder folder;
  MapSpec spec = SampleSpec();
  // The expected value comes from the builder, not from the program under test. It has to be read
  // before sign is turned off, because the map built after that holds 0 at this offset.
  const std::uint32_t right = Read32(BuildMap(spec).map, 720);
  spec.sign = false;
  const auto map = BuildMap(spec).WriteTo(folder.path());

  // With --check the command only reports: status 1 for a wrong signature, and the stored 0 must
  // still be there afterwards.
  const ProgramResult check = Cli({"resign", "--check", map.string()});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("is wrong"), std::string::npos);
  EXPECT_EQ(StoredSignature(map), 0u);

  const ProgramResult sign = Cli({"resign", map.string()});
  EXPECT_EQ(sign.status, 0) << sign.err;
  char expected[64];
  std::snprintf(expected, sizeof expected, "was 0x00000000 and is now 0x%08X.", right);
  EXPECT_NE(sign.out.find(expected), std::string::npos) << sign.out;
  EXPECT_EQ(StoredSignature(map), right);

  // Already right: reported, and the file is not even rewritten.
  const auto inode = Inode(map);
  // The inode was taken after the first resign, whose own save may have replaced the file, so a
  // difference here could come only from this second run.
  const ProgramResult again = Cli({"resign", map.string()});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("is right"), std::string::npos);
  EXPECT_EQ(Inode(map), inode);
  EXPECT_EQ(Cli({"resign", "--check", map.string()}).status, 0);
}

// Two equal maps take two routes, one save with --resign against internalize followed by resign,
// and must end up byte for byte the same. Separate folders keep the runs from touching each
// other's files.
TEST(CliResign, InternalizeResignSignsInTheSameSaveAsResigningAfterwards) {
  TempFolder a, b;
  const auto mapA = BuildMap(SampleSpec()).WriteTo(a.path());
  const auto mapB = BuildMap(SampleSpec()).WriteTo(b.path());
  ASSERT_EQ(Cli({"internalize", mapA.string(), "--all", "--resign"}).status, 0);
  ASSERT_EQ(Cli({"internalize", mapB.string(), "--all"}).status, 0);
  EXPECT_EQ(Cli({"resign", "--check", mapB.string()}).status, 1);  // internalizing alone leaves it stale
  ASSERT_EQ(Cli({"resign", mapB.string()}).status, 0);
  EXPECT_EQ(ReadWholeFile(mapA), ReadWholeFile(mapB));
  EXPECT_EQ(Cli({"check", mapA.string()}).status, 0);
}

TEST(CliResign, ToTheValueTheMapHoldsLeavesItAloneAndEverySigningSaysSo) {
  TempFolder folder;
  const auto map = BuildMap(SampleSpec()).WriteTo(folder.path());
  // --to picks the value the map's words must XOR to, in place of the one they have now. The bytes
  // and the inode are kept from here on as the state a second, needless signing must not disturb.
  ASSERT_EQ(Cli({"resign", map.string(), "--to", "0x1234ABCD"}).status, 0);
  const std::string signedOnce = ReadWholeFile(map);
  const auto inode = Inode(map);

  const ProgramResult again = Cli({"resign", map.string(), "--to", "305441741"});  // the same value in decimal
  EXPECT_EQ(again.status, 0) << again.err;
  // The whole output is compared, not searched, so an extra line such as a report of a save would
  // fail the test.
  EXPECT_EQ(again.out, "The signature of " + map.string() + " is already 0x1234ABCD, and the map's words XOR to it.\n");
  EXPECT_EQ(Inode(map), inode);  // not saved again
  EXPECT_TRUE(ReadWholeFile(map) == signedOnce);

  // Hexadecimal digits are taken in lower case too, and the report prints them in upper case.
  const ProgramResult check = Cli({"check", map.string(), "--signature", "0x1234abcd"});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, map.string() + " is sound, and its words XOR to 0x1234ABCD.\n");

  // A command that signs the map in its save says so, with the value it stored.
  const auto other = BuildMap(SampleSpec()).WriteTo(folder / "other");
  const ProgramResult internalized = Cli({"internalize", other.string(), "--all", "--resign"});
  ASSERT_EQ(internalized.status, 0) << internalized.err;
  char line[128];
  // The expected line is made from the signature read out of the file after the run, so the
  // program must report what it really stored. %08X keeps leading zeros, as the program's text
  // does.
  std::snprintf(line, sizeof line, ": its signature is now 0x%08X.\n", StoredSignature(other));
  EXPECT_TRUE(internalized.out.ends_with(std::string("Signed the map") + line)) << internalized.out;
  ASSERT_EQ(Cli({"extract", other.string(), "--all", "--output-dir", (folder / "pictures").string()}).status, 0);
  // Puts the crosshair's picture in the place of the sparks' one, so that the import has a change
  // to make. Pictures just extracted match their chunks, and without a change there would be no
  // save to sign.
  fs::copy_file(folder / "pictures" / "ui" / "hud" / "crosshair_1.png",
                folder / "pictures" / "effects" / "bitmaps" / "sparks_1.png", fs::copy_options::overwrite_existing);
  const ProgramResult imported = Cli({"import", other.string(), "--all", "--input-dir", (folder / "pictures").string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  std::snprintf(line, sizeof line, ": its signature is now 0x%08X.\n", StoredSignature(other));
  EXPECT_NE(imported.out.find(std::string("Signed the map") + line), std::string::npos) << imported.out;
  EXPECT_EQ(Cli({"resign", "--check", other.string()}).status, 0);
  // Finding "Imported" comes first for a reason: the absence of "Signed" proves something about
  // --no-resign only if the run did change the map.
  const ProgramResult unsigned_ =
      Cli({"import", other.string(), "--bitmap", "effects\\bitmaps\\sparks", "--no-resign",
           (folder / "pictures" / "objects" / "weapons" / "rifle" / "bitmaps" / "rifle_3.png").string()});
  ASSERT_EQ(unsigned_.status, 0) << unsigned_.err;
  EXPECT_NE(unsigned_.out.find("Imported"), std::string::npos) << unsigned_.out;
  EXPECT_EQ(unsigned_.out.find("Signed"), std::string::npos) << unsigned_.out;
}

TEST(CliReadOnly, ListAndCheckNeverSayTheyLeftTheMapAsItWas) {
  TempFolder folder;
  const fs::path missing = folder / "nothere.map";
  for (const char* verb : {"list", "check"}) {
    const ProgramResult r = Cli({verb, missing.string()});
    EXPECT_EQ(r.status, 1) << verb;
    // An exact comparison, as the point is what must not follow: the sentence that the map was not
    // changed, which makes no sense for verbs that just read.
    EXPECT_EQ(r.err, "Could not read \"" + missing.string() + "\": it does not exist.\n") << verb;
  }
  // A verb that may change a map still says it did not.
  EXPECT_NE(Cli({"resign", missing.string()}).err.find("The map was not changed."), std::string::npos);
}

TEST(CliCheck, ASoundMapIsSoundAndEachDamageIsFoundAndNamed) {
  // Each row changes the specification before the map is built, so the damage is in the file from
  // the start. The messages number tags from 0 and chunks from 1: tags[3].chunks[0] is reported as
  // "tag 3" and "chunk 1".
  const struct {
    const char* what;
    void (*damage)(MapSpec&);
    // A piece of the report that names the damage; null marks the row whose map is sound and whose
    // status must be 0.
    const char* finding;
  } cases[] = {
      {"sound", [](MapSpec&) {}, nullptr},
      {"unsigned", [](MapSpec& s) { s.sign = false; }, "signature: the signature at offset 720 is 0x00000000"},
      {"file size", [](MapSpec& s) { s.tailBytes = 100; }, "file size: the header gives the file size"},
      {"chunk count", [](MapSpec& s) { s.tags[2].chunkCount = 1000; },
       "chunks: tag 2 (bitm objects\\weapons\\rifle\\bitmaps\\rifle): The map is damaged"},
      {"raw data", [](MapSpec& s) { s.tags[3].chunks[0].rawOffset = 0x00FFF000; },
       "raw data: tag 3 (bitm effects\\bitmaps\\sparks), chunk 1"},
      {"shared raw data", [](MapSpec& s) { s.tags[6].chunks[0].rawOffset = 0x8FFFF000; },
       "of shared.map (raw offset 0x8FFFF000), runs past its end"},
      {"tag count", [](MapSpec& s) { s.damage.tagCount = 99999; }, "index: The map is damaged"},
      {"name table", [](MapSpec& s) {
         s.namesLast = true;
         s.damage.unterminatedNames = true;
       }, "names: The map is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    MapSpec spec = SampleSpec();
    c.damage(spec);
    const auto map = BuildMap(spec).WriteTo(folder.path());
    const std::string before = ReadWholeFile(map);
    const ProgramResult r = Cli({"check", map.string()});
    EXPECT_EQ(r.status, c.finding ? 1 : 0) << r.out;
    if (c.finding) {
      EXPECT_NE(r.out.find(c.finding), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find("is sound."), std::string::npos) << r.out;
    }
    // Holds for the damaged maps as well: check reports and repairs nothing.
    EXPECT_EQ(ReadWholeFile(map), before);
  }
}

TEST(CliCheck, MissingSharedMapsAreReportedAndJsonListsTheFindings) {
  TempFolder folder;
  const auto map = BuildMap(SampleSpec()).WriteTo(folder.path());
  // Removing one shared map must give a single finding for that file, not one for each chunk that
  // lives in it.
  fs::remove(folder / "mainmenu.map");
  const ProgramResult r = Cli({"check", map.string(), "--json"});
  EXPECT_EQ(r.status, 1);
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["sound"], false);
  ASSERT_EQ(json["findings"].size(), 1u);
  EXPECT_EQ(json["findings"][0]["check"], "raw data");
  EXPECT_EQ(json["findings"][0]["message"], "mainmenu.map is missing, so its chunks were not checked");

  fs::create_directory(folder / "elsewhere");
  for (const char* name : {"shared.map", "single_player_shared.map"}) fs::copy_file(folder / name, folder / "elsewhere" / name);
  BuildMap(SampleSpec()).WriteTo(folder / "other");
  // The first folder has lost its mainmenu.map, so a second build supplies one. The map's own
  // folder still lacks it, and status 0 therefore shows that the shared maps were read from
  // --shared-dir.
  fs::copy_file(folder / "other" / "mainmenu.map", folder / "elsewhere" / "mainmenu.map");
  EXPECT_EQ(Cli({"check", map.string(), "--shared-dir", (folder / "elsewhere").string()}).status, 0);
}

TEST(CliDryRun, WritesNothingAndReportsWhatTheRealRunThenDoes) {
  for (bool proper : {false, true}) {
    TempFolder folder;
    const auto map = BuildMap(SampleSpec()).WriteTo(folder.path());
    std::vector<std::string> args{"internalize", map.string(), "--all"};
    if (proper) args.insert(args.end(), {"--method", "proper", "--yes"});
    // Takes in the shared maps beside the map as well. The file count then catches anything added
    // or removed, and the byte comparison anything altered.
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& e : fs::directory_iterator(folder.path())) before.emplace_back(e.path().string(), ReadWholeFile(e.path()));

    auto dry = args;
    dry.push_back("--dry-run");
    const ProgramResult plan = Cli(dry);
    ASSERT_EQ(plan.status, 0) << plan.err;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.path())) ++files;
    EXPECT_EQ(files, before.size());
    for (const auto& [path, bytes] : before) EXPECT_EQ(ReadWholeFile(path), bytes) << path;

    const ProgramResult real = Cli(args);
    ASSERT_EQ(real.status, 0) << real.err;
    // Each "Would add 0xN bytes at 0xP for the raw data of B reflexive number K" matches
    // "Done 0xN Bytes Have Been Added To sample At 0xP For The Raw Data Of B Reflexive Number K".
    std::istringstream planned(plan.out), done(real.out);
    std::string p, d;
    int lines = 0;
    // The real run's line is read first, so the loop ends with its output and the plan's closing
    // "Dry run" line is not paired with anything. Requiring 8 pairs also rules out passing on
    // empty output.
    while (std::getline(done, d) && std::getline(planned, p)) {
      // Cuts the size out from behind "Done ": in "Done 0x1A0 Bytes" it runs from position 5 to
      // the next space and gives "0x1A0".
      const std::string size = d.substr(5, d.find(' ', 5) - 5);
      // Adding 4 steps over " At " and stays on the "0x"; ten characters are that prefix and eight
      // digits.
      const std::string at = d.substr(d.find(" At 0x") + 4, 10);
      const std::string of = d.substr(d.find("Of ") + 3, d.find(" Reflexive") - d.find("Of ") - 3);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The reflexive number behind the prefix is not compared.
      EXPECT_EQ(p.rfind("Would add " + size + " bytes at " + at + " for the raw data of " + of + " reflexive number", 0), 0u)
          << p << "\n" << d;
      ++lines;
    }
    EXPECT_EQ(lines, 8);
    EXPECT_NE(plan.out.find("Dry run: nothing was written."), std::string::npos);
  }
}

TEST(CliBackup, HoldsTheExactOldBytesAndNeverOverwritesAFile) {
  TempFolder folder;
  const auto map = BuildMap(SampleSpec()).WriteTo(folder.path());
  const std::string before = ReadWholeFile(map);
  const auto backup = folder / "before internalizing.map";
  ASSERT_EQ(Cli({"internalize", map.string(), "--all", "--backup", backup.string()}).status, 0);
  EXPECT_EQ(ReadWholeFile(backup), before);
  // Without a real change to the map, a backup equal to the old bytes would prove nothing.
  EXPECT_NE(ReadWholeFile(map), before);

  const std::string after = ReadWholeFile(map);
  WriteWholeFile(folder / "taken.map", "someone's file");
  // The --all run above has already taken this chunk into the map, yet the message must be about
  // the taken backup name, and both files must stay as they are.
  const ProgramResult r = Cli({"internalize", map.string(), "--bitmap", "ui\\hud\\crosshair", "--chunk", "1",
                               "--backup", (folder / "taken.map").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWholeFile(folder / "taken.map"), "someone's file");
  EXPECT_EQ(ReadWholeFile(map), after);
}
