// The command line on maps laid out as retail maps are (the structure BSP's tags without a meta
// of their own, raw sizes and cube faces padded), on PC maps, which it refuses, and an import that
// writes over old data only where its chunk alone points at it.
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
#include "pictures/PictureFormat.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

// Builds maps whose layout or chunk pointers are unusual, runs the command-line program on them,
// and checks the outcome in its messages, in fields read at their offsets, and in pictures
// extracted again. Such maps are made in two ways: by altering a MapSpec before BuildMap, or by
// patching the built bytes before WriteTo. Extracted is the common yardstick, since a chunk holds
// the right picture if its PNG equals the file imported. The import tests turn on one choice: data
// is written over the old data if the victim's chunk alone uses those bytes, and is otherwise
// appended at the end of the file.
constexpr const char* kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";
constexpr const char* kSparks = "effects\\bitmaps\\sparks";

// The PNG extract writes of the chunk, as bytes; empty when it is refused.
std::string Extracted(const fs::path& map, const std::string& bitmap, int chunk, const fs::path& into) {
  // Tests reuse names such as v.png, so a picture from an earlier call must not be left to be read
  // as this one's. Two refused calls give equal empty strings, so a test that compares results
  // should make sure that one of them is not empty.
  fs::remove(into);
  const ProgramResult r = Cli({"extract", map.string(), "--bitmap", bitmap, "--chunk", std::to_string(chunk), "--output", into.string()});
  return r.status == 0 ? ReadWholeFile(into) : std::string();
}

// The file offset of index entry `entry` of a built map (the builder's three classes).
std::int64_t EntryOffset(const BuiltMap& built, std::size_t entry) {
  // In front of the entries stand a 32-byte header and three class records of 12 bytes; each entry
  // takes 16. Entry 2 therefore lies at indexOffset + 32 + 36 + 32, which is 100 bytes into the
  // index.
  return built.indexOffset + 32 + 12 * 3 + 16 * static_cast<std::int64_t>(entry);
}

}  // namespace

TEST(RetailLayout, EveryVerbWorksOnAMapWhoseBspTagsHoldNoMetaOfTheirOwn) {
  const BuiltMap built = BuildMap(SampleSpec());
  // As in retail maps: the sbsp and ltmp entries behind the scenario hold meta address 0, size 0.
  const std::string bytes(built.map.begin(), built.map.end());
  // Proves that the built map really has the layout under test; otherwise the runs below could
  // pass without meeting it.
  for (const std::size_t entry : {built.scenarioEntry + 1, built.scenarioEntry + 2}) {
    EXPECT_EQ(U32(bytes, EntryOffset(built, entry) + 8), 0u);
    EXPECT_EQ(U32(bytes, EntryOffset(built, entry) + 12), 0u);
  }
  // Each method starts from a fresh copy of the same build. The commands then run one after
  // another on that copy, so each works on what the last one saved.
  for (const char* method : {"non-proper", "proper"}) {
    SCOPED_TRACE(method);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path(), "sample.map");
    const ProgramResult check = Cli({"check", map.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    const auto listed = nlohmann::json::parse(Cli({"list", map.string(), "--json"}).out);
    EXPECT_EQ(listed["bitmaps"].size(), 5u);
    const ProgramResult one = Cli({"internalize", map.string(), "--bitmap", kRifle, "--chunk", "1", "--method", method, "--yes"});
    EXPECT_EQ(one.status, 0) << one.err;
    // Chunk 1 of the rifle is already in the map by now, so --all must also cope with a map that
    // is partly internalized.
    const ProgramResult all = Cli({"internalize", map.string(), "--all", "--method", method, "--yes"});
    EXPECT_EQ(all.status, 0) << all.err;
    WritePng(folder / "sparks.png", 64, 32, 5);
    const ProgramResult imported =
        Cli({"import", map.string(), "--bitmap", kSparks, (folder / "sparks.png").string(), "--method", method, "--yes"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    std::string damaged = ReadWholeFile(map);
    // Flips the lowest bit of the stored signature, which makes it wrong whatever it was. resign
    // then has something to repair, and the final check passes only if it did.
    damaged[720] = static_cast<char>(damaged[720] ^ 1);
    WriteWholeFile(map, damaged);
    const ProgramResult resign = Cli({"resign", map.string()});
    EXPECT_EQ(resign.status, 0) << resign.err;
    const ProgramResult after = Cli({"check", map.string()});
    EXPECT_EQ(after.status, 0) << after.out;
  }
}

TEST(RetailLayout, EveryBitmapAndTheBitmapClassAgreeOnAMapWithABspBlockBehindTheIndex) {
  // The BSP block behind the index moves with it; one in front that the index would cut in two is
  // refused by both, naming the block.
  MapSpec behind = SampleSpec();
  behind.bspBehindIndex = true;
  MapSpec across = SampleSpec();
  BuiltMap cut = BuildMap(across);
  // Enlarges the block's recorded size until it ends 512 bytes behind the start of the index. With
  // a block at 0x1000 and an index at 0x3000 the size becomes 0x2200, and the block ends at
  // 0x3200.
  Write32(cut.map, cut.bsps.front().element + 4, static_cast<std::uint32_t>(cut.indexOffset - cut.bsps.front().offset + 512));
  const struct {
    const char* what;
    BuiltMap built;
    std::string refusal;  // empty: done
  } cases[] = {{"behind", BuildMap(behind), ""},
               {"across", cut, "would move part of structure BSP block 1 of the scenario, which lies at " + Hex(cut.bsps.front().offset) +
                               " across the tag index at " + Hex(cut.indexOffset)}};
  for (const auto& c : cases) {
    for (const char* method : {"proper", "non-proper"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + method);
      TempFolder folder;
      // Two copies are needed because each command changes its map. Both are called sample.map, as
      // the messages carry that name.
      const fs::path all = c.built.WriteTo(folder / "all", "sample.map");
      const fs::path bitmaps = c.built.WriteTo(folder / "class", "sample.map");
      // Only the proper method moves the index, so it alone is refused for the block that lies
      // across it.
      const bool refused = !c.refusal.empty() && std::string(method) == "proper";

      const ProgramResult a = Cli({"internalize", all.string(), "--all", "--method", method, "--yes", "--resign"});
      const ProgramResult b =
          Cli({"internalize", bitmaps.string(), "--class", "bitmap", "--all", "--method", method, "--yes", "--resign"});

      EXPECT_EQ(b.status, a.status);
      // The copies lie in different folders, so the texts can be equal only if they name no
      // folder.
      EXPECT_EQ(b.out, a.out);
      EXPECT_EQ(b.err, a.err);
      EXPECT_TRUE(ReadWholeFile(bitmaps) == ReadWholeFile(all));
      if (refused) {
        EXPECT_EQ(a.status, 1);
        EXPECT_NE(a.err.find(c.refusal), std::string::npos) << a.err;
        // A refusal must leave the bytes exactly as built.
        EXPECT_TRUE(ReadWholeFile(all) == std::string(c.built.map.begin(), c.built.map.end()));
      } else if (std::string(c.what) == "behind") {
        // For the block across the index with the non-proper method, only the agreement of the two
        // commands is tested, not whether they succeed.
        EXPECT_EQ(a.status, 0) << a.err;
        const ProgramResult check = Cli({"check", all.string()});
        EXPECT_EQ(check.status, 0) << check.out;
      }
    }
  }
}

namespace {

// A map whose first bitmap's chunk may be pointed anywhere: "victim", an A8R8G8B8 8x8 picture in
// the map; "other", one in the map too; "distant", one in shared.map.
MapSpec CraftedSpec() {
  // The first two pictures have different shapes but the same size: 8 x 8 and 16 x 4 texels of 4
  // bytes are 256 bytes each. The victim can therefore be pointed at the other's data and still be
  // read in full.
  MapSpec spec;
  spec.tags = {Bitmap("victim", {Chunk(RawHome::Internal, MakePicture(11, 8, 8))}),
               Bitmap("other", {Chunk(RawHome::Internal, MakePicture(11, 16, 4))}),
               Bitmap("distant", {Chunk(RawHome::Shared, MakePicture(11, 16, 16))})};
  return spec;
}

}  // namespace

TEST(ImportInPlace, WritesOverOldDataOnlyWhereItsChunkAlonePointsAndSaysWhyNotOtherwise) {
  // Supplies the offsets for the table. They are used on maps built again from a changed
  // specification, which works as long as changing a chunk's pointer or stored size moves nothing
  // else.
  const BuiltMap base = BuildMap(CraftedSpec());
  const BuiltChunk& other = base.Chunk(1, 1);
  const struct {
    const char* what;
    std::uint32_t rawOffset;
    std::uint32_t rawSize;
    // The reason the program must print for appending, which also names what the old data collides
    // with.
    std::string why;  // empty: written in place
  } cases[] = {
      {"its own data", static_cast<std::uint32_t>(base.Chunk(0, 1).position), 256, ""},
      {"the header", 0, 256, "it overlaps the map's header (0x00000000 to 0x00000800)"},
      {"another chunk's data", static_cast<std::uint32_t>(other.position), 256,
       "it overlaps the raw data of bitmap other, reflexive number 1"},
      {"the name table", static_cast<std::uint32_t>(base.namesOffset), 256, "it overlaps the tag name table"},
      {"a structure BSP block", static_cast<std::uint32_t>(base.bsps[0].offset), 256, "it overlaps structure BSP block 1"},
      {"the tag index", static_cast<std::uint32_t>(base.indexOffset), 256, "it lies behind the tag index"},
      {"its own chunk table", static_cast<std::uint32_t>(base.Chunk(0, 1).offset), 256, "it lies behind the tag index"},
      {"all up to the file's end", static_cast<std::uint32_t>(base.Chunk(0, 1).position),
       static_cast<std::uint32_t>(base.fileSize - base.Chunk(0, 1).position), "it runs into the tag index"},
      {"the header up to the index", 0, static_cast<std::uint32_t>(base.indexOffset + 256), "it runs into the tag index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MapSpec spec = CraftedSpec();
    spec.tags[0].chunks[0].rawOffset = c.rawOffset;
    spec.tags[0].chunks[0].rawSizeStored = c.rawSize;
    const BuiltMap built = BuildMap(spec);
    TempFolder folder;
    const fs::path map = built.WriteTo(folder.path());
    // The odd pointer alone does not make the map unsound, so the import cannot lean on check to
    // keep it from writing over something.
    ASSERT_EQ(Cli({"check", map.string()}).status, 0);
    const std::string before = ReadWholeFile(map);
    const std::string otherBefore = Extracted(map, "other", 1, folder / "o.png");
    const std::string distantBefore = Extracted(map, "distant", 1, folder / "d.png");
    // An unreadable picture would give an empty string here and again after the import, and the
    // two would match for no good reason.
    ASSERT_FALSE(otherBefore.empty());
    WritePng(folder / "new.png", 8, 8, 42);

    const ProgramResult r = Cli({"import", map.string(), "--bitmap", "victim", (folder / "new.png").string()});

    ASSERT_EQ(r.status, 0) << r.err;
    const std::string after = ReadWholeFile(map);
    if (c.why.empty()) {
      EXPECT_NE(r.out.find("in place of its old data at " + Hex(c.rawOffset)), std::string::npos) << r.out;
    } else {
      // New data starts where the file used to end, so the old file size is the expected offset.
      EXPECT_NE(r.out.find("appended at " + Hex(built.fileSize) + " (not over its old data at " + Hex(c.rawOffset) + ": " + c.why),
                std::string::npos)
          << r.out;
      // Not one byte in front of the index that the chunk pointed at was written (the header's
      // file size and signature aside, which the save sets; behind the index, the chunk's own
      // fields change).
      const std::int64_t from = c.rawOffset == 0 ? 0x800 : c.rawOffset;
      // The compared range stops at the index. For the row with 256 bytes at offset 0 it would run
      // from 0x800 to 0x100, so nothing is compared; for the row that runs from 0 past the index
      // it covers everything from 0x800 up to it.
      const std::int64_t to = std::min<std::int64_t>(c.rawOffset + c.rawSize, built.indexOffset);
      if (from < to) {
        EXPECT_TRUE(after.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)) ==
                    before.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
      }
    }
    const ProgramResult check = Cli({"check", map.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    // The new picture must come back exactly, and the neighbours must be as they were, in the map
    // and in shared.map.
    EXPECT_TRUE(Extracted(map, "victim", 1, folder / "v.png") == ReadWholeFile(folder / "new.png"));
    EXPECT_TRUE(Extracted(map, "other", 1, folder / "o.png") == otherBefore);
    EXPECT_TRUE(Extracted(map, "distant", 1, folder / "d.png") == distantBefore);
  }
}

TEST(ImportInPlace, WhereAnotherBitmapsChunkTableCannotBeReadTheDataIsAppendedAndTheImportGoesOn) {
  MapSpec spec = CraftedSpec();
  // Since this table cannot be read, nobody can tell whether the other bitmap uses the victim's
  // bytes. The import must assume that it might and append, but an unrelated bitmap's damage is no
  // ground for refusing.
  spec.tags[1].chunkAddress = 0x7FFFFFF0;  // the other bitmap's table, far outside the map
  TempFolder folder;
  const BuiltMap built = BuildMap(spec);
  const fs::path map = built.WriteTo(folder.path());
  WritePng(folder / "new.png", 8, 8, 42);

  const ProgramResult r = Cli({"import", map.string(), "--bitmap", "victim", (folder / "new.png").string()});

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("appended at " + Hex(built.fileSize) + " (not over its old data at " + Hex(built.Chunk(0, 1).position) +
                       ": the chunk table of bitmap other, whose data may lie there, cannot be read)"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(Extracted(map, "victim", 1, folder / "v.png") == ReadWholeFile(folder / "new.png"));
}

TEST(ImportInPlace, TwoChunksOnTheSameBytesEachKeepTheirOwnPicture) {
  MapSpec spec = CraftedSpec();
  // The inner build is made just to learn where the other picture lies. Both chunks then read the
  // same 256 bytes, one as 8 x 8 and one as 16 x 4.
  spec.tags[0].chunks[0].rawOffset = static_cast<std::uint32_t>(BuildMap(spec).Chunk(1, 1).position);
  TempFolder folder;
  const fs::path map = BuildMap(spec).WriteTo(folder.path());
  const fs::path pictures = folder / "pictures";
  ASSERT_EQ(Cli({"extract", map.string(), "--all", "--output-dir", pictures.string()}).status, 0);
  const std::string otherPicture = ReadWholeFile(pictures / "other_1.png");
  WritePng(pictures / "victim_1.png", 8, 8, 42);  // only the first bitmap's picture edited

  const ProgramResult r = Cli({"import", map.string(), "--all", "--input-dir", pictures.string()});

  ASSERT_EQ(r.status, 0) << r.err;
  // Writing in place would have changed the other bitmap's picture as well. Appending leaves the
  // shared bytes alone, so the other chunk still matches its extracted file and is reported as
  // held.
  EXPECT_NE(r.out.find("appended at"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Bitmap other reflexive number 1 already holds the picture"), std::string::npos) << r.out;
  EXPECT_TRUE(Extracted(map, "victim", 1, folder / "v.png") == ReadWholeFile(pictures / "victim_1.png"));
  EXPECT_TRUE(Extracted(map, "other", 1, folder / "o.png") == otherPicture);

  // Both edited: each gets its own.
  WritePng(pictures / "other_1.png", 8, 8, 43);
  // The victim has had its own data since the first import. The other's new picture is 8 x 8 where
  // its chunk was 16 x 4, so the chunk must take on the new shape for the extracted file to match.
  ASSERT_EQ(Cli({"import", map.string(), "--all", "--input-dir", pictures.string()}).status, 0);
  EXPECT_TRUE(Extracted(map, "victim", 1, folder / "v.png") == ReadWholeFile(pictures / "victim_1.png"));
  EXPECT_TRUE(Extracted(map, "other", 1, folder / "o.png") == ReadWholeFile(pictures / "other_1.png"));
  EXPECT_EQ(Cli({"check", map.string()}).status, 0);
}

TEST(ImportInPlace, ClearsTheCopiesFromLevelOneAndTwo) {
  BuiltMap built = BuildMap(CraftedSpec());
  const BuiltChunk& victim = built.Chunk(0, 1);
  // Gives the chunk further pointers into its own 256 bytes, at 64 and 128, with their sizes 64
  // and 16 at +56 and +60. Once the data is replaced they would lead into the middle of the new
  // picture.
  Write32(built.map, victim.offset + 32, static_cast<std::uint32_t>(victim.position + 64));
  Write32(built.map, victim.offset + 36, static_cast<std::uint32_t>(victim.position + 128));
  Write32(built.map, victim.offset + 56, 64);
  Write32(built.map, victim.offset + 60, 16);
  TempFolder folder;
  const fs::path map = built.WriteTo(folder.path());
  WritePng(folder / "new.png", 8, 8, 42);
  const ProgramResult r = Cli({"import", map.string(), "--bitmap", "victim", (folder / "new.png").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Stops the test if the data was appended, because the stale pointers matter most where the old
  // bytes are written over.
  ASSERT_NE(r.out.find("in place of its old data"), std::string::npos) << r.out;
  const std::string after = ReadWholeFile(map);
  // Cleared means an offset of 0xFFFFFFFF and a size of 0.
  EXPECT_EQ(U32(after, victim.offset + 32), 0xFFFFFFFFu);
  EXPECT_EQ(U32(after, victim.offset + 36), 0xFFFFFFFFu);
  EXPECT_EQ(U32(after, victim.offset + 56), 0u);
  EXPECT_EQ(U32(after, victim.offset + 60), 0u);
}

TEST(ImportInPlace, APaddedChunkAlreadyHoldsThePictureExtractWroteOfIt) {
  using namespace PictureFormatCode;
  MapSpec spec;
  spec.tags = {Bitmap("flat", {Chunk(RawHome::Internal, MakePicture(kDXT3, 16, 16, 2))}),
               Bitmap("cube", {Chunk(RawHome::Internal, MakePicture(kDXT1, 8, 8, 3, false, PictureTypeCode::kCube))}),
               Bitmap("distant", {Chunk(RawHome::Shared, MakePicture(kA8R8G8B8, 4, 4, 2, false, PictureTypeCode::kCube))})};
  // The levels of 16 x 16, 8 x 8 and 4 x 4 texels take 256 + 64 + 16 bytes in DXT3. The other 176
  // bytes of the slot are no part of the picture and must not count when it is compared.
  spec.tags[0].chunks[0].rawSizeStored = 512;  // 336 bytes of picture in a 512-byte slot
  const BuiltMap built = BuildMap(spec);
  EXPECT_EQ(built.Chunk(1, 1).rawSize, 6u * 256);  // each face's 88-byte chain at a stride of 256
  for (const char* ending : {".dds", ".png"}) {
    for (const char* bitmap : {"flat", "cube", "distant"}) {
      SCOPED_TRACE(std::string(bitmap) + ending);
      TempFolder folder;
      const fs::path map = built.WriteTo(folder.path());
      const fs::path picture = folder / (std::string("picture") + ending);
      ASSERT_EQ(Cli({"extract", map.string(), "--bitmap", bitmap, "--output", picture.string()}).status, 0);
      const std::string before = ReadWholeFile(map);
      // Imports just what was extracted. The program must see that nothing differs and save
      // nothing; for "distant" this also means that the data stays in shared.map and is not taken
      // into the map.
      const ProgramResult r = Cli({"import", map.string(), "--bitmap", bitmap, picture.string()});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("already holds the picture"), std::string::npos) << r.out;
      EXPECT_TRUE(ReadWholeFile(map) == before);
    }
  }
}

TEST(ImportInPlace, ACubeMapIsWrittenWithItsFacesAtThePaddedStrideRetailMapsUse) {
  using namespace PictureFormatCode;
  MapSpec spec;
  spec.tags = {Bitmap("cube", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 4, 4, 0, false, PictureTypeCode::kCube))})};
  const BuiltMap built = BuildMap(spec);
  TempFolder folder;
  const fs::path map = built.WriteTo(folder.path());
  const KnownPicture faces = TestPicture(24, 4, 77);  // six 4x4 faces side by side
  const std::vector<std::uint8_t> png = EncodePng(faces.rgba, 24, 4);
  WriteWholeFile(folder / "faces.png", std::string(png.begin(), png.end()));

  const ProgramResult r = Cli({"import", map.string(), "--bitmap", "cube", (folder / "faces.png").string()});

  ASSERT_EQ(r.status, 0) << r.err;
  // A 4 x 4 face of 4-byte texels is 64 bytes, and at a stride of 128 the six make 768. Written in
  // place, the data keeps the position the builder recorded, which the checks below rely on.
  EXPECT_NE(r.out.find("768 bytes encoded, in place"), std::string::npos) << r.out;
  const std::string after = ReadWholeFile(map);
  const BuiltChunk& chunk = built.Chunk(0, 1);
  EXPECT_EQ(U32(after, chunk.offset + 52), 768u);  // six faces of 64 bytes, each at a stride of 128
  for (int face = 0; face < 6; ++face) {
    // The face's first texel, stored b, g, r, a.
    const std::size_t at = static_cast<std::size_t>(chunk.position + 128 * face);
    // In the strip, face n starts at column 4n of the first row, so its red byte is at 4n * 4: for
    // face 2 that is rgba[32]. In the file the same byte is third in its texel, at 128 * 2 + 2
    // behind the chunk's position.
    EXPECT_EQ(static_cast<std::uint8_t>(after[at + 2]), faces.rgba[static_cast<std::size_t>(face) * 4 * 4]) << face;
    // The second half of each stride must be zeros, not leftovers of the old data or the start of
    // the next face.
    EXPECT_EQ(after.substr(at + 64, 64), std::string(64, '\0')) << face;
  }
  EXPECT_TRUE(Extracted(map, "cube", 1, folder / "back.png") == ReadWholeFile(folder / "faces.png"));
}

TEST(ImportAll, AChunkWhoseSharedMapIsMissingIsLeftAsItIsUnlessAskedAndTheSingleFormImportsAsAsked) {
  TempFolder folder;
  const fs::path map = BuildMap(SampleSpec()).WriteTo(folder.path(), "sample.map");
  const fs::path pictures = folder / "pictures";
  ASSERT_EQ(Cli({"extract", map.string(), "--all", "--output-dir", pictures.string()}).status, 0);
  // The pictures were extracted while the shared maps were still there. Now a chunk with data in
  // one of them can no longer be compared with its file.
  for (const char* shared : {"mainmenu.map", "shared.map", "single_player_shared.map"}) fs::remove(folder / shared);
  const std::string before = ReadWholeFile(map);

  const ProgramResult left = Cli({"import", map.string(), "--all", "--input-dir", pictures.string()});

  // Found and not imported: a script is told so by the status, a reader by the last line.
  EXPECT_EQ(left.status, 3) << left.err;
  EXPECT_TRUE(left.out.ends_with("\n0 pictures imported, 2 already held, 8 left as they are; 0 chunks had no file.\n"))
      << left.out;
  EXPECT_TRUE(ReadWholeFile(map) == before);
  EXPECT_NE(left.out.find("Bitmap " + std::string(kRifle) + " reflexive number 2 was left as it is: whether "),
            std::string::npos) << left.out;
  EXPECT_NE(left.out.find("cannot be told, as " + (folder / "shared.map").string() +
                          " is not there to read it from (--shared-dir names the folder of the shared maps; "
                          "--import-uncompared imports it all the same)."),
            std::string::npos)
      << left.out;
  EXPECT_NE(left.out.find("Bitmap effects\\bitmaps\\sparks reflexive number 1 already holds the picture"), std::string::npos)
      << left.out;
  EXPECT_EQ(left.out.find("Imported"), std::string::npos) << left.out;

  // With the option the same 8 chunks move from "left as they are" to "would be imported". The dry
  // run keeps the map unchanged for the single import that follows.
  const ProgramResult anyway =
      Cli({"import", map.string(), "--all", "--input-dir", pictures.string(), "--import-uncompared", "--dry-run"});
  ASSERT_EQ(anyway.status, 0) << anyway.err;
  EXPECT_NE(anyway.out.find("Would import " + (pictures / "objects" / "weapons" / "rifle" / "bitmaps" / "rifle_2.png").string()),
            std::string::npos)
      << anyway.out;
  EXPECT_NE(anyway.out.find("\n8 pictures would be imported, 2 already held, 0 left as they are; 0 chunks had no file.\n"),
            std::string::npos)
      << anyway.out;
  // Naming one chunk and one picture is request enough: the import goes ahead without
  // --import-uncompared, though the old data still cannot be read.
  const ProgramResult single = Cli({"import", map.string(), "--bitmap", kRifle, "--chunk", "2",
                                    (pictures / "objects" / "weapons" / "rifle" / "bitmaps" / "rifle_2.png").string()});
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_NE(single.out.find("Imported"), std::string::npos) << single.out;
}
