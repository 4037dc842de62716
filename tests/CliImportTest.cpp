// `sablewren-cli import` end to end on the sample map: the round trip through extract, the chunk's
// fields after a picture of another size and format, the data in place, appended, inserted or
// brought in from a shared map's chunk, and bad pictures refused with the map as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "MapBuilder.h"
#include "RunProgram.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

ProgramResult Cli(const std::vector<std::string>& args) { return RunProgram(SABLEWREN_CLI, args); }

constexpr const char* kRifle = "objects\\weapons\\rifle\\bitmaps\\rifle";
constexpr const char* kSparks = "effects\\bitmaps\\sparks";

struct Sample {
  TempFolder folder;
  BuiltMap built = BuildMap(SampleSpec());
  fs::path map = built.WriteTo(folder.path(), "sample.map");
  std::string before = ReadWholeFile(map);

  // The chunk's offset in the map: the tag by its index in SampleSpec.
  [[nodiscard]] std::int64_t Chunk(std::size_t tag, std::uint32_t number) const { return built.Chunk(tag, number).offset; }
};

std::uint32_t Le32(const std::string& b, std::int64_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[static_cast<std::size_t>(at + i)]);
  return v;
}
std::uint16_t Le16(const std::string& b, std::int64_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[static_cast<std::size_t>(at)]) |
                                    static_cast<std::uint8_t>(b[static_cast<std::size_t>(at + 1)]) << 8);
}

void Put32(std::string& b, std::int64_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<char>(v >> (8 * i));
}

}  // namespace

TEST(CliImport, EveryChunkExtractedAsDdsAndImportedKeepsItsPictureAndTheMapSound) {
  Sample s;
  const std::string shared = ReadWholeFile(s.folder / "shared.map");
  const std::vector<std::pair<const char*, int>> chunks = {
      {"ui\\main_menu\\background", 1}, {"ui\\main_menu\\background", 2}, {kRifle, 1}, {kRifle, 2}, {kRifle, 3},
      {kSparks, 1}, {"scenarios\\bitmaps\\sky", 1}, {"scenarios\\bitmaps\\sky", 2}, {"ui\\hud\\crosshair", 1}};
  for (const auto& [bitmap, number] : chunks) {
    SCOPED_TRACE(std::string(bitmap) + " " + std::to_string(number));
    const fs::path dds = s.folder / "picture.dds";
    fs::remove(dds);
    ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", bitmap, "--chunk", std::to_string(number), "--output", dds.string()}).status, 0);
    const std::string picture = ReadWholeFile(dds);
    const std::string before = ReadWholeFile(s.map);
    const ProgramResult r = Cli({"import", s.map.string(), "--bitmap", bitmap, "--chunk", std::to_string(number), dds.string()});
    ASSERT_EQ(r.status, 0) << r.err;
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
  EXPECT_EQ(Le32(after, chunk + 28), static_cast<std::uint32_t>(s.built.fileSize));  // appended, in this map
  EXPECT_EQ(Le32(after, chunk + 52), 1024u + 256 + 64 + 16 + 16 + 16);
  EXPECT_EQ(Le32(after, chunk + 32), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(after, chunk + 36), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(after, chunk + 56), 0u);
  EXPECT_EQ(Le32(after, chunk + 60), 0u);
  EXPECT_EQ(Le32(after, 8), static_cast<std::uint32_t>(s.built.fileSize + 1536));  // padded to 512
  EXPECT_NE(Cli({"list", s.map.string()}).out.find("3  raw offset 0000" ), std::string::npos);
  EXPECT_NE(Cli({"list", s.map.string()}).out.find("32x32 DXT5 5 mips"), std::string::npos);
  EXPECT_EQ(Cli({"check", s.map.string()}).status, 0);
  EXPECT_EQ(Cli({"resign", s.map.string(), "--check"}).status, 0);
  // --no-resign leaves the signature as it was.
  Sample other;
  ASSERT_EQ(Cli({"import", other.map.string(), "--bitmap", kRifle, "--chunk", "3", png.string(), "--format", "DXT5",
                 "--no-resign"}).status, 0);
  EXPECT_EQ(Le32(ReadWholeFile(other.map), 720), Le32(other.before, 720));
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
    EXPECT_EQ(Le32(after, s.Chunk(3, 1) + 52), 1024u);  // 64x32 DXT1
    EXPECT_EQ(after.substr(0x800 + 1024, 1024), std::string(1024, '\0'));
    EXPECT_EQ(Cli({"check", s.map.string()}).status, 0);
  }
  {  // The proper method: in front of the tag index, which moves up.
    Sample s;
    const fs::path png = s.folder / "rifle.png";
    ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kRifle, "--output", png.string()}).status, 0);
    const ProgramResult r = Cli({"import", s.map.string(), "--bitmap", kRifle, png.string(), "--method", "proper", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("inserted at " ), std::string::npos) << r.out;
    const std::string after = ReadWholeFile(s.map);
    EXPECT_EQ(Le32(after, 16), static_cast<std::uint32_t>(s.built.indexOffset + 65536));
    EXPECT_EQ(Cli({"check", s.map.string()}).status, 0);
    // Unconfirmed, nothing changes.
    Sample declined;
    const ProgramResult no = Cli({"import", declined.map.string(), "--bitmap", kRifle, png.string(), "--method", "proper"});
    EXPECT_EQ(no.status, 1);
    EXPECT_EQ(ReadWholeFile(declined.map), declined.before);
  }
}

TEST(CliImport, BadPicturesAndArgumentsAreRefusedWithTheMapAsItWas) {
  Sample s;
  const fs::path dds = s.folder / "cube.dds";
  ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", "scenarios\\bitmaps\\sky", "--chunk", "2", "--output", dds.string()}).status, 0);
  std::string cut = ReadWholeFile(dds);
  cut.resize(cut.size() - 10);
  WriteWholeFile(s.folder / "cut.dds", cut);
  std::string lie = ReadWholeFile(dds);
  Put32(lie, 4, 100);
  WriteWholeFile(s.folder / "lie.dds", lie);
  fs::create_directory(s.folder / "folder.png");
  ::mkfifo((s.folder / "pipe.png").c_str(), 0600);
  WriteWholeFile(s.folder / "note.png", "not a picture");
  const fs::path sparks = s.folder / "sparks.png";
  ASSERT_EQ(Cli({"extract", s.map.string(), "--bitmap", kSparks, "--output", sparks.string()}).status, 0);
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{kSparks, (s.folder / "cut.dds").string()}, 1, "cut.dds\" cannot be imported: its data is"},
      {{kSparks, (s.folder / "lie.dds").string()}, 1, "its DDS header gives its size as 100"},
      {{kSparks, dds.string()}, 1, "it is a cube picture and the chunk holds a 2d one"},
      {{kSparks, (s.folder / "folder.png").string()}, 1, "folder.png\": it is a directory."},
      {{kSparks, (s.folder / "pipe.png").string()}, 1, "pipe.png\": it is not a regular file."},
      {{kSparks, (s.folder / "note.png").string()}, 1, "it is not a DDS, PNG or TGA picture"},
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
