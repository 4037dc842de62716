// The tables a map names by their file offsets (the string ids, the low-detail bitmap data, the
// tag names, the globals' localized string tables, the PC's tables) through the command line: the
// proper method moves each behind the index and sets its offset, or refuses naming it; check
// reports one outside the map; an import never writes over one in place.
#include <gtest/gtest.h>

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
constexpr const char* kSparks = "effects\\bitmaps\\sparks";

// Returns a reference into the built map, which has to outlive it. An unknown name throws and so
// fails the test, instead of letting it go on with the wrong table.
const BuiltTable& TableOf(const BuiltMap& built, const std::string& what) {
  for (const BuiltTable& t : built.tables) {
    if (t.what == what) return t;
  }
  throw std::out_of_range("no table " + what);
}

// Every table the built map names, read where the map `after` now stores its offset (a language
// entry lies in the globals' meta, which moved up with the index): the table's own bytes.
void ExpectEveryTableWhereItsOffsetSays(const BuiltMap& built, const std::string& after) {
  // The header stores the index offset at byte 16, so the difference from the built one is how
  // many bytes went in before the index. It is taken in 64 bits so that a smaller offset gives a
  // negative number and does not wrap.
  const std::int64_t inserted = std::int64_t{U32(after, 16)} - built.indexOffset;
  for (const BuiltTable& t : built.tables) {
    SCOPED_TRACE(t.what);
    // An offset field behind the index moved along with it. With the index at 0x8000 and 0x4000
    // bytes inserted, a field built at 0x9000 is read at 0xD000, while one in the header stays
    // where it was.
    const std::int64_t field = t.offsetField >= built.indexOffset ? t.offsetField + inserted : t.offsetField;
    const std::int64_t at = U32(after, field);
    // Has to stop here on a failure, since substr would throw or come back short for a table that
    // runs past the end.
    ASSERT_LE(at + static_cast<std::int64_t>(t.bytes.size()), static_cast<std::int64_t>(after.size()));
    EXPECT_EQ(after.substr(static_cast<std::size_t>(at), t.bytes.size()), std::string(t.bytes.begin(), t.bytes.end()));
    // A table's offset must change exactly when the table was built at or behind the index. This
    // catches a table left behind and also one in front that was moved without need.
    EXPECT_EQ(at != t.position, t.position >= built.indexOffset) << "at " << Hex(at) << ", built at " << Hex(t.position);
  }
}

}  // namespace

// A PC multiplayer map: no globals tag, its languages in the header's locale globals.
MapSpec PcWithoutGlobals() {
  MapSpec spec = PcSampleSpec();
  std::erase_if(spec.tags, [](const TagSpec& t) { return t.tagClass == "matg"; });
  return spec;
}

TEST(MapTables, TheProperMethodMovesEveryTableBehindTheIndexAndSetsItsOffsetOnEveryPath) {
  // The first word of args is the verb, and the map's path is put in after it; the rest follow in
  // order.
  struct Path {
    const char* name;
    MapSpec spec;
    std::vector<std::string> args;  // after the map
  };
  const std::vector<Path> paths = {
      {"one chunk", SampleSpec(), {"internalize", "--bitmap", kRifle, "--chunk", "1"}},
      {"--all", SampleSpec(), {"internalize", "--all"}},
      {"--class all --all", RawSampleSpec(), {"internalize", "--class", "all", "--all"}},
      {"import", SampleSpec(), {"import", "--bitmap", kRifle, "--chunk", "1", "PICTURE"}},
      {"--all of a PC map", PcSampleSpec(), {"internalize", "--all"}},
      {"--all of a PC map without globals", PcWithoutGlobals(), {"internalize", "--all"}},
  };
  for (const Path& path : paths) {
    // The six paths run with both layouts, twelve runs in all, because the tables in front of the
    // index must stay and those behind it must move.
    for (const bool behind : {false, true}) {
      SCOPED_TRACE(std::string(path.name) + (behind ? ", tables behind the index" : ", tables in front of the index"));
      // A copy, since the list is const and the layout differs between the two passes.
      MapSpec spec = path.spec;
      spec.tablesBehindIndex = behind;
      const BuiltMap built = BuildMap(spec);
      TempFolder folder;
      const fs::path map = built.WriteTo(folder.path(), "tables.map");
      WritePng(folder.path() / "picture.png", 128, 128, 5);
      std::vector<std::string> args{path.args.front(), map.string()};
      for (std::size_t k = 1; k < path.args.size(); ++k) {
        // PICTURE stands for a path that is not known until the temporary folder exists.
        args.push_back(path.args[k] == "PICTURE" ? (folder.path() / "picture.png").string() : path.args[k]);
      }
      args.insert(args.end(), {"--method", "proper", "--yes"});
      const ProgramResult r = Cli(args);
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string after = ReadWholeFile(map);
      // Without growth in front of the index nothing would have moved, and the check of the tables
      // below would prove little.
      ASSERT_GT(U32(after, 16), built.indexOffset);
      ExpectEveryTableWhereItsOffsetSays(built, after);
      if (path.args.front() != "import") {  // an import signs the map itself
        ASSERT_EQ(Cli({"resign", map.string()}).status, 0);
      }
      // check also looks at the signature, so the map has to be signed by now.
      const ProgramResult check = Cli({"check", map.string()});
      EXPECT_EQ(check.status, 0) << check.out;
    }
  }
}

TEST(MapTables, ATableTheProperMethodMayNotMoveOrWouldSplitIsRefusedNamingIt) {
  const BuiltMap built = BuildMap(SampleSpec());
  const BuiltTable& strings = TableOf(built, "string id table");
  const std::int64_t index = built.indexOffset;
  // The first case puts the string ids 16 bytes before the index, so the rest of the table reaches
  // into it and an insertion at the index would cut it in two. The second writes the header's tag
  // name field at 708 so that the names seem to start 512 bytes before the end of the file, behind
  // the index.
  const struct {
    const char* name;
    std::int64_t field;
    std::uint32_t value;
    std::string says;
  } cases[] = {
      {"the string id table running into the index", strings.offsetField, static_cast<std::uint32_t>(index - 16),
       "The proper method would split the string id table (" + std::to_string(strings.bytes.size()) + " bytes at " +
           Hex(index - 16) + "), which runs into the tag index at " + Hex(index)},
      {"the tag name table behind the index", 708, static_cast<std::uint32_t>(built.fileSize - 512),
       "The proper method would move the tag name table at " + Hex(built.fileSize - 512) +
           ", which lies behind the tag index at " + Hex(index) + ", away from where the header points."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "tables.map");
    // The changed bytes are written to the file and also kept, so the last comparison is with the
    // damaged map and not with the built one.
    std::string bytes = ReadWholeFile(map);
    Set32(bytes, c.field, c.value);
    WriteWholeFile(map, bytes);
    const ProgramResult r = Cli({"internalize", map.string(), "--all", "--method", "proper", "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(ReadWholeFile(map) == bytes);
  }
}

TEST(MapTables, ALocalizedStringTableOutsideTheMapIsReportedAndRefusesEverySave) {
  const BuiltMap built = BuildMap(SampleSpec());
  const BuiltTable& table = TableOf(built, "localized string table 3");
  // An offset 4 bytes before the end leaves no room for the table, and 0x100 lies inside the
  // header. The two cases test the upper and the lower bound of where a table may be.
  const struct {
    const char* name;
    std::uint32_t value;
  } cases[] = {{"past the end", static_cast<std::uint32_t>(built.fileSize - 4)}, {"in the header", 0x100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "tables.map");
    std::string bytes = ReadWholeFile(map);
    Set32(bytes, table.offsetField, c.value);
    WriteWholeFile(map, bytes);
    // Signing is a save as well and must be refused, so check sees this map unsigned. That is why
    // its report is searched for the sentence about the table and not compared as a whole.
    ASSERT_EQ(Cli({"resign", map.string()}).status, 1);
    const ProgramResult check = Cli({"check", map.string()});
    EXPECT_EQ(check.status, 1);
    // check writes its findings to stdout, since they are its result, while the refusals of the
    // other verbs go to stderr.
    EXPECT_NE(check.out.find("the localized string table of language 3 (" + std::to_string(table.bytes.size()) + " bytes at " +
                             Hex(c.value) + ") does not lie inside the map's " + std::to_string(built.fileSize) +
                             " bytes past its header"),
              std::string::npos)
        << check.out;
    // No method is named, so the non-proper one is used: it is refused too, although it does not
    // move the index.
    EXPECT_EQ(Cli({"internalize", map.string(), "--all"}).status, 1);
    EXPECT_TRUE(ReadWholeFile(map) == bytes);
  }
}

TEST(MapTables, AnImportWritesOverNoLocalizedStringTableThatItsChunksOldDataCovers) {
  MapSpec spec = SampleSpec();
  const BuiltMap built = BuildMap(spec);
  // The 3 is the tag's place in the sample spec and the 1 the chunk's number, so tag 3 has to stay
  // the bitmap that kSparks names. DXT3 takes 16 bytes for 4x4 pixels, which makes 16 x 8 blocks
  // or 2048 bytes, and an offset 64 bytes in lies well inside them.
  const BuiltChunk& sparks = built.Chunk(3, 1);  // 64x32 DXT3, in the map
  const BuiltTable& table = TableOf(built, "localized string index 1");
  TempFolder folder;
  const fs::path map = built.WriteTo(folder.path(), "tables.map");
  std::string bytes = ReadWholeFile(map);
  // The index moved into the chunk's old data, its bytes with it, as a crafted map may hold them.
  const std::int64_t at = sparks.position + 64;
  Set32(bytes, table.offsetField, static_cast<std::uint32_t>(at));
  // As many bytes are put in as are taken out, so the file keeps its size and nothing behind the
  // table shifts.
  bytes.replace(static_cast<std::size_t>(at), table.bytes.size(), std::string(table.bytes.begin(), table.bytes.end()));
  WriteWholeFile(map, bytes);
  // Must succeed: a table lying over a chunk's data is no reason to refuse a save, so the import
  // is what has to notice the overlap.
  ASSERT_EQ(Cli({"resign", map.string()}).status, 0);
  // The picture has the chunk's own size, 64x32, so its old place would otherwise be a candidate
  // for the new data.
  WritePng(folder.path() / "sparks.png", 64, 32, 5);
  const ProgramResult r = Cli({"import", map.string(), "--bitmap", kSparks, (folder.path() / "sparks.png").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The import succeeds and says on stdout why it passed over the old place, naming the table it
  // would have hit.
  EXPECT_NE(r.out.find("not over its old data at " + Hex(sparks.position) + ": it overlaps the localized string index of language 1"),
            std::string::npos)
      << r.out;
  const std::string after = ReadWholeFile(map);
  EXPECT_EQ(after.substr(static_cast<std::size_t>(at), table.bytes.size()), std::string(table.bytes.begin(), table.bytes.end()));
  // No resign is needed before this check, because an import signs the map it saves.
  EXPECT_EQ(Cli({"check", map.string()}).status, 0);
}
