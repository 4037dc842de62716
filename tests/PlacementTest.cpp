// Placing blocks of raw data: where a change's insertions move the offsets behind them, the
// proper method's reach (what it moves up with the tag index, what it refuses by name), and the
// limits of a plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/InternalizeClasses.h"
#include "commands/Refusal.h"
#include "file/MapError.h"
#include "form/WindowHost.h"
#include "internalize/Placement.h"
#include "internalize/Placer.h"
#include "map/ImageEdit.h"
#include "map/MapFault.h"
#include "map/MapView.h"
#include "map/OffsetShifts.h"
#include "Workspace.h"

using namespace sablewren;

namespace {

constexpr const char* kBitmap = "ui\\example";

MapSpec OneBitmap(std::uint32_t rawSize) {
  MapSpec spec;
  spec.tags = {OtherTag("globals\\globals", "matg", 400),
               Bitmap(kBitmap, {Chunk(RawHome::Internal, 700), Chunk(RawHome::Shared, rawSize), Chunk(RawHome::MainMenu, 64)}),
               OtherTag("ui\\shader", "shad", 200)};
  return spec;
}

// The built map at the start of an image of `size` bytes whose other pages are never touched, its
// header giving that size.
void SparseMap(MapState& state, const BuiltMap& built, std::int64_t size) {
  state.mapBytes() = ByteImage(static_cast<std::size_t>(size));
  std::copy(built.map.begin(), built.map.end(), state.mapBytes().begin());
  Write32(state.mapBytes(), 8, static_cast<std::uint32_t>(size));
  StoreMapView(state, ReadMapView(state.mapBytes()));
}

std::string MessageOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const MapError& e) {
    return e.what();
  }
  return "not refused";
}

}  // namespace

TEST(OffsetShifts, AnInsertionMovesEveryByteFromItsPlaceOnAndInsertionsAddUp) {
  OffsetShifts shifts;
  EXPECT_TRUE(shifts.empty());
  shifts.Insert(0x1000, 512);
  shifts.Insert(0x3000, 64);
  shifts.Insert(0x1000, 512);  // two blocks in front of one index
  shifts.Insert(0x2000, 0);    // nothing inserted
  const struct {
    FileOffset offset, shifted;
  } cases[] = {{0, 0}, {0xFFF, 0xFFF}, {0x1000, 0x1400}, {0x2FFF, 0x33FF}, {0x3000, 0x3440}, {0x7FFFFFFF, FileOffset{0x7FFFFFFF} + 0x440}};
  for (const auto& c : cases) {
    EXPECT_EQ(shifts.Shifted(c.offset), c.shifted) << c.offset;
    EXPECT_EQ(shifts.Moves(c.offset), c.offset != c.shifted) << c.offset;
  }
  EXPECT_EQ(shifts.Inserted(), 0x440);
}

TEST(Placement, ANewRawOffsetFrom1GiBOnAndAMapPast4GiBAreRefused) {
  // A map of 1 GiB whose pages are never touched: only the header and the tag data are real.
  MapState state;
  const BuiltMap built = BuildMap(OneBitmap(1000));
  SparseMap(state, built, std::int64_t{1} << 30);
  const BuiltChunk& chunk = built.Chunk(1, 2);
  const ChunkSource source{chunk.offset, RawOffset(chunk.rawOffset), "the chunk", 1 << 20, "s.map"};
  try {
    (void)PlanChunk(state, state.layout, source, PlacementMethod::NonProper);
    FAIL() << "not refused";
  } catch (const MapError& e) {
    EXPECT_NE(std::string(e.what()).find("offset 0x40000000, beyond 1 GiB"), std::string::npos) << e.what();
  }
  // The proper method puts the data at the index offset, below 1 GiB here.
  EXPECT_EQ(PlanChunk(state, state.layout, source, PlacementMethod::Proper).at, built.indexOffset);
  // A map that would pass the 4 GiB its header's 32-bit file size can give.
  state.layout.fileSize = 0xFFFFFF00;
  try {
    (void)PlanChunk(state, state.layout, source, PlacementMethod::NonProper);
    FAIL() << "not refused";
  } catch (const MapError& e) {
    EXPECT_NE(std::string(e.what()).find("more than the 4 GiB"), std::string::npos) << e.what();
  }
}

TEST(Placement, TheProperMethodRefusesDataTheIndexWouldCutInTwoNamingItsBitmapAndChunkNotTheBatchsFirst) {
  // Chunk 1 of the bitmap, in the map, made to run from in front of the index into it.
  MapSpec spec = OneBitmap(1000);
  spec.tags.insert(spec.tags.begin(), Bitmap("ui\\first", {Chunk(RawHome::Shared, 300)}));
  Workspace w(spec);
  const BuiltChunk& cut = w.built.Chunk(2, 1);
  ByteImage bytes = w.built.map;
  Write32(bytes, cut.offset + 28, static_cast<std::uint32_t>(w.built.indexOffset - 512));
  const auto path = w.folder.path() / "cut.map";
  WriteWholeFile(path, AsString(bytes));
  w.window.WillChoose(Dialog::CMD1, path.string());
  ASSERT_EQ(ClickCommand1(w.state, w.window), CommandOutcome::Done) << w.window.messages.back();
  const std::string before = ReadWholeFile(path);
  const std::string why = "The proper method would move part of the raw data of bitmap ui\\example, reflexive number 1, which lies at " +
                          HexOffset(w.built.indexOffset - 512) + " across the tag index at " + HexOffset(w.built.indexOffset) +
                          ", away from the rest of it. Use the non-proper method for this map.";

  EXPECT_EQ(MessageOf([&] { (void)RequireProperMethodFits(w.state); }), why);
  w.window.WillAnswer(MessageAnswer::Yes);
  WindowHost host(w.state, w.window);
  EXPECT_EQ(RunCommand(host, kMapUnchanged,
                       [&] { return InternalizeAll(w.state, host, w.folder.path().string(), PlacementMethod::Proper); }),
            CommandOutcome::Refused);
  EXPECT_EQ(w.window.messages.back(), why + " The map was not changed.");
  EXPECT_TRUE(ReadWholeFile(path) == before);
}

TEST(Placer, TheProperMethodRefusesToMoveDataItFollowsPastTheFirstGiB) {
  // Chunk 1's data lies behind the index, 8 KiB short of 1 GiB: a block of 60,000 bytes in front
  // of the index would move it past where a raw offset can name this map.
  MapState state;
  BuiltMap built = BuildMap(OneBitmap(60000));
  const FileOffset near = (std::int64_t{1} << 30) - 8192;
  Write32(built.map, built.Chunk(1, 1).offset + 28, static_cast<std::uint32_t>(near));
  SparseMap(state, built, (std::int64_t{1} << 30) - 4096);
  ImageEdit edit(state.mapBytes());
  MapLayout layout = state.layout;
  OffsetShifts shifts;
  Placer placer(state, edit, layout, shifts, PlacementMethod::Proper);
  const BuiltChunk& chunk = built.Chunk(1, 2);
  const ChunkSource source{chunk.offset, RawOffset(chunk.rawOffset), "the chunk", 1 << 20, "shared.map"};

  EXPECT_EQ(MessageOf([&] { (void)placer.PlanCopy(source, 60000, [] { return RawSource(std::span<const std::uint8_t>()); }); }),
            "The proper method would move the raw data of bitmap ui\\example, reflexive number 1 from " + HexOffset(near) + " to " +
                HexOffset(near + 60416) + ", beyond 1 GiB, where a raw offset names a shared map instead of this map.");
}

TEST(Placement, AMovedChunksLevelCopiesMoveWithItAndAStayingChunksAreNotFollowed) {
  Workspace w(OneBitmap(1000));
  w.Choose(kBitmap, "2");
  ASSERT_EQ(w.Internalize(Control::Option2, w.SharedPath(RawHome::Shared)), CommandOutcome::Done);
  // Chunk 2's data now lies at the old end, behind the index: a level copy into its chain. Chunk
  // 1's data stays in front: a level copy of it that runs into the index is no data of the map's.
  ByteImage bytes(0);
  {
    const std::string now = w.MapFileBytes();
    bytes = ByteImage(now.size());
    std::copy(now.begin(), now.end(), bytes.begin());
  }
  const FileOffset appended = w.built.fileSize;
  const BuiltChunk& moved = w.built.Chunk(1, 2);
  const BuiltChunk& staying = w.built.Chunk(1, 1);
  Write32(bytes, moved.offset + 32, static_cast<std::uint32_t>(appended + 256));
  Write32(bytes, moved.offset + 56, 256);
  Write32(bytes, staying.offset + 32, static_cast<std::uint32_t>(w.built.indexOffset - 16));
  Write32(bytes, staying.offset + 56, 1000);
  WriteWholeFile(w.mapPath, AsString(bytes));
  w.window.WillChoose(Dialog::CMD1, w.mapPath.string());
  ASSERT_EQ(ClickCommand1(w.state, w.window), CommandOutcome::Done);

  w.Choose(kBitmap, "3");
  ASSERT_EQ(w.Internalize(Control::Option1, w.SharedPath(RawHome::MainMenu)), CommandOutcome::Done) << w.window.messages.back();

  // Chunk 3's 512 bytes went in front of the index: everything behind it moved up by as much.
  EXPECT_EQ(Read32(w.state.mapBytes(), moved.offset + 512 + 28), appended + 512);
  EXPECT_EQ(Read32(w.state.mapBytes(), moved.offset + 512 + 32), appended + 512 + 256);
  EXPECT_EQ(Read32(w.state.mapBytes(), staying.offset + 512 + 32), w.built.indexOffset - 16);
}
