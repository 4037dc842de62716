// Bad input of every kind through the command line: each gives a clear message naming the problem,
// exit status 1, no temporary file left, and the map byte-identical.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "MapBuilder.h"
#include "RunProgram.h"
#include "ScopedMount.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

// Runs the program with no limits set. The tests that need a memory limit call RunProgram
// themselves with a RunOptions.
ProgramResult Cli(const std::vector<std::string>& args) { return RunProgram(SABLEWREN_CLI, args); }

// Walks subfolders too, so a file left inside a mounted "disk" folder shows up as well. The names
// are sorted because directory iteration has no fixed order, and two snapshots of an unchanged
// folder must compare equal.
std::vector<std::string> Files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Starts from a fresh SampleSpec on each call, so one row's damage cannot reach another. The
// parameter is a plain function pointer, which means only lambdas without captures can be passed.
MapSpec With(void (*damage)(MapSpec&)) {
  MapSpec spec = SampleSpec();
  damage(spec);
  return spec;
}

// One row of the table below. The test loop takes args[1] as the map to watch, so prepare must
// return the verb first and the map's path second.
struct Case {
  const char* what;
  // Prepares the folder (the sample map and its shared maps are there) and returns the arguments
  // after "sablewren-cli"; an empty result skips the case, with the reason in `skip`.
  std::function<std::vector<std::string>(const fs::path& folder, std::string& skip, std::unique_ptr<ScopedMount>& disk)>
      prepare;
  // Looked for as a part of stderr, so a row can leave out the temporary folder's path and give
  // only the stretch that names the problem.
  const char* message;
  int status = 1;
  const char* out = nullptr;  // for a report on stdout, which must then parse as JSON: a part of it
};

const char* kCrosshair = "ui\\hud\\crosshair";

// Only builds the arguments; the test loop runs them. The sample keeps this chunk's raw data in
// shared.map, which is why the rows that damage or replace shared.map use it.
std::vector<std::string> InternalizeCrosshair(const fs::path& map) {
  return {"internalize", map.string(), "--bitmap", kCrosshair, "--chunk", "1"};
}

// Writes the damaged map beside the intact sample and returns arguments that ask for all bitmaps.
// The path sits at index 1, where both the test loop and the chunk count row read it.
std::vector<std::string> WriteBad(const fs::path& folder, const MapSpec& spec) {
  return {"internalize", BuildMap(spec).WriteTo(folder, "bad.map").string(), "--all"};
}

}  // namespace

// Each row gets its own folder with a fresh sample. Its prepare step does the damage, then the
// map's bytes and the folder's names are recorded, the program runs, and both are compared again.
TEST(CliFaults, EveryBadInputIsRefusedClearlyAndLosesNothing) {
  const Case cases[] = {
      {"a missing map", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) { return InternalizeCrosshair(f / "none.map"); },
       "none.map\": it does not exist."},
      {"a directory", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         fs::create_directory(f / "dir.map");
         return InternalizeCrosshair(f / "dir.map");
       }, "dir.map\": it is a directory."},
      {"an empty file", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         WriteWholeFile(f / "empty.map", "");
         return InternalizeCrosshair(f / "empty.map");
       }, "empty.map\": it is empty."},
      {"a file of 440 bytes", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // 440 is 0x1B8, so the end named in the message, 0x1B9 or 441, is just one byte past the
         // file.
         WriteWholeFile(f / "short.map", std::string(440, '\0'));
         return InternalizeCrosshair(f / "short.map");
       }, "the map name in the header would end at offset 0x000001B9, past the file's end (it is 440 bytes long)"},
      {"a tag count past the end", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         return WriteBad(f, With([](MapSpec& s) { s.damage.tagCount = 100000; }));
       }, "the tag index of 100000 tags would end at offset"},
      {"a class count past the end", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // The largest 32-bit value: a table size worked out in 32 bits would wrap round to
         // something small and could pass a bounds check.
         return WriteBad(f, With([](MapSpec& s) { s.damage.classCountStored = 0xFFFFFFFF; }));
       }, "the index header with its 4294967295 tag classes would end"},
      {"an index offset past the end", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // The message names 0x01000003 because a four-byte field that starts at 0x01000000 has
         // its last byte there.
         return WriteBad(f, With([](MapSpec& s) { s.damage.indexOffset = 0x01000000; }));
       }, "it has no byte at offset 0x01000003"},
      {"a name table offset past the end", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         return WriteBad(f, With([](MapSpec& s) { s.damage.namesOffset = 0xFFFFFFF0; }));
       }, "the tag name table would end at offset 0xFFFFFFF0"},
      {"a name table without terminators", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         return WriteBad(f, With([](MapSpec& s) {
           // The search for a terminator has to run into the end of the file, so nothing that
           // might hold a zero byte may follow the names.
           s.namesLast = true;
           s.damage.unterminatedNames = true;
         }));
       }, "holds only 0 of the 10 tag names before the file ends"},
      {"a chunk count of 4294967295", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // WriteBad is used here only for the path it returns. The run then asks for the crosshair
         // alone, so tag 6 of the sample has to stay that bitmap if SampleSpec is reordered.
         const auto args = WriteBad(f, With([](MapSpec& s) { s.tags[6].chunkCount = 0xFFFFFFFF; }));
         return InternalizeCrosshair(args[1]);
       }, "the table of 4294967295 chunks of the bitmap"},
      {"a shared map shorter than the raw data needs", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         fs::resize_file(f / "shared.map", 3000);
         return InternalizeCrosshair(f / "sample.map");
       }, "shared.map\", which is only 3000 bytes long"},
      {"a shared map that is a directory", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // The file must go first, since a directory cannot be created over an existing file.
         fs::remove(f / "shared.map");
         fs::create_directory(f / "shared.map");
         return InternalizeCrosshair(f / "sample.map");
       }, "shared.map\": it is a directory."},
      {"a shared map that cannot be read", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         fs::remove(f / "shared.map");
         // Permission bits do not stop root, so the row needs another unreadable thing there, and
         // its expected message is picked by the same geteuid test. Opening a pipe for reading
         // normally blocks until a writer comes, so the program has to look at the file type
         // before it opens the path.
         if (::geteuid() == 0) {
           ::mkfifo((f / "shared.map").c_str(), 0600);  // root reads any file: a pipe is not a map either
         } else {
           WriteWholeFile(f / "shared.map", std::string(100000, 's'));
           fs::permissions(f / "shared.map", fs::perms::none);
         }
         return InternalizeCrosshair(f / "sample.map");
       }, ::geteuid() == 0 ? "shared.map\": it is not a regular file." : "shared.map\": permission denied."},
      {"a read-only map file", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // There is no separate branch for root here: the refusal is expected even when the user
         // could write despite the cleared bits.
         fs::permissions(f / "sample.map", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return InternalizeCrosshair(f / "sample.map");
       }, "sample.map\" is read-only: make it writable to internalize into it."},
      {"a map shorter than its header says", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // The header keeps the old size, so the file is now 16 bytes shorter than it claims.
         fs::resize_file(f / "sample.map", fs::file_size(f / "sample.map") - 16);
         return std::vector<std::string>{"internalize", (f / "sample.map").string(), "--bitmap",
                                         "objects\\weapons\\rifle\\bitmaps\\rifle", "--chunk", "1"};
       }, "but its header gives its size as"},
      {"a missing shared map in a folder with spaces and accents", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // The new folder is empty while shared.map still lies beside the sample, so the message
         // also shows that --shared-dir replaces the default place and does not merely add to it.
         fs::create_directory(f / "dossier \xC3\xA9t\xC3\xA9");
         auto args = InternalizeCrosshair(f / "sample.map");
         args.insert(args.end(), {"--shared-dir", (f / "dossier \xC3\xA9t\xC3\xA9").string()});
         return args;
       }, "dossier \xC3\xA9t\xC3\xA9/shared.map\": it does not exist."},
      {"the map given as its own shared map", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         auto args = InternalizeCrosshair(f / "sample.map");
         args.insert(args.end(), {"--shared", (f / "sample.map").string()});
         return args;
       }, "sample.map\" is the map itself, not shared.map, the shared map the chunk's raw data lies in."},
      {"a shared map of another kind", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         auto args = InternalizeCrosshair(f / "sample.map");
         args.insert(args.end(), {"--shared", (f / "mainmenu.map").string()});
         return args;
       }, "mainmenu.map\" is the main menu's shared map (mainmenu.map) (map type 2 in its header), not shared.map"},
      {"a header file size inside the tag index", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // BuildMap runs before the assignment, so the index offset comes from the undamaged map.
         // Adding 64 puts the claimed end of the file inside the index.
         return WriteBad(f, With([](MapSpec& s) { s.damage.fileSize = static_cast<std::uint32_t>(BuildMap(s).indexOffset + 64); }));
       }, "the tag index ends at"},
      {"a file of /sys, shorter than its size says", [](const fs::path&, std::string& skip, std::unique_ptr<ScopedMount>&) {
         // The kernel reports a page, often 4096 bytes, as the size of such a file, though its
         // text is far shorter. That gives a short read without any race to stage.
         const fs::path file = "/sys/kernel/mm/transparent_hugepage/enabled";
         std::error_code ec;
         if (fs::file_size(file, ec) != 4096 || ec) {
           skip = "no /sys file of 4096 bytes here";
           return std::vector<std::string>{};
         }
         return std::vector<std::string>{"list", file.string()};
       }, "enabled\": it could not be read whole (its size says 4096 bytes, but its data ends at byte "},
      {"a map with another hard link", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // A rename puts a new file under the one name, so also.map would go on pointing at the
         // old contents.
         fs::create_hard_link(f / "sample.map", f / "also.map");
         return InternalizeCrosshair(f / "sample.map");
       }, "it has 1 other hard link, which saving it by rename would split from it"},
      {"a text file resigned", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         std::string text;
         while (text.size() < 4096) text += "Not a map, only a note whose bytes 8 to 11 give its own size. ";
         text.resize(4096);
         // Little-endian 0x00001000, which is 4096, the length of the text. The size field
         // therefore agrees with the file, and the refusal has to come from the missing magic. The
         // explicit length 4 is needed because the literal holds zero bytes, the first of which
         // would otherwise end the string.
         text.replace(8, 4, std::string("\x00\x10\x00\x00", 4));
         WriteWholeFile(f / "note.map", text);
         return std::vector<std::string>{"resign", (f / "note.map").string()};
       }, "The map is damaged or is not a Halo 2 map: offset 0 does not hold the \"head\" magic."},
      {"a path that is not UTF-8, in a JSON report", [](const fs::path& f, std::string&, std::unique_ptr<ScopedMount>&) {
         // The byte 0xFF never occurs in UTF-8. The report must show U+FFFD (EF BF BD) in its
         // place, because a raw 0xFF would make the JSON invalid. This row expects success, with
         // status 0.
         const fs::path map = f / "bad\xFF.map";
         fs::copy_file(f / "sample.map", map);
         return std::vector<std::string>{"check", map.string(), "--json"};
       }, "", 0, "bad\xEF\xBF\xBD.map"},
      {"a folder where no temporary file can be made", [](const fs::path& f, std::string& skip, std::unique_ptr<ScopedMount>& disk) {
         fs::create_directory(f / "disk");
         // Of the two inodes, the root directory of the mount takes one and the copied map the
         // other, so creating a temporary file fails. The shared maps stay outside and are reached
         // through --shared-dir.
         disk = std::make_unique<ScopedMount>(f / "disk", "1m,nr_inodes=2");
         if (!disk->mounted()) {
           skip = disk->whyNot();
           return std::vector<std::string>{};
         }
         fs::copy_file(f / "sample.map", f / "disk" / "sample.map");  // the last free inode
         auto args = InternalizeCrosshair(f / "disk" / "sample.map");
         args.insert(args.end(), {"--shared-dir", f.string()});
         return args;
       }, "no temporary file could be made in its folder"},
      {"a full file system", [](const fs::path& f, std::string& skip, std::unique_ptr<ScopedMount>& disk) {
         fs::create_directory(f / "disk");
         // The limit has to hold the sample, or copy_file would throw, yet be too small for the
         // internalized map to be written beside it.
         disk = std::make_unique<ScopedMount>(f / "disk", "16k");
         if (!disk->mounted()) {
           skip = disk->whyNot();
           return std::vector<std::string>{};
         }
         fs::copy_file(f / "sample.map", f / "disk" / "sample.map");
         return std::vector<std::string>{"internalize", (f / "disk" / "sample.map").string(), "--all",
                                         "--shared-dir", f.string()};
       }, "\": the disk is full."},
  };

  int checked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    BuildMap(SampleSpec()).WriteTo(folder.path(), "sample.map");
    std::string skip;
    std::unique_ptr<ScopedMount> disk;  // unmounted before the folder goes
    const std::vector<std::string> args = c.prepare(folder.path(), skip, disk);
    // GTEST_SKIP would leave the whole test, so a skipped row is only printed and the loop goes on
    // with the next one.
    if (args.empty()) {
      std::printf("skipped \"%s\": %s\n", c.what, skip.c_str());
      continue;
    }
    const fs::path map = args[1];
    // False for the missing map and for the directory, which have no contents to compare.
    const bool mapExists = fs::is_regular_file(map);
    const std::string before = mapExists ? ReadWholeFile(map) : "";
    // Taken after prepare, so the files a row makes for itself do not count as left behind.
    const auto filesBefore = Files(folder.path());

    const ProgramResult r = Cli(args);

    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.out == nullptr) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
      // accept reports a parse failure as false and does not throw, and it also rejects text that
      // is not valid UTF-8.
      EXPECT_TRUE(nlohmann::json::accept(r.out)) << r.out;
    }
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (mapExists) {
      EXPECT_EQ(ReadWholeFile(map), before);
    }
    EXPECT_EQ(Files(folder.path()), filesBefore) << "a file was left behind";
    ++checked;
  }
  // The table has 25 rows, and three of them can skip: the /sys file and the two small disks. A
  // new row raises this number by one, unless it can skip too.
  EXPECT_GE(checked, 22);  // the cases that need a small disk or /sys may be skipped
}

TEST(CliFaults, AFilePast4GiBIsNotAMapAndTakesNoMemoryToSaySo) {
  TempFolder folder;
  const fs::path big = folder / "big.map";
  const std::uintmax_t length = std::uintmax_t{64} << 30;
  // The file begins with the magic, so it is not refused for lacking that; the message expected
  // below is about the length.
  WriteWholeFile(big, "head");
  std::error_code ec;
  fs::resize_file(big, length, ec);  // sparse
  if (ec) GTEST_SKIP() << "no sparse 64 GiB file here: " << ec.message();
  for (const char* verb : {"list", "check", "resign", "internalize"}) {
    std::vector<std::string> args{verb, big.string()};
    if (std::string(verb) == "internalize") args.push_back("--all");
    RunOptions options;
#if !defined(__SANITIZE_ADDRESS__)  // which reserves more address space than any limit leaves
    options.addressSpace = std::uint64_t{1} << 30;  // far less than the file's length
#endif
    const ProgramResult r = RunProgram(SABLEWREN_CLI, args, options);
    EXPECT_EQ(r.status, 1) << verb << ": " << r.err;
    // Only a verb that may change a map says that it did not.
    const bool readOnly = std::string(verb) == "list" || std::string(verb) == "check";
    EXPECT_TRUE(r.err.ends_with("big.map\" is 68719476736 bytes long, more than the 4 GiB that a map's 32-bit offsets can "
                                "reach: it is not a Halo 2 map." + std::string(readOnly ? "" : " The map was not changed.") + "\n"))
        << verb << ": " << r.err;
  }
  // Only the length is compared, as reading back 64 GiB would take far too long.
  EXPECT_EQ(fs::file_size(big), length);
}

// Cuts the map at 1, 312, 623 and so on. The step is odd, so the cuts fall at varying alignments.
// The loop stops short of the full size, where the map would be whole again.
TEST(CliFaults, AMapTruncatedAnywhereIsRefusedAndLeftAsItWas) {
  const BuiltMap good = BuildMap(SampleSpec());
  TempFolder folder;
  good.WriteTo(folder.path(), "sample.map");
  int refused = 0;
  for (std::size_t at = 1; at < good.map.size(); at += 311) {
    fs::resize_file(folder / "sample.map", at);
    const std::string before = ReadWholeFile(folder / "sample.map");
    const ProgramResult r = Cli({"internalize", (folder / "sample.map").string(), "--all"});
    EXPECT_EQ(r.status, 1) << at;
    EXPECT_EQ(ReadWholeFile(folder / "sample.map"), before) << at;
    refused += r.status == 1;
    // Restores the whole map before the next cut, since resize_file to a larger size would fill
    // the gap with zeros and not with the map's bytes.
    good.WriteTo(folder.path(), "sample.map");
  }
  // Keeps the test from passing on a sample so small that the loop hardly runs.
  EXPECT_GT(refused, 25);
}

TEST(CliFaults, TooLittleMemoryIsARefusalOfEveryVerbAndLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
  constexpr std::uint32_t MiB = 1u << 20;
  MapSpec spec;
  spec.sign = false;
  // The internal chunk alone makes the map larger than the 100 MiB limit below. The last command
  // asks only for the 1 MiB shared bitmap and must still be refused, so it is the map's own size
  // that counts there.
  spec.tags = {Bitmap("big\\internal", {Chunk(RawHome::Internal, 160 * MiB)}),
               Bitmap("big\\shared", {Chunk(RawHome::Shared, MiB)})};
  TempFolder folder;
  const fs::path map = BuildMap(spec).WriteTo(folder.path(), "big.map");
  const std::string before = ReadWholeFile(map);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list", map.string()},
           {"check", map.string(), "--json"},
           {"resign", map.string()},
           {"internalize", map.string(), "--all"},
           {"internalize", map.string(), "--bitmap", "big\\shared", "--chunk", "1"},
       }) {
    RunOptions options;
    options.addressSpace = std::uint64_t{100} * MiB;
    const ProgramResult r = RunProgram(SABLEWREN_CLI, args, options);
    EXPECT_EQ(r.status, 1) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("not enough memory"), std::string::npos) << args[0] << ": " << r.err;
    const bool readOnly = args[0] == "list" || args[0] == "check";
    // Both sides are booleans, so this fails when a changing verb leaves the sentence out and also
    // when a read-only verb prints it.
    EXPECT_EQ(r.err.find("The map was not changed.") != std::string::npos, !readOnly) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // One comparison after the loop is enough for all five runs, because the map is never rewritten
  // between them.
  EXPECT_EQ(ReadWholeFile(map), before);
#endif
}

// The map holds its names with one byte per accented letter (E9 for é), while the command line and
// the output use UTF-8 (C3 A9). The tag is found only if the program converts between the two.
TEST(CliFaults, SpacesAndAccentsInNamesAndPathsWork) {
  TempFolder folder;
  MapSpec spec;
  spec.mapName = "m\xE9tro";
  spec.tags = {Bitmap("ui\\caf\xE9 cr\xE8me", {Chunk(RawHome::Shared, 3000)})};
  const fs::path dir = folder / "mes cartes \xC3\xA0 moi";
  // The folder is not created here, so WriteTo is relied on to make it.
  const auto map = BuildMap(spec).WriteTo(dir, "ma carte.map");
  const ProgramResult r = Cli({"internalize", map.string(), "--bitmap", "ui\\caf\xC3\xA9 cr\xC3\xA8me", "--chunk", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The 3000 bytes of raw data are padded by 72 to 3072, which is 0xC00. Comparing rfind from
  // position 0 with 0 demands that the output begins with this text; the address after it is left
  // open.
  EXPECT_EQ(r.out.rfind("Done 0xC00 Bytes Have Been Added To m\xC3\xA9tro At 0x", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("For The Raw Data Of ui\\caf\xC3\xA9 cr\xC3\xA8me Reflexive Number 1"), std::string::npos);
}
