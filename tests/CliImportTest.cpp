// `sablewren-cli import` end to end on the sample map: the round trip through extract, the chunk's
// fields after a picture of another size and format, the data in place, appended, inserted or
// brought in from a shared map's chunk, bad pictures refused with the map as it was, and a
// folder of pictures imported at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <nlohmann/json.hpp>
#include <squish.h>
#include <stb/stb_image.h>

#include <cmath>

#include "CliRun.h"
#include "MapBuilder.h"
#include "PictureMaker.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "WriterLayouts.h"
#include "map/MapFault.h"
#include "pictures/PictureFiles.h"
#include "pictures/PictureFormat.h"
#include "pictures/PictureInput.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

// In the sample's tag list the rifle has index 2 and the sparks index 3, the numbers that
// Sample::Chunk is given for them.
constexpr const char* kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";
constexpr const char* kSparks = "effects\\bitmaps\\sparks";

// A freshly built sample map in its own folder. The members are initialised in the order they are
// declared, and each of the last two needs those before it: `map` writes `built` into `folder`,
// and `before` reads `map`. Changing their order would break this.
struct Sample {
  TempFolder folder;
  BuiltMap built = BuildMap(SampleSpec());
  fs::path map = built.WriteTo(folder.path(), "sample.map");
  // The map as built, against which the refusals are held byte for byte.
  std::string before = ReadWholeFile(map);

  // The chunk's offset in the map: the tag by its index in SampleSpec.
  [[nodiscard]] std::int64_t Chunk(std::size_t tag, std::uint32_t number) const { return built.Chunk(tag, number).offset; }
};

std::uint16_t Le16(const std::string& b, std::int64_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[static_cast<std::size_t>(at)]) |
                                    static_cast<std::uint8_t>(b[static_cast<std::size_t>(at + 1)]) << 8);
}

}  // namespace

TEST(CliImport, EveryChunkExtractedAsDdsAndImportedKeepsItsPictureAndTheMapSound) {
  Sample s;
  const std::string shared = ReadWholeFile(s.folder / "shared.map");
  // All nine chunks of the sample, two-dimensional and cube, with their data in the map itself or
  // in a shared one.
  const std::vector<std::pair<const char*, int>> chunks = {
      {"ui\\main_menu\\background", 1}, {"ui\\main_menu\\background", 2}, {kRifle, 1}, {kRifle, 2}, {kRifle, 3},
      {kSparks, 1}, {"scenarios\\bitmaps\\sky", 1}, {"scenarios\\bitmaps\\sky", 2}, {"ui\\hud\\crosshair", 1}};
  for (const auto& [bitmap, number] : chunks) {
    SCOPED_TRACE(std::string(bitmap) + " " + std::to_string(number));
    const fs::path dds = s.folder / "picture.dds";
    // Removed so that the file read below was surely written for this chunk and is not left over
    // from the previous one.
    fs::remove(dds);
    ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", bitmap, "--chunk", std::to_string(number), "--output", dds.string()}).status, 0);
    const std::string picture = ReadWholeFile(dds);
    // Read anew for each chunk, because an import before this one may have made the map longer.
    const std::string before = ReadWholeFile(s.map);
    const ProgramResult r = Cli({"import", s.map.string(), "--bitmap", bitmap, "--chunk", std::to_string(number), dds.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // There are two right outcomes. Data already in this map that equals the picture is left
    // alone, and otherwise the file's bytes are appended without being encoded again. Both must
    // give back the same picture.
    if (r.out.find("already holds the picture") != std::string::npos) {
      EXPECT_EQ(ReadWholeFile(s.map), before);  // the chunk's own data: byte for byte as it was
    } else {
      EXPECT_NE(r.out.find("as the file stores them, appended at"), std::string::npos) << r.out;
    }
    // The same picture read back, now from the map itself.
    fs::remove(dds);
    ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", bitmap, "--chunk", std::to_string(number), "--output", dds.string()}).status, 0);
    EXPECT_EQ(ReadWholeFile(dds), picture);
  }
  // Run once after all the imports, so the check and the signature cover a map that has been saved
  // several times over.
  EXPECT_EQ(Cli({"check", s.map.string()}).status, 0);
  EXPECT_EQ(Cli({"resign", s.map.string(), "--check"}).status, 0);
  EXPECT_EQ(ReadWholeFile(s.folder / "shared.map"), shared);  // never written
}

TEST(CliImport, APictureOfAnotherSizeAndFormatSetsEveryFieldOfTheChunk) {
  Sample s;
  const std::int64_t chunk = s.Chunk(2, 3);  // the rifle's swizzled 32x32 A8R8G8B8, in shared.map
  const std::string original = ReadWholeFile(s.map);
  const std::uint16_t flags = Le16(original, chunk + 14);
  // Its picture as a PNG, written back as DXT5 with a whole chain.
  const fs::path png = s.folder / "rifle.png";
  ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kRifle, "--chunk", "3", "--output", png.string()}).status, 0);
  const ProgramResult r = Cli({"import", s.map.string(), "--bitmap", kRifle, "--chunk", "3", png.string(), "--format",
                               "dxt5", "--mipmaps", "all"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string after = ReadWholeFile(s.map);
  EXPECT_EQ(Le16(after, chunk + 4), 32);
  EXPECT_EQ(Le16(after, chunk + 6), 32);
  EXPECT_EQ(static_cast<std::uint8_t>(after[chunk + 8]), 1);
  EXPECT_EQ(Le16(after, chunk + 10), 0);                              // 2D, as before
  EXPECT_EQ(Le16(after, chunk + 12), 16);                             // DXT5
  EXPECT_EQ(Le16(after, chunk + 14), (flags & ~0x8) | 0x2);           // compressed, no longer swizzled
  EXPECT_EQ(Le16(after, chunk + 20), 5);                              // 32 down to 1: six levels
  EXPECT_EQ(U32(after, chunk + 28), static_cast<std::uint32_t>(s.built.fileSize));  // appended, in this map
  EXPECT_EQ(U32(after, chunk + 52), 1408u);  // the chain's 1024 + 256 + 64 + 16 + 16 + 16, padded to 128
  EXPECT_EQ(U32(after, chunk + 32), 0xFFFFFFFFu);
  EXPECT_EQ(U32(after, chunk + 36), 0xFFFFFFFFu);
  EXPECT_EQ(U32(after, chunk + 56), 0u);
  EXPECT_EQ(U32(after, chunk + 60), 0u);
  EXPECT_EQ(U32(after, 8), static_cast<std::uint32_t>(s.built.fileSize + 1536));  // padded to 512
  EXPECT_NE(Cli({"list", s.map.string()}).out.find("3  raw offset 0000" ), std::string::npos);
  EXPECT_NE(Cli({"list", s.map.string()}).out.find("32x32 DXT5 5 mips"), std::string::npos);
  EXPECT_EQ(Cli({"check", s.map.string()}).status, 0);
  EXPECT_EQ(Cli({"resign", s.map.string(), "--check"}).status, 0);
  // --no-resign leaves the signature as it was.
  Sample other;
  ASSERT_EQ(Cli({"import", other.map.string(), "--bitmap", kRifle, "--chunk", "3", png.string(), "--format", "DXT5",
                 "--no-resign"}).status, 0);
  EXPECT_EQ(U32(ReadWholeFile(other.map), 720), U32(other.before, 720));
}

TEST(CliImport, AnUnchangedDdsOrPngIsAlreadyHeldWhateverTheChunksFlagsSayOfItsFormat) {
  // Flags that disagree with the format (which lays the data out): a DXT chunk without 0x2 or
  // with 0x8, an uncompressed one with 0x2.
  const struct {
    const char* bitmap;
    std::size_t tag;
    std::uint32_t number;
    std::uint16_t flags;
  } chunks[] = {{kSparks, 3, 1, 0x1}, {kRifle, 2, 2, 0xB}, {"scenarios\\bitmaps\\sky", 4, 2, 0xB}};
  for (const auto& c : chunks) {
    for (const char* ending : {".dds", ".png"}) {
      SCOPED_TRACE(std::string(c.bitmap) + ending);
      Sample s;
      std::string map = s.before;
      map[static_cast<std::size_t>(s.Chunk(c.tag, c.number) + 14)] = static_cast<char>(c.flags);
      WriteWholeFile(s.map, map);
      const fs::path file = s.folder / (std::string("picture") + ending);
      const std::string number = std::to_string(c.number);
      ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", c.bitmap, "--chunk", number, "--output", file.string()}).status, 0);

      const ProgramResult r = Cli({"import", s.map.string(), "--bitmap", c.bitmap, "--chunk", number, file.string()});

      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("already holds the picture of"), std::string::npos) << r.out;
      EXPECT_TRUE(ReadWholeFile(s.map) == map);
    }
  }
}

TEST(CliImport, NewDataGoesInPlaceWhereItFitsElseAppendedOrInserted) {
  {  // A smaller picture over the sparks' own 2048 bytes: in place, the rest zeroed, nothing moves.
    Sample s;
    const fs::path png = s.folder / "small.png";
    ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kSparks, "--output", png.string()}).status, 0);
    const ProgramResult r = Cli({"import", s.map.string(), "--bitmap", kSparks, png.string(), "--format", "DXT1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("in place of its old data at 0x00000800"), std::string::npos) << r.out;
    const std::string after = ReadWholeFile(s.map);
    EXPECT_EQ(after.size(), s.before.size());
    EXPECT_EQ(U32(after, s.Chunk(3, 1) + 52), 1024u);  // 64x32 DXT1
    EXPECT_EQ(after.substr(0x800 + 1024, 1024), std::string(1024, '\0'));
    EXPECT_EQ(Cli({"check", s.map.string()}).status, 0);
  }
  {  // The proper method: in front of the tag index, which moves up.
    Sample s;
    // Another picture of the same size: the rifle's second chunk, for its first.
    const fs::path png = s.folder / "rifle.png";
    ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kRifle, "--chunk", "2", "--output", png.string()}).status, 0);
    const ProgramResult r = Cli({"import", s.map.string(), "--bitmap", kRifle, png.string(), "--method", "proper", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("inserted at " ), std::string::npos) << r.out;
    const std::string after = ReadWholeFile(s.map);
    EXPECT_EQ(U32(after, 16), static_cast<std::uint32_t>(s.built.indexOffset + 65536));
    EXPECT_EQ(Cli({"check", s.map.string()}).status, 0);
    // Unconfirmed, nothing changes.
    Sample declined;
    const ProgramResult no = Cli({"import", declined.map.string(), "--bitmap", kRifle, png.string(), "--method", "proper"});
    EXPECT_EQ(no.status, 1);
    EXPECT_EQ(ReadWholeFile(declined.map), declined.before);
  }
}

TEST(CliImport, TheProperMethodAfterAnAppendedImportMovesThePictureWithTheIndex) {
  // The modder's loop: a picture imported into a chunk of shared.map is appended behind the
  // index; internalizing everything with the proper method then moves it up with the index.
  Sample s;
  const fs::path png = s.folder / "rifle.png";
  ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kRifle, "--chunk", "2", "--output", png.string()}).status, 0);
  const ProgramResult imported = Cli({"import", s.map.string(), "--bitmap", kRifle, png.string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  ASSERT_NE(imported.out.find("appended at "), std::string::npos) << imported.out;

  const ProgramResult r = Cli({"internalize", s.map.string(), "--all", "--method", "proper", "--yes", "--resign"});

  ASSERT_EQ(r.status, 0) << r.err;
  const ProgramResult check = Cli({"check", s.map.string()});
  EXPECT_EQ(check.status, 0) << check.out;
  const fs::path again = s.folder / "again.png";
  ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kRifle, "--chunk", "1", "--output", again.string()}).status, 0);
  EXPECT_TRUE(ReadWholeFile(again) == ReadWholeFile(png));
}

TEST(CliImport, BadPicturesAndArgumentsAreRefusedWithTheMapAsItWas) {
  Sample s;
  const fs::path dds = s.folder / "cube.dds";
  ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", "scenarios\\bitmaps\\sky", "--chunk", "2", "--output", dds.string()}).status, 0);
  std::string cut = ReadWholeFile(dds);
  cut.resize(cut.size() - 10);
  WriteWholeFile(s.folder / "cut.dds", cut);
  std::string lie = ReadWholeFile(dds);
  Set32(lie, 4, 100);
  WriteWholeFile(s.folder / "lie.dds", lie);
  fs::create_directory(s.folder / "folder.png");
  ::mkfifo((s.folder / "pipe.png").c_str(), 0600);
  WriteWholeFile(s.folder / "note.png", "not a picture");
  const fs::path sparks = s.folder / "sparks.png", flat = s.folder / "sparks.dds";
  ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kSparks, "--output", sparks.string()}).status, 0);
  ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kSparks, "--output", flat.string()}).status, 0);
  WriteWholeFile(s.folder / "empty.png", "");
  // A PNG whose IDAT's CRC no longer matches (as PngSuite's xcsn0g01), and a DDS of BC6H.
  std::string damaged = ReadWholeFile(sparks);
  damaged[damaged.size() - 12 - 1] ^= 0x20;
  WriteWholeFile(s.folder / "damaged.png", damaged);
  DdsFileSpec bc6;
  bc6.width = 64;
  bc6.height = 32;
  bc6.dxgi = 95;
  const std::vector<std::uint8_t> bc6File = DdsFile(bc6, std::vector<std::uint8_t>(64 * 32));
  WriteWholeFile(s.folder / "hdr.dds", std::string(bc6File.begin(), bc6File.end()));
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{kSparks, (s.folder / "cut.dds").string()}, 1, "cut.dds\" cannot be imported: its data is"},
      {{kSparks, (s.folder / "lie.dds").string()}, 1, "its DDS header gives its size as 100"},
      {{kSparks, dds.string()}, 1, "it is a cube picture and the chunk holds a 2d one"},
      {{"scenarios\\bitmaps\\sky", "--chunk", "2", flat.string()}, 1, "it is a 2d picture and the chunk holds a cube one"},
      {{"scenarios\\bitmaps\\sky", "--chunk", "2", sparks.string()}, 1, "its picture is 64 wide, not 6 parts side by side"},
      {{kSparks, (s.folder / "empty.png").string()}, 1, "empty.png\": it is empty."},
      {{kSparks, (s.folder / "folder.png").string()}, 1, "folder.png\": it is a directory."},
      {{kSparks, (s.folder / "pipe.png").string()}, 1, "pipe.png\": it is not a regular file."},
      {{kSparks, (s.folder / "note.png").string()}, 1, "it is not a DDS, PNG or TGA picture"},
      {{kSparks, (s.folder / "damaged.png").string()}, 1, "its PNG chunk IDAT at byte 33 is damaged: its CRC does not match its bytes"},
      {{kSparks, (s.folder / "hdr.dds").string()}, 1,
       "its format, BC6H_UF16, is none a bitmap chunk holds or Sablewren can read; a PNG of its picture imports."},
      {{kSparks, (s.folder / "none.png").string()}, 1, "none.png\": it does not exist."},
      {{kSparks, sparks.string(), "--format", "P8"}, 1, "a picture cannot be written in the format P8"},
      {{kSparks, dds.string(), "--format", "JPEG"}, 2, "\"JPEG\" is no picture format"},
      {{kSparks, dds.string(), "--mipmaps", "lots"}, 2, "\"lots\" is not a mipmap count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args{"import", s.map.string(), "--bitmap"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = Cli(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(ReadWholeFile(s.map), s.before);
  }
  for (const auto& entry : fs::directory_iterator(s.folder.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".sablewren-"), std::string::npos) << entry.path();
  }
}

// Files as Pillow, ImageMagick, GIMP and the texture tools lay them out, each imported into the
// rifle's uncompressed chunk (in shared.map, so the data comes into the map) and extracted again:
// the texels they were made of, and the output saying which were decoded from a format no chunk
// holds. BC7, into the sparks' DXT3 chunk, is said so too.
TEST(CliImport, PicturesAsTheirWritersLayThemOutComeBackAsTheirTexels) {
  Sample s;
  const KnownPicture picture = TestPicture(16, 8, 4);
  KnownPicture opaque = picture;
  for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 255;
  TgaLayout topRight;
  topRight.runLength = topRight.topFirst = topRight.rightToLeft = true;
  TgaLayout noAlpha;
  noAlpha.alphaBits = 0;
  const MaskLayout r8g8b8{"R8G8B8", 0x40, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0}};
  DdsFileSpec rgba = MaskDdsSpec(r8g8b8, 16, 8);
  rgba.dxgi = 28;
  const struct {
    const char* file;
    std::vector<std::uint8_t> bytes;
    KnownPicture shows;
    const char* made;
  } cases[] = {
      {"top-right.tga", TgaFile(picture, topRight), picture, "encoded"},
      {"bgrx.tga", TgaFile(picture, noAlpha), opaque, "encoded"},
      {"rgba.dds", DdsFile(rgba, picture.rgba), picture, "decoded from R8G8B8A8_UNORM and encoded"},
      {"rgb.dds", MaskDds(picture, r8g8b8), opaque, "decoded from R8G8B8 and encoded"},
  };  // each another picture than the one before, which the chunk would already hold
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = s.folder / c.file, back = s.folder / "back.png";
    WriteWholeFile(file, std::string(c.bytes.begin(), c.bytes.end()));
    const ProgramResult r = Cli({"import", s.map.string(), "--bitmap", kRifle, file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("16x8 A8R8G8B8 0 mips, 512 bytes ") + c.made + ", appended at "), std::string::npos) << r.out;
    fs::remove(back);
    ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kRifle, "--output", back.string()}).status, 0);
    const KnownPicture shown = ReadPngPicture(back);
    EXPECT_EQ(shown.width, 16);
    EXPECT_TRUE(shown.rgba == c.shows.rgba);
  }
  std::vector<std::uint8_t> blocks;
  for (int i = 0; i < 16 * 8; ++i) {
    const auto block = Bc7Mode6Block({{{static_cast<std::uint8_t>(i % 128), 64, 0, 127}, {0, 127, 64, 127}}}, {0, 1}, {});
    blocks.insert(blocks.end(), block.begin(), block.end());
  }
  DdsFileSpec bc7;
  bc7.width = 64;
  bc7.height = 32;
  bc7.dxgi = 98;
  WriteWholeFile(s.folder / "bc7.dds", [&] {
    const std::vector<std::uint8_t> file = DdsFile(bc7, blocks);
    return std::string(file.begin(), file.end());
  }());
  const ProgramResult dry = Cli({"import", s.map.string(), "--bitmap", kSparks, (s.folder / "bc7.dds").string(), "--dry-run"});
  EXPECT_NE(dry.out.find("64x32 DXT3 0 mips, 2048 bytes decoded from BC7_UNORM and encoded"), std::string::npos) << dry.out;
  const ProgramResult r = Cli({"import", s.map.string(), "--bitmap", kSparks, (s.folder / "bc7.dds").string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report["chunks"][0]["decodedFrom"], "BC7_UNORM");
  EXPECT_EQ(report["chunks"][0]["encoded"], true);
}

namespace {

// Every chunk of the sample extracted by extract --all into `folder`.
void ExtractAll(const Sample& s, const fs::path& folder) {
  // ASSERT_EQ needs a function that returns void, and on failure it leaves this helper but not the
  // test that called it.
  ASSERT_EQ(Cli({"extract", s.map.string(), "--all", "--output-dir", folder.string()}).status, 0);
}

// The backslashes in a bitmap's name become folders when extract --all writes its pictures. The
// files in this one are named rifle_N.png, with the chunk's number for N.
const fs::path kRifleFiles = fs::path("objects") / "weapons" / "rifle" / "bitmaps";

}  // namespace

TEST(CliImport, AllTakesTheFolderExtractWroteAndChangesOnlyWhatWasEdited) {
  Sample one, eight;
  const TempFolder work;
  const fs::path pictures = work / "pictures";
  ExtractAll(one, pictures);
  // The modder edits the rifle's first picture (here: the second one put in its place), takes the
  // crosshair out, and keeps the sparks as the DDS extract writes.
  fs::copy_file(pictures / kRifleFiles / "rifle_2.png", pictures / kRifleFiles / "rifle_1.png",
                fs::copy_options::overwrite_existing);
  fs::remove(pictures / "ui" / "hud" / "crosshair_1.png");
  fs::remove(pictures / "effects" / "bitmaps" / "sparks_1.png");
  ASSERT_EQ(Cli({"extract", one.map.string(), "--bitmap", kSparks, "--output", (pictures / "effects" / "bitmaps" / "sparks_1.dds").string()}).status, 0);
  const std::string shared = ReadWholeFile(one.folder / "shared.map");

  const ProgramResult r = Cli({"import", one.map.string(), "--all", "--input-dir", pictures.string(), "--jobs", "1", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto report = nlohmann::json::parse(r.out);
  EXPECT_TRUE(report["saved"].get<bool>());
  ASSERT_EQ(report["chunks"].size(), 10u);
  for (const auto& c : report["chunks"]) {
    const std::string which = c["bitmap"].get<std::string>() + " " + std::to_string(c["chunk"].get<int>());
    SCOPED_TRACE(which);
    if (which == std::string(kRifle) + " 1") {
      EXPECT_EQ(c["result"], "imported");
      EXPECT_EQ(c["place"], "appended");
      EXPECT_EQ(c["offset"], one.built.fileSize);
      EXPECT_EQ(c["after"]["format"], "A8R8G8B8");
      EXPECT_EQ(c["after"]["rawSize"], 65536);
      EXPECT_TRUE(c["encoded"].get<bool>());
    } else if (which == "ui\\hud\\crosshair 1") {
      EXPECT_EQ(c["result"], "no file");
    } else {
      EXPECT_EQ(c["result"], "already held");
    }
  }
  // Now the rifle's first chunk shows the picture put in its place, from the map itself.
  const fs::path back = work / "back.png";
  ASSERT_EQ(Cli({"extract", one.map.string(), "--bitmap", kRifle, "--output", back.string()}).status, 0);
  EXPECT_EQ(ReadWholeFile(back), ReadWholeFile(pictures / kRifleFiles / "rifle_1.png"));
  EXPECT_EQ(Cli({"check", one.map.string()}).status, 0);
  EXPECT_EQ(Cli({"resign", one.map.string(), "--check"}).status, 0);
  EXPECT_EQ(ReadWholeFile(one.folder / "shared.map"), shared);

  // Eight threads: the same map and the same messages as one.
  const ProgramResult single = Cli({"import", eight.map.string(), "--all", "--input-dir", pictures.string(), "--jobs", "1", "--dry-run"});
  const ProgramResult many = Cli({"import", eight.map.string(), "--all", "--input-dir", pictures.string(), "--jobs", "8", "--dry-run"});
  EXPECT_EQ(many.out, single.out);
  ASSERT_EQ(Cli({"import", eight.map.string(), "--all", "--input-dir", pictures.string(), "--jobs", "8"}).status, 0);
  EXPECT_EQ(ReadWholeFile(eight.map), ReadWholeFile(one.map));

  // The proper method: two edits inserted in front of the tag index, which moves up once.
  Sample proper;
  WritePng(pictures / "ui" / "main_menu" / "background_2.png", 64, 64, 9);
  const ProgramResult inserted =
      Cli({"import", proper.map.string(), "--all", "--input-dir", pictures.string(), "--method", "proper", "--yes"});
  ASSERT_EQ(inserted.status, 0) << inserted.err;
  EXPECT_NE(inserted.out.find("reflexive number 2: 64x64 A8Y8 0 mips, 8192 bytes encoded, inserted at " +
                              HexOffset(proper.built.indexOffset)),
            std::string::npos) << inserted.out;
  EXPECT_EQ(U32(ReadWholeFile(proper.map), 16), static_cast<std::uint32_t>(proper.built.indexOffset + 8192 + 65536));
  EXPECT_EQ(Cli({"check", proper.map.string()}).status, 0);
  EXPECT_EQ(Cli({"resign", proper.map.string(), "--check"}).status, 0);
  ASSERT_EQ(Cli({"extract", proper.map.string(), "--bitmap", kRifle, "--output", back.string(), "--force"}).status, 0);
  EXPECT_EQ(ReadWholeFile(back), ReadWholeFile(pictures / kRifleFiles / "rifle_1.png"));

  // Again: every chunk holds its picture now, and nothing is written.
  const std::string saved = ReadWholeFile(one.map);
  fs::remove(pictures / "ui" / "main_menu" / "background_2.png");
  const ProgramResult again = Cli({"import", one.map.string(), "--all", "--input-dir", pictures.string()});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("Imported"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("ui\\hud\\crosshair reflexive number 1 was left as it is: there is no "), std::string::npos) << again.out;
  EXPECT_EQ(ReadWholeFile(one.map), saved);
}

namespace {

// An uncompressed 32-bit TGA, rows from the top, of a known picture.
void WriteTga(const fs::path& file, int width, int height, int seed) {
  const KnownPicture picture = TestPicture(width, height, seed);
  // The TGA header has 18 bytes, and those not set here stay zero: no identification text, no
  // colour map, no origin offset.
  std::string tga(18, '\0');
  // Type 2 is uncompressed true colour.
  tga[2] = 2;
  // Just the low byte of each two-byte side is written, so the width and the height must be below
  // 256.
  tga[12] = static_cast<char>(width);
  tga[14] = static_cast<char>(height);
  tga[16] = 32;
  // 0x20 puts the first row at the top, and 0x08 says that 8 of the 32 bits are alpha.
  tga[17] = 0x28;
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    // TGA stores blue, green, red, alpha, so the first and third channel of the RGBA picture
    // change places.
    for (const std::size_t channel : {2, 1, 0, 3}) tga += static_cast<char>(picture.rgba[i + channel]);
  }
  WriteWholeFile(file, tga);
}

// The full picture of a chunk, read back from the map as RGBA.
std::vector<std::uint8_t> PictureInMap(const fs::path& map, const std::string& bitmap, const fs::path& scratch) {
  fs::remove(scratch);
  // EXPECT_EQ and not ASSERT_EQ, which cannot be used in a function that returns a value.
  EXPECT_EQ(Cli({"extract", map.string(), "--bitmap", bitmap, "--output", scratch.string()}).status, 0);
  const std::string bytes = ReadWholeFile(scratch);
  // The span only refers to `bytes`, which lives until the function returns.
  return ReadPictureFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "png").data;
}

}  // namespace

TEST(CliImport, AllReadsTheFilesExtractChoseInAnyCaseAndTgaAndNamesTheFilesItDidNotUse) {
  constexpr std::uint16_t kA8R8G8B8 = 11;
  TempFolder folder;
  MapSpec spec;
  // Names Windows takes for one file: each bitmap must still get its own picture.
  spec.tags = {Bitmap("fx\\glow", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 4, 4))}),
               Bitmap("FX\\GLOW", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 2, 2))}),
               Bitmap("fx.\\glow", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 8, 2))}),
               Bitmap("ui\\dot", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 2, 2))})};
  const fs::path map = BuildMap(spec).WriteTo(folder.path());
  const fs::path pictures = folder / "pictures";
  // Windows ignores case and drops the dot at the end of a folder's name, so the first three
  // bitmaps would all claim fx\glow_1.png. The second and third get names of their own,
  // GLOW_1-2.png and glow_1-3.png.
  ASSERT_EQ(Cli({"extract", map.string(), "--all", "--output-dir", pictures.string()}).status, 0);
  const ProgramResult untouched = Cli({"import", map.string(), "--all", "--input-dir", pictures.string(), "--json"});
  ASSERT_EQ(untouched.status, 0) << untouched.err;
  const auto held = nlohmann::json::parse(untouched.out);
  // Had two bitmaps shared a file, or import paired them otherwise than extract did, one of these
  // chunks would find a picture that is not its own and be imported.
  for (const auto& c : held["chunks"]) EXPECT_EQ(c["result"], "already held") << c["bitmap"];
  EXPECT_EQ(untouched.err, "");

  // The modder saves one edit with its ending in capitals and another as a TGA, and leaves files
  // that are no chunk's beside them.
  fs::remove(pictures / "fx" / "GLOW_1-2.png");
  WritePng(pictures / "fx" / "GLOW_1-2.PNG", 2, 2, 3);
  fs::remove(pictures / "fx" / "glow_1-3.png");
  WriteTga(pictures / "fx" / "glow_1-3.tga", 8, 2, 4);
  // The bitmap has a single chunk, so the number 2 belongs to none.
  WritePng(pictures / "fx" / "glow_2.png", 4, 4, 5);
  fs::create_directories(pictures / "fx" / "old");
  // Lies one folder deeper and ends in mixed case, so the search for unused pictures has to go
  // into subfolders and ignore the case of the ending.
  fs::copy_file(pictures / "fx" / "glow_1.png", pictures / "fx" / "old" / "glow_1.Dds");
  // Not a picture by its ending, so it must not be reported.
  WriteWholeFile(pictures / "notes.txt", "the glow is brighter now");
  const ProgramResult r = Cli({"import", map.string(), "--all", "--input-dir", pictures.string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto chunks = nlohmann::json::parse(r.out)["chunks"];
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0]["result"], "already held");
  EXPECT_EQ(chunks[1]["result"], "imported");
  EXPECT_EQ(chunks[1]["file"], (pictures / "fx" / "GLOW_1-2.PNG").string());
  EXPECT_EQ(chunks[2]["result"], "imported");
  EXPECT_EQ(chunks[2]["file"], (pictures / "fx" / "glow_1-3.tga").string());
  EXPECT_EQ(chunks[3]["result"], "already held");
  const std::string unused = "\" was not used: its name is no chunk's (NAME_N.png, .dds or .tga, as extract --all names them).\n";
  // The whole of stderr is compared: the two unused pictures, in this order, and not a word about
  // notes.txt.
  EXPECT_EQ(r.err, "\"" + (pictures / "fx" / "glow_2.png").string() + unused + "\"" +
                       (pictures / "fx" / "old" / "glow_1.Dds").string() + unused);
  // A8R8G8B8 loses nothing, so the picture read back has to match the given one exactly.
  EXPECT_EQ(PictureInMap(map, "FX\\GLOW", folder / "back.png"), TestPicture(2, 2, 3).rgba);
  EXPECT_EQ(PictureInMap(map, "fx.\\glow", folder / "back.png"), TestPicture(8, 2, 4).rgba);
  EXPECT_EQ(Cli({"check", map.string()}).status, 0);
}

TEST(CliImport, AllSavesNothingWhenAnyPictureIsRefused) {
  Sample s;
  const TempFolder work;
  const fs::path pictures = work / "pictures";
  ExtractAll(s, pictures);
  WritePng(pictures / "ui" / "main_menu" / "background_2.png", 64, 64, 7);  // an edit that would be written
  // `make` spoils the folder just before its own run. What the first case leaves in rifle_3.png is
  // still there for the next two, where the refusal must name the pair of files and not the bad
  // PNG. The last case overwrites it.
  const struct {
    const char* what;
    std::function<void()> make;
    const char* says;
  } cases[] = {
      {"a corrupt picture", [&] { WriteWholeFile(pictures / kRifleFiles / "rifle_3.png", "not a picture"); },
       "Bitmap objects\\weapons\\rifle\\bitmaps\\rifle, reflexive number 3: \""},
      {"a PNG and a DDS", [&] { WriteWholeFile(pictures / kRifleFiles / "rifle_3.dds", "DDS "); }, "has two pictures"},
      {"a PNG and a TGA of another case", [&] { WriteWholeFile(pictures / kRifleFiles / "Rifle_3.TGA", "TGA"); },
       "has two pictures"},
      {"a swizzled chunk's picture of 30x34", [&] { WritePng(pictures / kRifleFiles / "rifle_3.png", 30, 34, 1); },
       "its picture is 30x34, and a swizzled chunk's sides must be powers of two (--resize resizes it)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const ProgramResult r = Cli({"import", s.map.string(), "--all", "--input-dir", pictures.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The map was not changed."), std::string::npos) << r.err;
    // background_2.png is a good edit and comes before the rifle in the map, so a program that
    // saved as it went would show here.
    EXPECT_EQ(ReadWholeFile(s.map), s.before);
    // Takes away the second picture of the case just run. fs::remove returns false for a file that
    // is not there and does not throw, so both lines can run after every case.
    fs::remove(pictures / kRifleFiles / "rifle_3.dds");
    fs::remove(pictures / kRifleFiles / "Rifle_3.TGA");
  }
  // --resize makes the 30x34 picture 32x32, as a swizzled chunk needs.
  const ProgramResult resized = Cli({"import", s.map.string(), "--all", "--input-dir", pictures.string(), "--resize"});
  ASSERT_EQ(resized.status, 0) << resized.err;
  EXPECT_NE(Cli({"list", s.map.string()}).out.find("32x32 A8R8G8B8 0 mips swizzled"), std::string::npos);
  EXPECT_EQ(Cli({"check", s.map.string()}).status, 0);
  // A folder that is not there, and --all beside --bitmap.
  EXPECT_NE(Cli({"import", s.map.string(), "--all", "--input-dir", (work / "none").string()}).err.find("is no folder"), std::string::npos);
  // The two ways of choosing chunks exclude each other. That is a fault in the command line, hence
  // status 2.
  EXPECT_EQ(Cli({"import", s.map.string(), "--all", "--input-dir", pictures.string(), "--bitmap", kRifle}).status, 2);
  for (const auto& entry : fs::directory_iterator(s.folder.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".sablewren-"), std::string::npos) << entry.path();
  }
}

TEST(CliImport, AllTakesBackEveryPictureExtractWritesHoweverWide) {
  using namespace PictureFormatCode;
  // Wider than the Xbox's 4096 as extract writes them: a picture of its own, a cube map's six
  // faces side by side, a volume's eight slices side by side.
  MapSpec spec;
  // The pictures come out 8192 wide, 6 x 1024 = 6144 for the cube's faces, and 8 x 1024 = 8192 for
  // the volume's slices.
  spec.tags = {Bitmap("wide\\flat", {Chunk(RawHome::Internal, MakePicture(kA8R8G8B8, 8192, 8))}),
               Bitmap("wide\\cube", {Chunk(RawHome::Internal, MakePicture(kA8, 1024, 1024, 0, false, PictureTypeCode::kCube))}),
               Bitmap("wide\\volume", {Chunk(RawHome::Internal, MakePicture(kA8, 1024, 8, 0, false, PictureTypeCode::kVolume, 8))})};
  const TempFolder folder;
  const fs::path map = BuildMap(spec).WriteTo(folder.path());
  const std::string before = ReadWholeFile(map);
  const fs::path pictures = folder / "pictures";
  ASSERT_EQ(Cli({"extract", map.string(), "--all", "--output-dir", pictures.string()}).status, 0);
  // Unedited, every chunk holds its picture already: nothing is written.
  const ProgramResult same = Cli({"import", map.string(), "--all", "--input-dir", pictures.string(), "--json"});
  ASSERT_EQ(same.status, 0) << same.err;
  const auto report = nlohmann::json::parse(same.out);
  ASSERT_EQ(report["chunks"].size(), 3u);
  for (const auto& c : report["chunks"]) EXPECT_EQ(c["result"], "already held") << c["bitmap"];
  EXPECT_EQ(ReadWholeFile(map), before);
  // Edited, the 8192-wide picture is written, and reads back as it was given.
  const fs::path flat = pictures / "wide" / "flat_1.png";
  WritePng(flat, 8192, 8, 5);
  const ProgramResult edited = Cli({"import", map.string(), "--all", "--input-dir", pictures.string()});
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_NE(edited.out.find("into Bitmap wide\\flat reflexive number 1: 8192x8 A8R8G8B8 0 mips"), std::string::npos) << edited.out;
  const fs::path back = folder / "back.png";
  ASSERT_EQ(Cli({"extract", map.string(), "--bitmap", "wide\\flat", "--output", back.string()}).status, 0);
  // Compares the files and not just the texels, so extract has to encode this picture to the same
  // bytes as EncodePng in WritePng.
  EXPECT_EQ(ReadWholeFile(back), ReadWholeFile(flat));
  EXPECT_EQ(Cli({"check", map.string()}).status, 0);
}

TEST(CliImport, TooLittleMemoryForAPictureIsARefusalWithTheMapAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#else
  // A 4096x4096 picture of one colour: a file of a few KiB whose decoding alone takes 64 MiB.
  const std::vector<std::uint8_t> png = EncodePng(std::vector<std::uint8_t>(std::size_t{4096} * 4096 * 4, 128), 4096, 4096);
  Sample s;
  const TempFolder work;
  const fs::path pictures = work / "pictures";
  ExtractAll(s, pictures);
  fs::remove(pictures / "scenarios" / "bitmaps" / "sky_2.png");  // the cube map's: the other eight are 2D
  // The files are overwritten under the names they already have, so the folder gets no new entries
  // while it is being walked.
  for (const auto& entry : fs::recursive_directory_iterator(pictures)) {
    if (entry.is_regular_file()) WriteWholeFile(entry.path(), std::string(png.begin(), png.end()));
  }
  constexpr std::uint64_t MiB = 1u << 20;
  // 64 MiB is what the decoded picture alone takes, which leaves no room for the program itself.
  // In the second case eight pictures take 8 x 64 = 512 MiB of the 700 once decoded, and a failure
  // in a worker thread must still end in the ordinary refusal.
  const struct {
    std::vector<std::string> args;
    std::uint64_t addressSpace;
  } cases[] = {
      {{"--bitmap", kSparks, (pictures / "effects" / "bitmaps" / "sparks_1.png").string()}, 64 * MiB},
      {{"--all", "--input-dir", pictures.string(), "--jobs", "8"}, 700 * MiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args{"import", s.map.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunOptions options;
    options.addressSpace = c.addressSpace;
    const ProgramResult r = RunProgram(SABLEWREN_CLI, args, options);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("There is not enough memory for this. The map was not changed."), std::string::npos) << r.err;
    EXPECT_EQ(ReadWholeFile(s.map), s.before);
  }
  for (const auto& entry : fs::directory_iterator(s.folder.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".sablewren-"), std::string::npos) << entry.path();
  }
#endif
}

namespace {

// The peak signal-to-noise ratio of each channel (r, g, b, a) of `got` against `want`, in dB.
std::array<double, 4> Psnr(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
  // `want` must not be empty, and `got` must be at least as long. Both hold four bytes a texel, so
  // i % 4 is the channel.
  std::array<double, 4> squared{};
  for (std::size_t i = 0; i < want.size(); ++i) {
    const double d = static_cast<double>(got[i]) - want[i];
    squared[i % 4] += d * d;
  }
  std::array<double, 4> psnr{};
  for (int c = 0; c < 4; ++c) {
    const double mean = squared[c] / static_cast<double>(want.size() / 4);
    // With no error at all the division would be by zero, so 99 stands for an exact match. A mean
    // squared error of 4 gives 10 x log10(65025 / 4), about 42.1 dB.
    psnr[c] = mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
  }
  return psnr;
}

}  // namespace

TEST(CliImport, AnEditedPngWrittenAsDxtDecodesCloseToIt) {
  // Each DXT chunk of the sample: its picture extracted, moved by (2, 1) texels (an edit across
  // the 4x4 blocks), imported, and the
  // chunk's full level decoded by the DXT library's own decoder.
  const struct {
    const char* bitmap;
    const char* chunk;
    int flags;  // squish's format
  } chunks[] = {{"ui\\main_menu\\background", "1", squish::kDxt1},
                {kRifle, "2", squish::kDxt5},
                {kSparks, "1", squish::kDxt3},
                {"scenarios\\bitmaps\\sky", "1", squish::kDxt1}};
  Sample s;
  for (const auto& c : chunks) {
    SCOPED_TRACE(std::string(c.bitmap) + " " + c.chunk);
    const fs::path png = s.folder / "picture.png", dds = s.folder / "picture.dds";
    fs::remove(png);
    fs::remove(dds);
    ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", c.bitmap, "--chunk", c.chunk, "--output", png.string()}).status, 0);
    const std::string bytes = ReadWholeFile(png);
    const InputPicture read = ReadPictureFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "png");
    std::vector<std::uint8_t> edited(read.data.size());  // wrapped round
    for (int y = 0; y < read.height; ++y) {
      for (int x = 0; x < read.width; ++x) {
        // Texel (x, y) takes the one at (x + 2, y + 1), and the remainder wraps round at the
        // edges: in a picture 64 wide, column 62 takes column 0. Neither shift is a multiple of 4,
        // so the old blocks cannot simply be used again.
        std::memcpy(&edited[(static_cast<std::size_t>(y) * read.width + x) * 4],
                    &read.data[(static_cast<std::size_t>((y + 1) % read.height) * read.width + (x + 2) % read.width) * 4], 4);
      }
    }
    const auto moved = EncodePng(edited, read.width, read.height);
    WriteWholeFile(png, std::string(moved.begin(), moved.end()));
    // No --format is given, so the chunk keeps its DXT format, and c.flags remains right for
    // decoding it.
    const ProgramResult r = Cli({"import", s.map.string(), "--bitmap", c.bitmap, "--chunk", c.chunk, png.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Makes sure that the picture really went through the encoder and was not found to be held
    // already.
    ASSERT_NE(r.out.find("bytes encoded"), std::string::npos) << r.out;
    ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", c.bitmap, "--chunk", c.chunk, "--output", dds.string()}).status, 0);
    const std::string stored = ReadWholeFile(dds);
    std::vector<std::uint8_t> decoded(edited.size());
    // The data of the DDS file starts after 4 bytes of magic and 124 of header. The decoder is
    // told the full level's size, so it reads that level and leaves alone any smaller ones behind
    // it.
    squish::DecompressImage(decoded.data(), read.width, read.height, stored.data() + 128, c.flags);
    const auto psnr = Psnr(decoded, edited);
    // The DXT library alone on the same picture (cluster fit, colour weighted by alpha): the best
    // this encoder gives, which the import must reach.
    std::vector<std::uint8_t> alone(static_cast<std::size_t>(squish::GetStorageRequirements(read.width, read.height, c.flags)));
    squish::CompressImage(edited.data(), read.width, read.height, alone.data(),
                          c.flags | squish::kColourClusterFit | squish::kWeightColourByAlpha);
    std::vector<std::uint8_t> aloneDecoded(edited.size());
    squish::DecompressImage(aloneDecoded.data(), read.width, read.height, alone.data(), c.flags);
    const auto limit = Psnr(aloneDecoded, edited);
    std::printf("%s %s: PSNR r %.1f g %.1f b %.1f a %.1f dB (the library alone: %.1f %.1f %.1f %.1f)\n", c.bitmap, c.chunk,
                psnr[0], psnr[1], psnr[2], psnr[3], limit[0], limit[1], limit[2], limit[3]);
    for (int channel = 0; channel < 4; ++channel) {
      EXPECT_GT(psnr[channel], 25.0) << channel;
      // The fixed 25 dB catches plain damage, and this comparison catches an encoder set to less
      // than its best. Half a decibel is allowed for small differences. A channel without error
      // counts as 99 on both sides.
      EXPECT_GE(psnr[channel], limit[channel] - 0.5) << channel;
    }
  }
  EXPECT_EQ(Cli({"check", s.map.string()}).status, 0);
}

TEST(CliThreads, UnderAProcessLimitExtractAndImportGoOnWithTheThreadsTheyGet) {
  // What runs without a limit leave, to compare with.
  Sample free, limited;
  const fs::path freePictures = free.folder / "pictures", limitedPictures = limited.folder / "pictures";
  ExtractAll(free, freePictures);

  // Root is never held to a process limit: the runs are another user's, who owns the map.
  RunOptions underLimit;
  underLimit.processes = 5;  // this process and at most four threads more, whatever --jobs asks
  if (::geteuid() == 0) {
    underLimit.as = RunAs{};
    fs::permissions(limited.folder.path(), fs::perms::all);
    ASSERT_EQ(::chown(limited.map.c_str(), RunAs{}.uid, RunAs{}.gid), 0);
  }
  const std::string said = " of the 9 threads could be started; going on with ";
  const ProgramResult extracted = RunProgram(
      SABLEWREN_CLI, {"extract", limited.map.string(), "--all", "--output-dir", limitedPictures.string(), "--jobs", "9"}, underLimit);
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_NE(extracted.err.find(said), std::string::npos) << extracted.err;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(limitedPictures)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    EXPECT_TRUE(ReadWholeFile(entry.path()) == ReadWholeFile(freePictures / fs::relative(entry.path(), limitedPictures)))
        << entry.path();
  }
  EXPECT_EQ(files, 10u);

  // One picture edited and imported, with and without the limit.
  for (const fs::path& pictures : {freePictures, limitedPictures}) WritePng(pictures / "ui" / "main_menu" / "background_2.png", 64, 64, 5);
  ASSERT_EQ(Cli({"import", free.map.string(), "--all", "--input-dir", freePictures.string()}).status, 0);
  const ProgramResult imported = RunProgram(
      SABLEWREN_CLI, {"import", limited.map.string(), "--all", "--input-dir", limitedPictures.string(), "--jobs", "9"}, underLimit);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find(said), std::string::npos) << imported.err;
  EXPECT_EQ(imported.err.find(said), imported.err.rfind(said)) << "said more than once: " << imported.err;
  EXPECT_TRUE(ReadWholeFile(limited.map) == ReadWholeFile(free.map));
}
